// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameRules.h"

#include <QString>
#include <algorithm>

// A value of a rule field that differs from the given one, chosen by the field's type
// alone, so that tests over every entry of ruleFields need no list of their own.
namespace RuleFieldSamples
{

inline QString otherValue(const QString& v)
{
    return v + QStringLiteral("x-é");
}
inline bool otherValue(bool v)
{
    return !v;
}
inline qint64 otherValue(qint64 v)
{
    return v + 7;
}
inline TextPosition otherValue(const TextPosition& v)
{
    return {v.offset + 3, !v.fromEnd};
}
template <typename E> E otherValue(E v)
{
    const auto& all = Option<E>::allCases;
    const auto at = std::find(all.begin(), all.end(), v);
    return (at + 1 == all.end()) ? all.front() : *(at + 1);
}

} // namespace RuleFieldSamples
