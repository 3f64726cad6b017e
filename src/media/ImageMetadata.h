// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileOps.h"
#include "platform/FileQuery.h"

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>

// Capture dates from media files: photo metadata through Exiv2, with libheif for the
// HEIF layouts Exiv2 misses, and recording dates of videos through libavformat.
//
// Prepares the libraries once: Exiv2's log muted, its ISO base media support (HEIC,
// AVIF, CR3) switched on, its XMP toolkit initialised. (libavformat is loaded, and
// muted, with the first video.) Call it on the main thread
// before any worker reads metadata; the readers below call it too, so a program that
// forgets still works.
void initializeImageMetadata();

// The text of the Exif DateTimeOriginal tag of the file's first (primary) image, as
// it is stored; nothing when the file is no readable image or has no such text.
// Never throws, never prints; safe from several threads at once.
std::optional<QString> exifDateTimeOriginal(const QString& path);

// What a media file says about when it was taken: a photo's Exif DateTimeOriginal
// text, or a video's recording instant. The kind of file is told by its first bytes,
// whatever its name: photos are read for Exif only, videos (MP4, MOV, M4V, 3GP, AVI,
// Matroska) for their container's date only. Both empty for any other file and for
// any file that cannot be read. Never throws, never prints; safe from several threads
// at once.
// `fileDates` are the file system's dates of the file that was read, when it could be
// opened: read with the same request, so that no one needs to look the path up again.
// `entry` is the identity of the entry at the path, when the path's last component
// is no symbolic link (the file that was opened is then that entry): a collection
// tells duplicates apart with it without asking the file system again.
struct CaptureMetadata {
    std::optional<QString> exifDateTimeOriginal;
    std::optional<QDateTime> recorded;
    std::optional<FileOps::ItemDates> fileDates;
    std::optional<FileIdentity> entry;
};
CaptureMetadata readCaptureMetadata(const QString& path);

// How many times this thread has handed a file to Exiv2 (its type probe or one of its
// readers): lets tests and profiles see which files reach it.
uint64_t exiv2Uses();
