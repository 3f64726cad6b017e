// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Bringing the files of a batch back to their old names, and telling the user about
// those that could not come back. The batch rolls back with it after a failed move,
// the journal's recovery after a batch that was killed; this file knows neither.
namespace RenameEngine
{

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

// One changed file of a batch, in plan order: where it lay, the hidden name it takes
// in phase 1, and its new name. All three in one folder.
struct StagedMove {
    FileUrl original;
    FileUrl temp;
    FileUrl final;
    // The file and its folder as the batch found them before its first move, so that
    // only that file is ever moved back, and only within that folder. Absent in the
    // journals of earlier versions.
    std::optional<FileOps::EntryId> file = {};
    std::optional<FileOps::EntryId> folder = {};
    friend bool operator==(const StagedMove&, const StagedMove&) = default;

    const FileUrl& at(Place place) const;
};

// A file that could not go back to its old name: where it lies, whether that is its
// hidden temporary name (else its new name), and where it lay before the batch.
struct StrandedFile {
    FileUrl url;
    bool temporary = false;
    FileUrl original;
    friend bool operator==(const StrandedFile&, const StrandedFile&) = default;
};

// The folders of a batch's files, each held open and known to be the folder that the
// batch moved files in: every move of a rollback names its files within it, so that a
// folder renamed, replaced or linked to another meanwhile is never mistaken for it.
class HeldFolders
{
public:
    HeldFolders() = default;
    // Opens the folder of every entry by its path. A folder that is not the one the
    // entry recorded, or cannot be opened, stays out of reach.
    explicit HeldFolders(const std::vector<StagedMove>& entries);
    // The folders a batch already holds: folderOf[i] indexes `folders`, -1 where the
    // batch moves entry i by whole paths.
    HeldFolders(std::vector<FileOps::OpenFolder> folders, std::vector<int> folderOf);

    // The folder of entry i, or nothing.
    const FileOps::OpenFolder* of(size_t i) const;

    // What the folder of entry i holds at one of its names, links not followed:
    // within the held folder, or by the whole path where the batch had no handle.
    std::optional<FileOps::EntryId> idAt(const StagedMove& entry, size_t i, Place place) const;
    bool exists(const StagedMove& entry, size_t i, Place place) const
    {
        return idAt(entry, i, place).has_value();
    }
    bool remove(const StagedMove& entry, size_t i, Place place) const;
    // Moves entry i's file between two of its names, never replacing anything, and
    // only when the entry at `from` is the file the batch moved (where recorded).
    bool move(const StagedMove& entry, size_t i, Place from, Place to) const;

private:
    std::vector<FileOps::OpenFolder> m_folders;
    std::vector<int> m_folderOf;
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
// A file at one of its names that is not the one the batch moved (replaced meanwhile)
// is left where it is and counts as stranded.
RollbackOutcome rollBack(const std::vector<StagedMove>& entries, const HeldFolders& folders,
                         std::vector<Place>& places,
                         const std::function<void(size_t index, Place now)>& moved);

// Where the stranded entries lie, for the error and the recovery message.
std::vector<StrandedFile> strandedFiles(const std::vector<StagedMove>& entries,
                                        const std::vector<Place>& places,
                                        const std::vector<size_t>& stranded);

// The text that tells the user how many files stayed away from their old names, where
// the first five lie and what they were called, and that the next start tries again.
QString strandedText(const std::vector<StrandedFile>& stranded);

} // namespace RenameEngine
