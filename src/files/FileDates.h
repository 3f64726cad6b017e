// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenameFile.h"
#include "platform/FileQuery.h"
#include "platform/FileUrl.h"

#include <QDateTime>

namespace RenameEngine
{

// The file's date: the photo's Exif DateTimeOriginal (read as local time), else the
// video's recording date, else the date the file system keeps (the older of its
// birth and modification times where copies get a new birth time), else now. Never
// fails; thread-safe.
QDateTime date(const FileUrl& url);

// The same date, with the identity of the entry at the URL when the reading learnt it
// on the way (absent for a symbolic link, or a file that could not be opened).
struct DatedEntry {
    QDateTime date;
    DateSource source = DateSource::none; // file: the file system's dates, or now
    std::optional<FileIdentity> entry;
};
DatedEntry datedEntry(const FileUrl& url);

} // namespace RenameEngine
