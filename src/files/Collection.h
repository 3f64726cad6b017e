// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"
#include "platform/FileQuery.h"

#include <QSet>
#include <vector>

namespace RenameEngine
{

struct Collected {
    std::vector<RenameFile> files; // new files, in collection order, each dated (unless skipped)
    bool truncated = false;        // the limit left at least one further new file out
    qsizetype leftOut = 0;         // how many new files the limit left out
    // The given folders that could not be listed.
    std::vector<QString> unreadable;
    // The listings of the added folders, for the checks of the new names to adopt.
    std::vector<FolderListings::Reading> listings;
};

// Turns dropped or picked files and folders into new list entries: folders one level
// deep, hidden entries, sub-folders and links to folders left out, entries in
// Finder-like name order, duplicates and `excluding` skipped (a file reached under
// another path, same device and inode, is a duplicate too), at most `limit` new files. Reads the file
// system only; never fails; safe on any thread.
// `Dating::skip` leaves every date invalid and opens no file: for a caller whose rules
// and order will never look at a date (a one-shot command), reading them is waste.
enum class Dating { read, skip };
// `SubFolders::include` takes each folder's files and then, depth first in name order,
// those of its sub-folders: hidden folders and links to folders are left out as hidden
// files are, no folder is walked twice, and each file keeps its own folder.
enum class SubFolders { skip, include };
Collected collectFiles(const std::vector<FileUrl>& urls, const QSet<FileUrl>& excluding, qsizetype limit,
                       Dating dating = Dating::read, SubFolders subFolders = SubFolders::skip);

} // namespace RenameEngine
