#include "files/FileDates.h"

#include "platform/DateFormat.h"
#include "platform/FileOps.h"
#include "platform/ImageMetadata.h"

namespace RenameEngine
{

QDateTime date(const FileUrl& url)
{
    // A zeroed clock ("0000:00:00 00:00:00") or any other form fails the strict
    // parse and falls through to the file's own dates.
    if (auto text = exifDateTimeOriginal(url.path())) {
        if (auto taken = parseDateStrict(*text, QStringLiteral("yyyy:MM:dd HH:mm:ss")))
            return *taken;
    }
    FileOps::ItemDates dates = FileOps::itemDates(url.path());
    if (dates.creation)
        return *dates.creation;
    if (dates.modification)
        return *dates.modification;
    return QDateTime::currentDateTimeUtc();
}

} // namespace RenameEngine
