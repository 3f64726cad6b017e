// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The Exif data of an ISO base media photo (HEIF, HEIC, AVIF, Canon's CR3), found by
// walking its boxes: only box headers, the item tables and the Exif bytes themselves
// are read, so the image data (often megabytes of "mdat") is never touched.
namespace IsoMediaExif
{

// Gives `length` bytes of the file from `offset` on, valid until the next call; null
// when the range is not wholly within the file or cannot be read.
using ReadAt = std::function<const uint8_t*(int64_t offset, size_t length)>;

// The Exif blocks that may hold the capture date of the file's primary image, each
// from its TIFF header ("II" or "MM") on, in the order they are to be tried:
// - HEIF and AVIF: the Exif items that describe the primary item ("cdsc" reference),
//   else the first Exif item tied to no image;
// - CR3: the Exif IFD of Canon's metadata box ("CMT2"), then its IFD0 ("CMT1").
// None when the file is none of these, has no Exif, or its boxes are damaged or cut
// short.
struct Found {
    std::vector<std::vector<uint8_t>> blocks;
    // The file's boxes are sound and `blocks` are all the Exif it holds (none at all,
    // or each a whole TIFF block): no date in them means no other reader finds one.
    // Otherwise the caller reads the file the slow way.
    bool complete = false;
};
Found primaryExif(int64_t fileSize, const ReadAt& readAt);

// Where the TIFF header of an Exif item lies: the item starts with the 4-byte
// big-endian offset of the header after it, and some writers also keep the
// "Exif\0\0" of a JPEG segment in front of the header. None when that leaves no room
// for a header.
std::optional<size_t> tiffStartOfExifItem(const uint8_t* item, size_t size);

} // namespace IsoMediaExif
