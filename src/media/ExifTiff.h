// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

// The Exif DateTimeOriginal text of a TIFF structure (the Exif block of a JPEG, a
// TIFF-based raw), found by following only the offsets that lead to it: the first
// IFD, its Exif sub-IFD pointer, that IFD's entries and the text they point to.
// Every offset and count is checked against the bytes there are; a directory met a
// second time is not read again; nothing throws.
//
// It answers what Exiv2 reads there: the ASCII value of tag 0x9003 in the Exif
// sub-IFD, else (a few cameras, Kodak's KDC among them) the same tag in the first
// IFD; the first such entry of a directory counts; the text ends at its first NUL
// and is read as Latin-1. A value that lies past the end of the bytes is an empty
// text, as Exiv2 keeps it.
namespace ExifTiff
{

// The bytes of one TIFF structure, from its header at offset 0 on.
class Source
{
public:
    virtual ~Source() = default;
    // How many bytes the structure has.
    virtual uint64_t size() const = 0;
    // `length` bytes from `offset` (within size()), valid until the next call;
    // null when they cannot be read.
    virtual const uint8_t* bytes(uint64_t offset, size_t length) = 0;
};

// The header forms: the standard one (magic 42: TIFF, DNG, NEF, ARW, PEF, CR2, KDC,
// GPR ...), Olympus ORF ("IIRO", "MMOR" and the "SR" variant) and Panasonic RW2
// ("IIU\0", whose first IFD is Panasonic's own, so that only the Exif sub-IFD counts).
enum class Header { tiff, orf, rw2 };

// The header form of a file that starts with `head`, if it has one.
std::optional<Header> headerOf(const uint8_t* head, size_t size);

enum class Scope {
    // The bytes are the whole structure.
    whole,
    // The bytes are only its start: a date is given only when it is the Exif
    // sub-IFD's and its text lies within the bytes; anything else needs the whole.
    part,
};

// Nothing when there is no such tag (or no valid header); an empty text when the tag
// is there but its value is empty or out of reach.
std::optional<QString> dateTimeOriginal(Source& source, Header header, Scope scope);

// The same over bytes in memory with the standard header (a JPEG's Exif block after
// its "Exif\0\0").
std::optional<QString> dateTimeOriginal(const uint8_t* data, size_t size, Scope scope);

} // namespace ExifTiff
