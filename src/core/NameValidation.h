// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/PlanCache.h"
#include "core/RenameFile.h"

#include <optional>
#include <vector>

// The second pass of the plan: what stops a file from taking its new name. An ordered
// list of checks (kChecks in the source, which holds the order) asks about each file,
// and the first that answers gives its problem. In short:
//   0. an unchanged name never has a problem;
//   1. empty, or beginning with "." (empty);
//   2. "/" or ":" anywhere (forbidden character);
//   3. more than 255 bytes in UTF-8 (too long);
//   4. another file of the list gets the same name in the same folder, letter case
//      ignored, so that a batch stays fit for volumes that ignore case (duplicate in
//      the list); folders are compared as the bytes they are;
//   5. the folder holds an entry under that name, or under a canonically equivalent
//      one, that is neither the file itself (same device and inode) nor a file of the
//      list that the two-phase move clears out of the way first (taken on disk).
namespace NameValidation
{

// heldBack is not one of the checks: a companion gets it when its lead's name has a
// problem, since the two move together or not at all (see Companions).
enum class Problem : quint8 {
    none,
    empty,
    forbiddenCharacter,
    tooLong,
    duplicateInList,
    takenOnDisk,
    heldBack
};

// The user-visible text of a problem in the interface language of the moment.
std::optional<QString> text(Problem problem);

// One problem per file of the list, in list order, for the new names built for them
// (same length, same order). Long lists are checked on several threads; the disk is
// asked only for changed names that passed every other check. With a cache, what
// depends on the list and the disk alone is taken from it and kept in it. `basis`,
// when given, learns what the answers about the disk rested on.
std::vector<Problem> check(const std::vector<RenameFile>& files, const std::vector<QString>& newNames,
                           PlanCache* cache = nullptr, DiskBasis* basis = nullptr);

// Whether the keys were made for exactly this list: the same files, with the same dates.
bool isListOf(const ListKeys& keys, const std::vector<RenameFile>& files);

} // namespace NameValidation
