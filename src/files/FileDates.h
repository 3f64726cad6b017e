#pragma once

#include "platform/FileUrl.h"

#include <QDateTime>

namespace RenameEngine {

// The file's date: the photo's Exif DateTimeOriginal (read as local time), else its
// creation time, else its modification time, else now. Never fails; thread-safe.
QDateTime date(const FileUrl& url);

}  // namespace RenameEngine
