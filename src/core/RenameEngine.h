#pragma once

#include "core/RenamePlan.h"
#include "core/RenameRules.h"

#include <vector>

// Stateless renaming operations. plan() and sorted() live here; apply() and date()
// are in files/ (BatchMove.h, FileDates.h) in the same namespace.
namespace RenameEngine {

// New names for the files, in the order given, then the problems of each new name.
// Never fails; reads the disk only to see whether a new name is taken.
RenamePlan plan(const std::vector<RenameFile>& files, const RenameRules& rules);

// The same files in the chosen order; stable; the input is not changed.
std::vector<RenameFile> sorted(const std::vector<RenameFile>& files, SortOrder order);

// plan() and sorted() keep what they learnt of the last list they were given, for
// the next call with the same list. This lets go of it (the list was cleared).
void releaseKeptLists();

}  // namespace RenameEngine

// Vietnamese accents and the stroked d removed; letter case kept.
QString withoutVietnameseAccents(const QString& text);
