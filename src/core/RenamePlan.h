// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"

#include <optional>
#include <vector>

// The preview: one item per file, in list order, with the new name and the problem
// that stops it, if any. Derived members are computed on demand.
struct RenamePlan {
    struct Item {
        RenameFile file;
        QString newName;
        std::optional<QString> problem;
        // For a file that keeps its lead's stem (a Live Photo's video, a raw, a
        // sidecar), the position of the lead's item; -1 otherwise.
        qint32 follows = -1;

        // newName differs from the current name (canonical equivalence, case-sensitive).
        bool changed() const;

        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;

    bool canApply() const;
    qsizetype problemCount() const;

    friend bool operator==(const RenamePlan&, const RenamePlan&) = default;
};
