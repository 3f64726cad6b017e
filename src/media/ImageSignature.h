// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Where the first bytes of a file say its capture date may lie, whatever its name: a
// file that is no image able to carry Exif data is not read any further.
enum class ExifCarrier {
    none,       // text, PDF, archives, office files, GIF, BMP, anything unknown
    jpeg,       // read by the JPEG segment walk
    tiffRaw,    // a TIFF structure from byte 0: TIFF and its raws, ORF, RW2
    otherImage, // PNG, WebP, ISO media (HEIF, AVIF, CR3), JPEG XL, RAF, CRW, MRW,
                // PSD, JPEG 2000, PGF, XMP sidecars, Exiv2's own EXV: read by Exiv2
};

// Decides from the start of a file (a few KB; fewer for a small file). Videos are
// told apart before this is asked.
ExifCarrier exifCarrier(const uint8_t* head, size_t size);
