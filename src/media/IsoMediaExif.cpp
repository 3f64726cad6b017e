// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/IsoMediaExif.h"

#include "media/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>

namespace IsoMediaExif
{
namespace
{

// The item tables of a photo take a few KB even for a grid of hundreds of tiles, and
// an Exif block rarely passes 100 KB: anything far larger is damage, not a photo, and
// is left to the slow path rather than read into memory.
constexpr size_t maxTableSize = size_t(1) << 20;
constexpr uint64_t maxExifSize = uint64_t(4) << 20;
// Every box is at least 8 bytes, so a walk always ends; this only bounds the number of
// small reads a file made of nothing but tiny boxes could ask for.
constexpr int maxBoxesPerLevel = 4096;

constexpr uint32_t fourcc(const char (&code)[5])
{
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// Big-endian fields of a table held in memory; every read checks what is left.
class Fields
{
public:
    Fields(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

    size_t left() const { return m_size - m_at; }
    const uint8_t* here() const { return m_data + m_at; }

    bool skip(uint64_t n)
    {
        if (n > left())
            return false;
        m_at += size_t(n);
        return true;
    }
    // An unsigned field of 0, 1, 2, 4 or 8 bytes (a field of size 0 reads as 0).
    bool read(size_t width, uint64_t& value)
    {
        if (width > left() || width > 8)
            return false;
        value = 0;
        for (size_t i = 0; i < width; ++i)
            value = (value << 8) | m_data[m_at + i];
        m_at += width;
        return true;
    }
    bool read32(size_t width, uint32_t& value)
    {
        uint64_t wide = 0;
        if (width > 4 || !read(width, wide))
            return false;
        value = uint32_t(wide);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Box {
    uint32_t type = 0;
    uint64_t start = 0;   // of its header
    uint64_t payload = 0; // first byte after the header
    uint64_t end = 0;     // one past its last byte
};

// The header of the box at `at`, given up to 16 of its first bytes and the room its
// parent leaves it: sizes smaller than the header or beyond the parent are damage.
std::optional<Box> boxHeader(const uint8_t* bytes, uint64_t at, uint64_t room)
{
    if (room < 8)
        return std::nullopt;
    uint64_t size = ByteOrder::bigEndian32(bytes);
    uint64_t header = 8;
    if (size == 1) { // a 64-bit size follows the type
        if (room < 16)
            return std::nullopt;
        size = ByteOrder::bigEndian64(bytes + 8);
        header = 16;
    } else if (size == 0) { // up to the end of the parent (for a top-level box, the file)
        size = room;
    }
    if (size < header || size > room)
        return std::nullopt;
    return Box{ByteOrder::bigEndian32(bytes + 4), at, at + header, at + size};
}

// The boxes laid end to end in [from, to) of the file, each passed to `visit` until it
// returns false. Fewer than 8 bytes left over at the end are padding. False when a
// box is damaged or cannot be read.
template <typename Visit> bool forEachBox(const ReadAt& readAt, uint64_t from, uint64_t to, Visit&& visit)
{
    uint64_t at = from;
    for (int count = 0; to - at >= 8; ++count) {
        if (count == maxBoxesPerLevel)
            return false;
        const uint64_t room = to - at;
        const uint8_t* bytes = readAt(int64_t(at), size_t(std::min<uint64_t>(room, 16)));
        if (!bytes)
            return false;
        const std::optional<Box> box = boxHeader(bytes, at, room);
        if (!box)
            return false;
        if (!visit(*box))
            return true;
        at = box->end;
    }
    return true;
}

// The same over boxes held in memory (the entries of "iinf", the references of
// "iref").
template <typename Visit> bool forEachBoxIn(const uint8_t* data, size_t size, Visit&& visit)
{
    size_t at = 0;
    while (size - at >= 8) {
        const std::optional<Box> box = boxHeader(data + at, at, size - at);
        if (!box)
            return false;
        if (!visit(Fields(data + box->payload, size_t(box->end - box->payload)), box->type))
            return false;
        at = size_t(box->end);
    }
    return true;
}

// The version of a full box (its flags are never needed here).
bool fullBoxVersion(Fields& fields, uint32_t& version)
{
    uint64_t word = 0;
    if (!fields.read(4, word))
        return false;
    version = uint32_t(word >> 24);
    return true;
}

bool contains(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

void addOnce(std::vector<uint32_t>& ids, uint32_t id)
{
    if (!contains(ids, id))
        ids.push_back(id);
}

// What the item tables of a HEIF "meta" box say about its Exif.
struct Meta {
    std::optional<uint32_t> primary;
    std::vector<uint32_t> exifItems; // in the order of "iinf"
    std::vector<uint32_t> describesPrimary;
    std::vector<uint32_t> describesAnything;
    std::vector<uint8_t> iloc; // parsed last, for the items wanted only
    std::vector<uint8_t> iref; // parsed once the primary item is known
    std::optional<Box> idat;
    bool seenPitm = false;
    bool seenIinf = false;
    // Some item may be Exif unseen: an entry older than version 2 names no type, and
    // a count that does not match the entries leaves one unaccounted for.
    bool entriesInDoubt = false;
};

bool parsePitm(Fields fields, Meta& meta)
{
    uint32_t version = 0;
    uint32_t id = 0;
    if (!fullBoxVersion(fields, version) || !fields.read32(version == 0 ? 2 : 4, id))
        return false;
    meta.primary = id;
    return true;
}

bool parseIinf(Fields fields, Meta& meta)
{
    uint32_t version = 0;
    uint64_t count = 0;
    if (!fullBoxVersion(fields, version) || !fields.read(version == 0 ? 2 : 4, count))
        return false;
    uint64_t entries = 0;
    const bool read = forEachBoxIn(fields.here(), fields.left(), [&](Fields entry, uint32_t type) {
        if (type != fourcc("infe"))
            return true;
        ++entries;
        uint32_t entryVersion = 0;
        if (!fullBoxVersion(entry, entryVersion))
            return false;
        if (entryVersion < 2) {
            meta.entriesInDoubt = true;
            return true;
        }
        uint32_t id = 0;
        uint32_t itemType = 0;
        if (!entry.read32(entryVersion == 2 ? 2 : 4, id) || !entry.skip(2) || !entry.read32(4, itemType))
            return false;
        if (itemType == fourcc("Exif"))
            addOnce(meta.exifItems, id);
        return true;
    });
    if (entries != count)
        meta.entriesInDoubt = true;
    return read;
}

// Which Exif items a "cdsc" (content describes) reference ties to the primary item,
// and which to any item at all.
bool parseIref(const std::vector<uint8_t>& table, Meta& meta)
{
    Fields fields(table.data(), table.size());
    uint32_t version = 0;
    if (!fullBoxVersion(fields, version))
        return false;
    const size_t idSize = version == 0 ? 2 : 4;
    return forEachBoxIn(fields.here(), fields.left(), [&](Fields reference, uint32_t type) {
        uint32_t from = 0;
        uint32_t count = 0;
        if (!reference.read32(idSize, from) || !reference.read32(2, count))
            return false;
        const bool exif = type == fourcc("cdsc") && contains(meta.exifItems, from);
        if (exif && count > 0)
            addOnce(meta.describesAnything, from);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t to = 0;
            if (!reference.read32(idSize, to))
                return false;
            if (exif && meta.primary && to == *meta.primary)
                addOnce(meta.describesPrimary, from);
        }
        return true;
    });
}

struct Extent {
    uint64_t offset = 0;
    uint64_t length = 0; // 0: up to the end of the data it is taken from
};

struct Location {
    uint32_t method = 0; // 0: offsets into the file, 1: into "idat"
    uint64_t baseOffset = 0;
    std::vector<Extent> extents;
};

bool validFieldSize(uint32_t size)
{
    return size == 0 || size == 4 || size == 8;
}

// Where the item `wanted` lies, by the "iloc" table (versions 0, 1 and 2). Nothing
// when the table is damaged or does not list the item; only the wanted item's
// extents are kept, so a table of many items costs no more than reading it.
std::optional<Location> locate(const std::vector<uint8_t>& table, uint32_t wanted)
{
    Fields fields(table.data(), table.size());
    uint32_t version = 0;
    uint64_t sizes = 0;
    if (!fullBoxVersion(fields, version) || version > 2 || !fields.read(2, sizes))
        return std::nullopt;
    const uint32_t offsetSize = uint32_t(sizes >> 12) & 0xF;
    const uint32_t lengthSize = uint32_t(sizes >> 8) & 0xF;
    const uint32_t baseOffsetSize = uint32_t(sizes >> 4) & 0xF;
    const uint32_t indexSize = version == 0 ? 0 : uint32_t(sizes) & 0xF;
    if (!validFieldSize(offsetSize) || !validFieldSize(lengthSize) || !validFieldSize(baseOffsetSize) ||
        !validFieldSize(indexSize))
        return std::nullopt;
    const size_t idSize = version < 2 ? 2 : 4;
    uint64_t itemCount = 0;
    if (!fields.read(idSize, itemCount))
        return std::nullopt;
    const uint64_t extentSize = uint64_t(indexSize) + offsetSize + lengthSize;
    for (uint64_t item = 0; item < itemCount; ++item) {
        uint32_t id = 0;
        Location location;
        uint64_t dataReference = 0;
        uint64_t extentCount = 0;
        if (!fields.read32(uint32_t(idSize), id))
            return std::nullopt;
        if (version >= 1) {
            uint64_t method = 0;
            if (!fields.read(2, method))
                return std::nullopt;
            location.method = uint32_t(method & 0xF);
        }
        if (!fields.read(2, dataReference) || !fields.read(baseOffsetSize, location.baseOffset) ||
            !fields.read(2, extentCount))
            return std::nullopt;
        if (id != wanted) {
            if (!fields.skip(extentCount * extentSize))
                return std::nullopt;
            continue;
        }
        // Another file's data or a construction from other items: not followed here.
        if (dataReference != 0 || location.method > 1 || extentCount == 0)
            return std::nullopt;
        if (extentCount * extentSize > fields.left())
            return std::nullopt;
        location.extents.resize(size_t(extentCount));
        for (Extent& extent : location.extents) {
            uint64_t index = 0;
            if (!fields.read(indexSize, index) || !fields.read(offsetSize, extent.offset) ||
                !fields.read(lengthSize, extent.length))
                return std::nullopt;
        }
        return location;
    }
    return std::nullopt;
}

// The bytes of an item, its extents one after the other.
std::optional<std::vector<uint8_t>> itemBytes(const Location& location, const Meta& meta, uint64_t fileSize,
                                              const ReadAt& readAt)
{
    uint64_t sourceStart = 0;
    uint64_t sourceSize = fileSize;
    if (location.method == 1) {
        if (!meta.idat)
            return std::nullopt;
        sourceStart = meta.idat->payload;
        sourceSize = meta.idat->end - meta.idat->payload;
    }
    std::vector<uint8_t> bytes;
    for (const Extent& extent : location.extents) {
        if (location.baseOffset > sourceSize || extent.offset > sourceSize - location.baseOffset)
            return std::nullopt;
        const uint64_t offset = location.baseOffset + extent.offset;
        uint64_t length = extent.length;
        if (length == 0)
            length = sourceSize - offset;
        if (length > sourceSize - offset || length > maxExifSize - bytes.size())
            return std::nullopt;
        if (length == 0)
            continue;
        const uint8_t* data = readAt(int64_t(sourceStart + offset), size_t(length));
        if (!data)
            return std::nullopt;
        bytes.insert(bytes.end(), data, data + length);
    }
    return bytes;
}

std::optional<std::vector<uint8_t>> tiffOfExifItem(const std::vector<uint8_t>& item)
{
    const std::optional<size_t> start = tiffStartOfExifItem(item.data(), item.size());
    if (!start)
        return std::nullopt;
    return std::vector<uint8_t>(item.begin() + std::ptrdiff_t(*start), item.end());
}

// A table box read whole into memory, within reason.
std::optional<std::vector<uint8_t>> tableOf(const Box& box, const ReadAt& readAt)
{
    const uint64_t size = box.end - box.payload;
    if (size > maxTableSize)
        return std::nullopt;
    const uint8_t* data = readAt(int64_t(box.payload), size_t(size));
    if (!data)
        return std::nullopt;
    return std::vector<uint8_t>(data, data + size);
}

bool startsWithTiffHeader(const std::vector<uint8_t>& block)
{
    return block.size() >= 8 &&
           (std::memcmp(block.data(), "II*\0", 4) == 0 || std::memcmp(block.data(), "MM\0*", 4) == 0);
}

Found heifExif(const Box& metaBox, uint64_t fileSize, const ReadAt& readAt)
{
    // "meta" is a full box: its children follow its version and flags.
    if (metaBox.end - metaBox.payload < 4)
        return {};
    Meta meta;
    bool damaged = false;
    const bool walked = forEachBox(readAt, metaBox.payload + 4, metaBox.end, [&](const Box& box) {
        const bool table = box.type == fourcc("pitm") || box.type == fourcc("iinf") ||
                           box.type == fourcc("iref") || box.type == fourcc("iloc");
        if (box.type == fourcc("idat")) {
            if (!meta.idat)
                meta.idat = box;
            return true;
        }
        if (!table)
            return true;
        std::optional<std::vector<uint8_t>> bytes = tableOf(box, readAt);
        if (!bytes) {
            damaged = true;
            return false;
        }
        Fields fields(bytes->data(), bytes->size());
        // A second copy of a table is ignored, as the first one rules.
        if (box.type == fourcc("pitm") && !meta.seenPitm) {
            meta.seenPitm = true;
            damaged = !parsePitm(fields, meta);
        } else if (box.type == fourcc("iinf") && !meta.seenIinf) {
            meta.seenIinf = true;
            damaged = !parseIinf(fields, meta);
        } else if (box.type == fourcc("iref") && meta.iref.empty()) {
            meta.iref = std::move(*bytes);
        } else if (box.type == fourcc("iloc") && meta.iloc.empty()) {
            meta.iloc = std::move(*bytes);
        }
        return !damaged;
    });
    if (!walked || damaged)
        return {};
    if (meta.exifItems.empty())
        return Found{{}, meta.seenIinf && !meta.entriesInDoubt};
    if (meta.iloc.empty())
        return {};
    if (!meta.iref.empty() && !parseIref(meta.iref, meta))
        return {};

    // The Exif of the primary image; else the first that describes no image in
    // particular, which can only be the file's own. One tied to another image (the
    // second of a pair, a thumbnail) never stands in for the primary's.
    std::vector<uint32_t> wanted = meta.describesPrimary;
    for (uint32_t id : meta.exifItems) {
        if (!wanted.empty())
            break;
        if (!contains(meta.describesAnything, id))
            wanted.push_back(id);
    }
    Found found;
    for (uint32_t id : wanted) {
        const std::optional<Location> location = locate(meta.iloc, id);
        if (!location)
            continue;
        const std::optional<std::vector<uint8_t>> item = itemBytes(*location, meta, fileSize, readAt);
        if (!item)
            continue;
        if (std::optional<std::vector<uint8_t>> tiff = tiffOfExifItem(*item))
            found.blocks.push_back(std::move(*tiff));
    }
    found.complete = !meta.entriesInDoubt && wanted.size() == meta.exifItems.size() &&
                     found.blocks.size() == wanted.size() &&
                     std::all_of(found.blocks.begin(), found.blocks.end(), startsWithTiffHeader);
    return found;
}

// Canon keeps the metadata of a CR3 in a "uuid" box of its own inside "moov": its
// "CMT1" box holds IFD0 and "CMT2" the Exif IFD, each a whole TIFF block.
Found cr3Exif(const Box& moov, const ReadAt& readAt)
{
    static constexpr std::array<uint8_t, 16> canonUuid{0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                                                       0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    std::optional<Box> canon;
    bool failed = false;
    const bool walked = forEachBox(readAt, moov.payload, moov.end, [&](const Box& box) {
        if (box.type != fourcc("uuid"))
            return true;
        if (box.end - box.payload < canonUuid.size())
            return true;
        const uint8_t* uuid = readAt(int64_t(box.payload), canonUuid.size());
        if (!uuid) {
            failed = true;
            return false;
        }
        if (std::memcmp(uuid, canonUuid.data(), canonUuid.size()) != 0)
            return true;
        canon = box;
        return false;
    });
    if (!walked || failed || !canon)
        return {};
    std::optional<std::vector<uint8_t>> ifd0;
    std::optional<std::vector<uint8_t>> exifIfd;
    const bool inside =
        forEachBox(readAt, canon->payload + canonUuid.size(), canon->end, [&](const Box& box) {
            std::optional<std::vector<uint8_t>>* slot = box.type == fourcc("CMT1")   ? &ifd0
                                                        : box.type == fourcc("CMT2") ? &exifIfd
                                                                                     : nullptr;
            if (!slot || *slot)
                return true;
            const uint64_t size = box.end - box.payload;
            if (size < 8 || size > maxExifSize) {
                failed = true;
                return false;
            }
            const uint8_t* data = readAt(int64_t(box.payload), size_t(size));
            if (!data) {
                failed = true;
                return false;
            }
            *slot = std::vector<uint8_t>(data, data + size);
            return !(ifd0 && exifIfd);
        });
    if (!inside || failed)
        return {};
    Found found;
    found.complete = ifd0 && exifIfd && startsWithTiffHeader(*ifd0) && startsWithTiffHeader(*exifIfd);
    if (exifIfd)
        found.blocks.push_back(std::move(*exifIfd));
    if (ifd0)
        found.blocks.push_back(std::move(*ifd0));
    return found;
}

} // namespace

Found primaryExif(int64_t fileSize, const ReadAt& readAt)
{
    if (fileSize < 16)
        return {};
    const uint64_t size = uint64_t(fileSize);
    const uint8_t* head = readAt(0, 16);
    if (!head)
        return {};
    const std::optional<Box> ftyp = boxHeader(head, 0, size);
    if (!ftyp || ftyp->type != fourcc("ftyp") || ftyp->end - ftyp->payload < 4)
        return {};
    const bool cr3 = std::memcmp(head + 8, "crx ", 4) == 0;
    const uint32_t wanted = cr3 ? fourcc("moov") : fourcc("meta");

    std::optional<Box> found;
    const bool walked = forEachBox(readAt, 0, size, [&](const Box& box) {
        if (box.type != wanted)
            return true;
        found = box;
        return false;
    });
    if (!walked || !found)
        return {};
    return cr3 ? cr3Exif(*found, readAt) : heifExif(*found, size, readAt);
}

std::optional<size_t> tiffStartOfExifItem(const uint8_t* item, size_t size)
{
    if (size < 4)
        return std::nullopt;
    uint64_t start = 4 + uint64_t(ByteOrder::bigEndian32(item));
    if (start + 6 <= size && std::memcmp(item + start, "Exif\0\0", 6) == 0)
        start += 6;
    if (start + 8 > size)
        return std::nullopt;
    return size_t(start);
}

} // namespace IsoMediaExif
