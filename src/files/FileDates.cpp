// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileDates.h"

#include "media/ImageMetadata.h"
#include "platform/DateFormat.h"
#include "platform/FileOps.h"

namespace RenameEngine
{

namespace
{

// The date a file system gives a file. Where a copy gets a new birth time (Linux,
// Windows), the birth time of a photo copied off a card or restored from a backup
// is the moment of the copy, which nobody means, while `cp -p`, `rsync -t`, archives
// and import tools keep the modification time: the older of the two is when the
// file came to be. macOS keeps creation dates on copy, so there the creation date
// stands first.
std::optional<QDateTime> fileSystemDate(const FileOps::ItemDates& dates)
{
#ifdef Q_OS_MACOS
    if (dates.creation)
        return dates.creation;
    return dates.modification;
#else
    if (dates.creation && dates.modification)
        return std::min(*dates.creation, *dates.modification);
    return dates.creation ? dates.creation : dates.modification;
#endif
}

} // namespace

DatedEntry datedEntry(const FileUrl& url)
{
    const CaptureMetadata captured = readCaptureMetadata(url.path());
    DatedEntry dated;
    dated.entry = captured.entry;
    // A zeroed clock ("0000:00:00 00:00:00") or any other form fails the strict
    // parse and falls through to the file's own dates.
    if (captured.exifDateTimeOriginal) {
        if (auto taken =
                parseDateStrict(*captured.exifDateTimeOriginal, QStringLiteral("yyyy:MM:dd HH:mm:ss"))) {
            dated.date = *taken;
            dated.source = DateSource::exif;
            return dated;
        }
    }
    if (captured.recorded) {
        dated.date = *captured.recorded;
        dated.source = DateSource::video;
        return dated;
    }
    if (auto stamped =
            fileSystemDate(captured.fileDates ? *captured.fileDates : FileOps::itemDates(url.path()))) {
        dated.date = *stamped;
        dated.source = DateSource::file;
        return dated;
    }
    dated.date = QDateTime::currentDateTimeUtc();
    dated.source = DateSource::file;
    return dated;
}

QDateTime date(const FileUrl& url)
{
    return datedEntry(url).date;
}

} // namespace RenameEngine
