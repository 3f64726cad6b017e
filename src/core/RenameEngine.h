// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PlanCache.h"
#include "core/RenamePlan.h"
#include "core/RenameRules.h"

#include "platform/Regex.h"

#include <optional>
#include <vector>

// Renaming operations. plan() and sorted() live here and depend on their arguments
// alone; apply() and date() are in files/ (BatchMove.h, FileDates.h) in the same
// namespace.
namespace RenameEngine
{

// New names for the files, in the order given, then the problems of each new name.
// Never fails; reads the disk only to see whether a new name is taken. The cache, when
// given, spares the next plan of the same list the work that the rules do not change
// (see PlanCache); the plan is the same with or without it.
RenamePlan plan(const std::vector<RenameFile>& files, const RenameRules& rules, PlanCache* cache = nullptr);

// What makes rules impossible to carry out, found before any file is looked at: a find
// pattern that is not a regular expression. A plan of such rules blocks every file.
struct RulesProblem {
    enum class Code { invalidPattern };
    Code code;
    Regex::ErrorKind reason;
    qsizetype position; // the character of `find` at fault, counted from 1
    friend bool operator==(const RulesProblem&, const RulesProblem&) = default;
};
std::optional<RulesProblem> checkRules(const RenameRules& rules);
// The problem in the interface language of the moment, with its position and reason.
QString text(const RulesProblem& problem);

// The same files in the chosen order; stable; the input is not changed. Nothing is
// kept between calls: whoever orders a list again keeps the result.
std::vector<RenameFile> sorted(const std::vector<RenameFile>& files, SortOrder order);

} // namespace RenameEngine

// Vietnamese accents and the stroked d removed; letter case kept.
QString withoutVietnameseAccents(const QString& text);
