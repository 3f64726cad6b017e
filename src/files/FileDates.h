// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QDateTime>

namespace RenameEngine
{

// The file's date: the photo's Exif DateTimeOriginal (read as local time), else the
// video's recording date, else the date the file system keeps (the older of its
// birth and modification times where copies get a new birth time), else now. Never
// fails; thread-safe.
QDateTime date(const FileUrl& url);

} // namespace RenameEngine
