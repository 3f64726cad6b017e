// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ExifTiff.h"

#include "media/ByteOrder.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ExifTiff
{

namespace
{

constexpr uint16_t tagSubIfds = 0x014a;
constexpr uint16_t tagExifIfd = 0x8769;
constexpr uint16_t tagGpsIfd = 0x8825;
constexpr uint16_t tagDateTimeOriginal = 0x9003;

constexpr uint16_t typeAscii = 2;
constexpr uint16_t typeLong = 4;
constexpr uint16_t typeSignedLong = 9;
constexpr uint16_t typeIfd = 13;

constexpr size_t entrySize = 12;
// Exiv2 takes a directory of more entries for garbage and reads none of it, and
// skips an entry whose count is this large or larger.
constexpr uint16_t mostEntries = 256;
constexpr uint32_t tooManyValues = 0x10000000;
// A date is 19 characters; a longer text is cut here, where it can no longer pass
// for one, so that a corrupt count never makes a raw read megabytes.
constexpr size_t longestText = size_t(64) * 1024;
// Directories remembered to refuse a second visit: the first IFD and the sub-IFDs
// reached before the Exif IFD. More than this many is garbage.
constexpr size_t mostDirectories = 16;

class MemorySource final : public Source
{
public:
    MemorySource(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    uint64_t size() const override { return m_size; }
    const uint8_t* bytes(uint64_t offset, size_t length) override
    {
        return offset <= m_size && length <= m_size - offset ? m_data + offset : nullptr;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
};

struct Entry {
    uint64_t at; // where the entry starts
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value; // the value itself when it fits in four bytes, else its offset
    std::array<uint8_t, 4> inlineBytes;
};

class Reader
{
public:
    explicit Reader(Source& source) : m_source(source), m_size(source.size()) {}

    // Reads the header; the offset of the first IFD, when the header is valid.
    std::optional<uint64_t> header(Header form)
    {
        const uint8_t* p = m_source.bytes(0, 8);
        if (!p || p[0] != p[1] || (p[0] != 'I' && p[0] != 'M'))
            return std::nullopt;
        m_little = p[0] == 'I';
        const uint16_t magic = u16(p + 2);
        switch (form) {
        case Header::tiff:
            if (magic != 42)
                return std::nullopt;
            break;
        case Header::orf:
            if (magic != 0x4f52 && magic != 0x5352)
                return std::nullopt;
            break;
        case Header::rw2:
            if (!m_little || magic != 0x55)
                return std::nullopt;
            break;
        }
        const uint64_t first = u32(p + 4);
        if (first >= m_size)
            return std::nullopt;
        return first;
    }

    // Calls `visit` with each entry of the directory at `offset` that lies within the
    // bytes, in order, until it returns false.
    template <typename Visit> void directory(uint64_t offset, Visit&& visit)
    {
        if (offset > m_size || m_size - offset < 2)
            return;
        const uint8_t* p = m_source.bytes(offset, 2);
        if (!p)
            return;
        const uint16_t declared = u16(p);
        if (declared > mostEntries)
            return;
        const uint64_t room = (m_size - offset - 2) / entrySize;
        const size_t count = size_t(std::min<uint64_t>(declared, room));
        if (count == 0)
            return;
        std::array<uint8_t, mostEntries * entrySize> copy;
        p = m_source.bytes(offset + 2, count * entrySize);
        if (!p)
            return;
        // The source may be a window that the next read moves: keep the entries.
        std::memcpy(copy.data(), p, count * entrySize);
        for (size_t i = 0; i < count; ++i) {
            const uint8_t* e = copy.data() + i * entrySize;
            Entry entry{offset + 2 + i * entrySize, u16(e), u16(e + 2), u32(e + 4), u32(e + 8), {}};
            std::memcpy(entry.inlineBytes.data(), e + 8, 4);
            if (!visit(entry))
                return;
        }
    }

    // The first IFD offset an IFD-pointer entry holds, when it holds one in reach.
    std::optional<uint64_t> pointer(const Entry& entry)
    {
        if (entry.type != typeLong && entry.type != typeSignedLong && entry.type != typeIfd)
            return std::nullopt;
        if (entry.count == 0 || entry.count >= tooManyValues)
            return std::nullopt;
        uint32_t target = entry.value;
        // Several pointers are stored at an offset, and all of them must be there.
        if (entry.count > 1) {
            if (entry.value == 0 || entry.value >= m_size || uint64_t(entry.count) * 4 > m_size - entry.value)
                return std::nullopt;
            const uint8_t* p = m_source.bytes(entry.value, 4);
            if (!p)
                return std::nullopt;
            target = u32(p);
        }
        if (target > m_size)
            return std::nullopt;
        return target;
    }

    // The text of an ASCII entry, up to its first NUL; empty when it lies beyond the
    // bytes.
    QString text(const Entry& entry)
    {
        const uint8_t* p = entry.inlineBytes.data();
        size_t length = entry.count;
        if (length > 4) {
            if (entry.value == 0 || entry.value >= m_size || length > m_size - entry.value)
                return QString();
            length = std::min(length, longestText);
            p = m_source.bytes(entry.value, length);
            if (!p)
                return QString();
        }
        const auto* end = static_cast<const uint8_t*>(std::memchr(p, 0, length));
        return QString::fromLatin1(reinterpret_cast<const char*>(p), qsizetype(end ? end - p : length));
    }

private:
    uint16_t u16(const uint8_t* p) const
    {
        return m_little ? ByteOrder::littleEndian16(p) : ByteOrder::bigEndian16(p);
    }
    uint32_t u32(const uint8_t* p) const
    {
        return m_little ? ByteOrder::littleEndian32(p) : ByteOrder::bigEndian32(p);
    }

    Source& m_source;
    uint64_t m_size;
    bool m_little = true;
};

// A directory to visit after the first IFD, in the order its pointer came.
struct SubIfd {
    uint64_t offset;
    bool exif;
};

} // namespace

std::optional<Header> headerOf(const uint8_t* head, size_t size)
{
    if (size < 8 || head[0] != head[1] || (head[0] != 'I' && head[0] != 'M'))
        return std::nullopt;
    const bool little = head[0] == 'I';
    const uint16_t magic = little ? uint16_t(head[2] | (head[3] << 8)) : uint16_t((head[2] << 8) | head[3]);
    if (magic == 42)
        return Header::tiff;
    if (magic == 0x4f52 || magic == 0x5352)
        return Header::orf;
    if (little && magic == 0x55)
        return Header::rw2;
    return std::nullopt;
}

std::optional<QString> dateTimeOriginal(Source& source, Header header, Scope scope)
{
    Reader reader(source);
    const std::optional<uint64_t> first = reader.header(header);
    if (!first)
        return std::nullopt;

    // The first IFD: its own date entry, and the sub-IFDs it points to.
    std::optional<Entry> firstIfdDate;
    std::array<SubIfd, mostDirectories> subIfds;
    size_t subIfdCount = 0;
    reader.directory(*first, [&](const Entry& entry) {
        if (entry.tag == tagDateTimeOriginal && !firstIfdDate && entry.count < tooManyValues)
            firstIfdDate = entry;
        if (entry.tag == tagExifIfd || entry.tag == tagSubIfds || entry.tag == tagGpsIfd) {
            if (const std::optional<uint64_t> offset = reader.pointer(entry);
                offset && subIfdCount < subIfds.size())
                subIfds[subIfdCount++] = {*offset, entry.tag == tagExifIfd};
        }
        return true;
    });

    // The Exif sub-IFDs in order, each directory read once: one whose offset was met
    // before (the first IFD itself, or another sub-IFD) is a loop, not a directory.
    std::array<uint64_t, mostDirectories + 1> visited{*first};
    size_t visitedCount = 1;
    std::optional<Entry> exifDate;
    for (size_t i = 0; i < subIfdCount && !exifDate; ++i) {
        const SubIfd& sub = subIfds[i];
        if (std::find(visited.begin(), visited.begin() + visitedCount, sub.offset) !=
            visited.begin() + visitedCount)
            continue;
        visited[visitedCount++] = sub.offset;
        if (!sub.exif)
            continue;
        reader.directory(sub.offset, [&](const Entry& entry) {
            if (entry.tag == tagDateTimeOriginal && entry.count < tooManyValues)
                exifDate = entry;
            return !exifDate;
        });
    }

    if (exifDate && exifDate->type == typeAscii) {
        QString date = reader.text(*exifDate);
        if (scope == Scope::part && date.isEmpty())
            return std::nullopt;
        return date;
    }
    if (scope == Scope::part || header == Header::rw2)
        return std::nullopt;
    if (firstIfdDate && firstIfdDate->type == typeAscii)
        return reader.text(*firstIfdDate);
    return std::nullopt;
}

std::optional<QString> dateTimeOriginal(const uint8_t* data, size_t size, Scope scope)
{
    MemorySource source(data, size);
    return dateTimeOriginal(source, Header::tiff, scope);
}

} // namespace ExifTiff
