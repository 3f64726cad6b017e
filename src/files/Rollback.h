// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/BatchJournal.h"
#include "files/BatchMove.h"

#include <functional>
#include <vector>

namespace RenameEngine
{

struct RollbackOutcome {
    qsizetype restored = 0;       // files moved back to their old names
    std::vector<size_t> stranded; // entries still away from their old names, in plan order
};

// Brings every entry at its temporary or new name back to its old name and updates
// `places`. The first pass runs first to last; while a pass brought at least one file
// home, another runs over the files still away, so that shifts and chains come home
// whatever the moment of the fault; files that hold each other's old names step aside
// to their temporary names first. Nothing is replaced or deleted; `moved` is told of
// each file's new place right after its move.
RollbackOutcome rollBack(const std::vector<BatchJournal::Entry>& entries,
                         std::vector<BatchJournal::Place>& places,
                         const std::function<void(size_t index, BatchJournal::Place now)>& moved);

// Where the stranded entries lie, for the error and the recovery message.
std::vector<StrandedFile> strandedFiles(const std::vector<BatchJournal::Entry>& entries,
                                        const std::vector<BatchJournal::Place>& places,
                                        const std::vector<size_t>& stranded);

// The text that tells the user how many files stayed away from their old names, where
// the first five lie and what they were called, and that the next start tries again.
QString strandedText(const std::vector<StrandedFile>& stranded);

} // namespace RenameEngine
