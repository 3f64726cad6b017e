// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QString>
#include <functional>
#include <vector>

// Bringing the files of a batch back to their old names, and telling the user about
// those that could not come back. The batch rolls back with it after a failed move,
// the journal's recovery after a batch that was killed; this file knows neither.
namespace RenameEngine
{

// One changed file of a batch, in plan order: where it lay, the hidden name it takes
// in phase 1, and its new name. All three in one folder.
struct StagedMove {
    FileUrl original;
    FileUrl temp;
    FileUrl final;
    friend bool operator==(const StagedMove&, const StagedMove&) = default;
};

// Where the file of a staged move lies. The last two are what is known of a file whose
// folder could not be reached: one of two places, told apart by the temporary name
// once the folder is back.
enum class Place : char {
    original = 'o',
    temp = 't',
    final = 'f',
    tempOrOriginal = 'u',
    tempOrFinal = 'v',
};

// A file that could not go back to its old name: where it lies, whether that is its
// hidden temporary name (else its new name), and where it lay before the batch.
struct StrandedFile {
    FileUrl url;
    bool temporary = false;
    FileUrl original;
    friend bool operator==(const StrandedFile&, const StrandedFile&) = default;
};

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
RollbackOutcome rollBack(const std::vector<StagedMove>& entries, std::vector<Place>& places,
                         const std::function<void(size_t index, Place now)>& moved);

// Where the stranded entries lie, for the error and the recovery message.
std::vector<StrandedFile> strandedFiles(const std::vector<StagedMove>& entries,
                                        const std::vector<Place>& places,
                                        const std::vector<size_t>& stranded);

// The text that tells the user how many files stayed away from their old names, where
// the first five lie and what they were called, and that the next start tries again.
QString strandedText(const std::vector<StrandedFile>& stranded);

} // namespace RenameEngine
