#pragma once

#include "core/PlanCache.h"
#include "core/RenameFile.h"

#include <optional>
#include <vector>

// The second pass of the plan: what stops a file from taking its new name. An ordered
// list of checks (kChecks in the source) asks about each file and the first that
// answers gives its problem: an unchanged name never has one; then an empty name (or
// one beginning with "."), a "/" or ":" in it, more than 255 bytes of UTF-8, another
// file of the list getting the same name in the same folder (letter case ignored), and
// last something else having that name in the folder on disk - unless the target is the
// file itself under another letter case, or a file of the list that the two-phase move
// clears out of the way first.
namespace NameValidation
{

enum class Problem { none, empty, forbiddenCharacter, tooLong, duplicateInList, takenOnDisk };

// The user-visible text of a problem in the interface language of the moment.
std::optional<QString> text(Problem problem);

// One problem per file of the list, in list order, for the new names built for them
// (same length, same order). Long lists are checked on several threads; the disk is
// asked only for changed names that passed every other check. With a cache, what
// depends on the list and the disk alone is taken from it and kept in it.
std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames,
                           PlanCache* cache = nullptr);

} // namespace NameValidation
