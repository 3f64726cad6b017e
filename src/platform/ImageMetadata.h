#pragma once

#include <QString>
#include <optional>

// Photo metadata through Exiv2, with libheif for the HEIF layouts Exiv2 misses.
//
// Prepares the libraries once: Exiv2's log muted, its ISO base media support (HEIC,
// AVIF, CR3) switched on, its XMP toolkit initialised. Call it on the main thread
// before any worker reads metadata; the readers below call it too, so a program that
// forgets still works.
void initializeImageMetadata();

// The text of the Exif DateTimeOriginal tag of the file's first (primary) image, as
// it is stored; nothing when the file is no readable image or has no such text.
// Never throws, never prints; safe from several threads at once.
std::optional<QString> exifDateTimeOriginal(const QString& path);
