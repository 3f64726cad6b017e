#pragma once

#include "files/BatchJournal.h"

#include <functional>
#include <vector>

namespace RenameEngine
{

struct RollbackOutcome {
    qsizetype restored = 0;        // files moved back to their old names
    std::vector<FileUrl> stranded; // where the files that could not go back now lie
};

// Brings staged files back to their old names, from the first to the last: a file at
// its temporary name goes back; otherwise, where `mayBeAtFinal` allows it, a file at
// its new name goes back. Nothing is replaced or deleted; a failed move leaves the
// file where it is and lists it.
RollbackOutcome rollBack(const std::vector<BatchJournal::Entry>& staged,
                         const std::function<bool(size_t index)>& mayBeAtFinal);

// The text that tells the user how many files stayed away from their old names and
// where the first five lie.
QString strandedText(const std::vector<FileUrl>& stranded);

} // namespace RenameEngine
