// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/RenamePlan.h"

#include "platform/Text.h"

#include <algorithm>

bool RenamePlan::Item::changed() const
{
    return !Text::canonicallyEqual(newName, file.url.lastPathComponentView());
}

bool RenamePlan::canApply() const
{
    bool anyChange = false;
    for (const Item& item : items) {
        if (item.hasProblem())
            return false;
        anyChange = anyChange || item.changed();
    }
    return anyChange;
}

qsizetype RenamePlan::problemCount() const
{
    return std::count_if(items.begin(), items.end(), [](const Item& item) { return item.hasProblem(); });
}
