// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ImageSignature.h"

#include "media/ExifTiff.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace
{

bool startsWith(const uint8_t* head, size_t size, std::string_view prefix, size_t at = 0)
{
    return size >= at + prefix.size() && std::memcmp(head + at, prefix.data(), prefix.size()) == 0;
}

// An XMP sidecar: after an optional byte-order mark and an optional XML declaration
// (skipped to the next tag within the first 80 bytes), an XMP packet or its root.
bool isXmpSidecar(const uint8_t* head, size_t size)
{
    if (startsWith(head, size, "\xEF\xBB\xBF")) {
        head += 3;
        size -= 3;
    }
    std::string_view text(reinterpret_cast<const char*>(head), std::min<size_t>(size, 80));
    if (text.starts_with("<?xml")) {
        const size_t next = text.find('<', 5);
        if (next == std::string_view::npos)
            return false;
        text.remove_prefix(next);
    }
    return text.starts_with("<?xpacket") || text.starts_with("<x:xmpmeta");
}

// The images Exiv2 reads Exif data from, other than JPEG and the TIFF structures,
// by the signatures its own type checks look for. A type that cannot hold Exif (GIF,
// BMP, TGA, EPS) is not among them.
bool isOtherExifImage(const uint8_t* head, size_t size)
{
    static constexpr std::string_view atStart[] = {
        {"\x89PNG\r\n\x1A\n", 8},
        {"\xFF\x01"
         "Exiv2",
         7},                              // Exiv2's own metadata file
        {"\0MRM", 4},                     // Minolta MRW
        {"FUJIFILMCCD-RAW", 15},          // Fujifilm RAF
        {"8BPS", 4},                      // Photoshop
        {"PGF", 3},                       // Progressive Graphics File
        {"\0\0\0\x0CjP  \r\n\x87\n", 12}, // JPEG 2000
    };
    for (std::string_view signature : atStart)
        if (startsWith(head, size, signature))
            return true;
    if (startsWith(head, size, "RIFF") && startsWith(head, size, "WEBP", 8))
        return true;
    // ISO base media (HEIF, AVIF, CR3) and the JPEG XL container.
    if (startsWith(head, size, "ftyp", 4) || startsWith(head, size, "JXL ", 4))
        return true;
    // Canon CRW: a byte order, then the CIFF heap's name.
    if ((startsWith(head, size, "II") || startsWith(head, size, "MM")) &&
        startsWith(head, size, "HEAPCCDR", 6))
        return true;
    return isXmpSidecar(head, size);
}

} // namespace

ExifCarrier exifCarrier(const uint8_t* head, size_t size)
{
    if (startsWith(head, size, "\xFF\xD8"))
        return ExifCarrier::jpeg;
    if (ExifTiff::headerOf(head, size))
        return ExifCarrier::tiffRaw;
    if (isOtherExifImage(head, size))
        return ExifCarrier::otherImage;
    return ExifCarrier::none;
}
