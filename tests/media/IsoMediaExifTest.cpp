// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/IsoMediaExif.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{

using Bytes = std::vector<uint8_t>;

class Writer
{
public:
    Writer& u8(uint64_t v) { return put(v, 1); }
    Writer& u16(uint64_t v) { return put(v, 2); }
    Writer& u32(uint64_t v) { return put(v, 4); }
    // An unsigned field of 0, 4 or 8 bytes, as the sizes of "iloc" say.
    Writer& put(uint64_t v, int width)
    {
        for (int i = width - 1; i >= 0; --i)
            m_bytes.push_back(uint8_t(v >> (8 * i)));
        return *this;
    }
    Writer& zeros(size_t n)
    {
        m_bytes.insert(m_bytes.end(), n, 0);
        return *this;
    }
    Writer& text(const char* s)
    {
        m_bytes.insert(m_bytes.end(), s, s + std::strlen(s));
        return *this;
    }
    Writer& bytes(const Bytes& b)
    {
        m_bytes.insert(m_bytes.end(), b.begin(), b.end());
        return *this;
    }
    Bytes done() const { return m_bytes; }
    size_t size() const { return m_bytes.size(); }

private:
    Bytes m_bytes;
};

Bytes box(const char* type, const Bytes& payload)
{
    return Writer().u32(8 + payload.size()).text(type).bytes(payload).done();
}

Bytes largeBox(const char* type, const Bytes& payload)
{
    return Writer().u32(1).text(type).put(16 + payload.size(), 8).bytes(payload).done();
}

Bytes fullBox(const char* type, int version, const Bytes& payload)
{
    return box(type, Writer().u8(version).put(0, 3).bytes(payload).done());
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The TIFF block a test expects back, and the Exif item that carries it.
const Bytes tiff = Writer().text("MM").u16(42).u32(8).text("2021:07:04 18:30:05").u8(0).done();
const Bytes exifItem = Writer().u32(6).text("Exif").u16(0).bytes(tiff).done();
const Bytes otherTiff = Writer().text("II").u8(42).u8(0).u32(8).text("2019:01:01 00:00:00").u8(0).done();
const Bytes otherExifItem = Writer().u32(0).bytes(otherTiff).done();

// A file held in memory, read the way a photo on disk is: every request is counted,
// and one that reaches outside the file is a fault of the reader.
struct MemoryFile {
    Bytes data;
    size_t requested = 0;
    bool outside = false;

    IsoMediaExif::Found exif()
    {
        return IsoMediaExif::primaryExif(
            int64_t(data.size()), [this](int64_t at, size_t n) -> const uint8_t* {
                if (at < 0 || uint64_t(at) > data.size() || n > data.size() - size_t(at)) {
                    outside = true;
                    return nullptr;
                }
                requested += n;
                return data.data() + at;
            });
    }
};

struct Item {
    uint32_t id;
    const char* type;
};

// How a test lays out its HEIF: the "iloc" version and field sizes, where the Exif
// item lies and in how many pieces.
struct Layout {
    const char* name;
    int ilocVersion = 0;
    int offsetSize = 4;
    int lengthSize = 4;
    int baseOffsetSize = 0;
    int indexSize = 0;
    bool inIdat = false; // construction method 1
    int pieces = 1;
    bool largeMdat = false; // a 64-bit size on the box that holds the data
    bool metaToEnd = false; // "meta" last, with size 0
    uint32_t exifId = 2;
};

Bytes ftyp(const char* major)
{
    return box("ftyp", Writer().text(major).u32(0).text("mif1").text(major).done());
}

// ftyp, then the image data with the Exif item in it (unless it lies in "idat"),
// then "meta": item 1 the primary image, the Exif item describing it.
Bytes heif(const Layout& l, size_t imageBytes = 64)
{
    const Bytes head = ftyp("heic");
    const size_t dataStart = head.size() + (l.largeMdat ? 16 : 8);
    // The Exif item in pieces laid out in reverse order with a gap before each, so
    // that only extents followed in their order give the item back.
    const size_t pieceSize = (exifItem.size() + size_t(l.pieces) - 1) / size_t(l.pieces);
    std::vector<std::pair<uint64_t, uint64_t>> extents; // offset within the data, length
    Bytes data(imageBytes, 0xEE);
    Bytes pieces;
    for (int p = l.pieces - 1; p >= 0; --p) {
        const size_t from = size_t(p) * pieceSize;
        const size_t length = std::min(pieceSize, exifItem.size() - from);
        pieces.insert(pieces.end(), 3, 0xAB);
        extents.insert(extents.begin(), {pieces.size(), length});
        pieces.insert(pieces.end(), exifItem.begin() + std::ptrdiff_t(from),
                      exifItem.begin() + std::ptrdiff_t(from + length));
    }
    const uint64_t imageOffset = l.inIdat ? dataStart : dataStart + pieces.size();
    if (!l.inIdat)
        data = pieces + data;
    // Offsets are file offsets, or idat offsets; with a base offset, relative to it.
    const uint64_t base = l.baseOffsetSize ? (l.inIdat ? 0 : dataStart) : 0;
    const uint64_t absolute = l.inIdat ? 0 : dataStart;

    const size_t idSize = l.ilocVersion < 2 ? 2 : 4;
    Writer iloc;
    iloc.u8(uint64_t(l.offsetSize << 4 | l.lengthSize)).u8(uint64_t(l.baseOffsetSize << 4 | l.indexSize));
    iloc.put(2, int(idSize));
    // The image first, in two extents, so that the Exif item's entry is found past it.
    iloc.put(1, int(idSize));
    if (l.ilocVersion >= 1)
        iloc.u16(0);
    iloc.u16(0).put(base ? dataStart : 0, l.baseOffsetSize).u16(2);
    for (int e = 0; e < 2; ++e)
        iloc.put(0, l.indexSize)
            .put(imageOffset + uint64_t(e) * 32 - (base ? dataStart : 0), l.offsetSize)
            .put(32, l.lengthSize);
    iloc.put(l.exifId, int(idSize));
    if (l.ilocVersion >= 1)
        iloc.u16(l.inIdat ? 1 : 0);
    iloc.u16(0).put(base, l.baseOffsetSize).u16(uint64_t(extents.size()));
    for (const auto& [offset, length] : extents)
        iloc.put(0, l.indexSize).put(absolute + offset - base, l.offsetSize).put(length, l.lengthSize);

    const int infeVersion = l.exifId > 0xFFFF ? 3 : 2;
    const int idWidth = infeVersion == 3 ? 4 : 2;
    const Bytes iinf = fullBox(
        "iinf", 0,
        Writer()
            .u16(2)
            .bytes(fullBox("infe", infeVersion, Writer().put(1, idWidth).u16(0).text("hvc1").u8(0).done()))
            .bytes(fullBox("infe", infeVersion,
                           Writer().put(l.exifId, idWidth).u16(0).text("Exif").u8(0).done()))
            .done());
    const int refVersion = l.exifId > 0xFFFF ? 1 : 0;
    const Bytes iref = fullBox(
        "iref", refVersion,
        box("cdsc", Writer().put(l.exifId, refVersion ? 4 : 2).u16(1).put(1, refVersion ? 4 : 2).done()));
    Bytes tables = fullBox("hdlr", 0, Writer().u32(0).text("pict").zeros(13).done()) +
                   fullBox("pitm", 0, Writer().u16(1).done()) + iinf + iref +
                   fullBox("iloc", l.ilocVersion, iloc.done());
    if (l.inIdat)
        tables = tables + box("idat", pieces);
    Bytes meta = fullBox("meta", 0, tables);
    if (l.metaToEnd)
        std::memset(meta.data(), 0, 4);
    return head + (l.largeMdat ? largeBox("mdat", data) : box("mdat", data)) + meta;
}

} // namespace

TEST(IsoMediaExif, FindsTheExifItemHoweverTheTablesLayItOut)
{
    const Layout layouts[] = {
        {.name = "iloc v0, 4-byte fields"},
        {.name = "iloc v1, 8-byte fields, base offset",
         .ilocVersion = 1,
         .offsetSize = 8,
         .lengthSize = 8,
         .baseOffsetSize = 8},
        {.name = "iloc v1 with extent indexes", .ilocVersion = 1, .baseOffsetSize = 4, .indexSize = 4},
        {.name = "iloc v2, 32-bit item ids", .ilocVersion = 2, .exifId = 70000},
        {.name = "in idat", .ilocVersion = 1, .inIdat = true},
        {.name = "in idat, three extents, base offset",
         .ilocVersion = 1,
         .baseOffsetSize = 4,
         .inIdat = true,
         .pieces = 3},
        {.name = "two extents", .ilocVersion = 1, .pieces = 2},
        {.name = "two extents, base offset", .baseOffsetSize = 4, .pieces = 2},
        {.name = "64-bit box size", .largeMdat = true},
        {.name = "meta to the end of the file", .metaToEnd = true},
    };
    for (const Layout& layout : layouts) {
        // Half a megabyte of image data that must never be read.
        MemoryFile file{heif(layout, 512 * 1024)};
        const IsoMediaExif::Found found = file.exif();
        ASSERT_EQ(found.blocks.size(), 1u) << layout.name;
        EXPECT_EQ(found.blocks[0], tiff) << layout.name;
        EXPECT_TRUE(found.complete) << layout.name;
        EXPECT_FALSE(file.outside) << layout.name;
        EXPECT_LT(file.requested, 2048u) << layout.name;
    }
}

// Which Exif belongs to the primary image when a file holds several, and when the
// file is known to hold no other.
TEST(IsoMediaExif, TakesTheExifOfThePrimaryImage)
{
    // Items 1 and 3 are images, 1 the primary; 2 and 4 Exif items (or XMP), in idat.
    struct Case {
        const char* name;
        std::vector<std::pair<uint16_t, uint16_t>> describes; // cdsc from -> to
        std::vector<Bytes> expected;
        bool complete;
        const char* type2 = "Exif";
        const char* type4 = "Exif";
        int version4 = 2;
        int entries = 4; // as the entry count of "iinf" says
    };
    const Case cases[] = {
        {"the primary's, though listed second", {{2, 3}, {4, 1}}, {otherTiff}, false},
        {"none tied to an image: the first", {}, {tiff}, false},
        {"the one tied to no image, not the other image's", {{2, 3}}, {otherTiff}, false},
        {"only the other image's: none", {{2, 3}, {4, 3}}, {}, false},
        {"both the primary's", {{2, 1}, {4, 1}}, {tiff, otherTiff}, true},
        {"the only Exif", {{2, 1}, {4, 1}}, {tiff}, true, "Exif", "mime"},
        {"no Exif at all", {{2, 1}, {4, 1}}, {}, true, "mime", "mime"},
        {"an entry of unknown type", {{2, 1}}, {tiff}, false, "Exif", "", 1},
        {"an entry unaccounted for", {{2, 1}}, {tiff}, false, "Exif", "mime", 2, 5},
    };
    for (const Case& c : cases) {
        const Bytes idat = exifItem + otherExifItem;
        Writer iloc;
        iloc.u8(0x44).u8(0).u16(2);
        iloc.u16(2).u16(1).u16(0).u16(1).u32(0).u32(exifItem.size());
        iloc.u16(4).u16(1).u16(0).u16(1).u32(exifItem.size()).u32(otherExifItem.size());
        Writer iinf;
        iinf.u16(uint64_t(c.entries));
        for (const Item& item : {Item{1, "hvc1"}, Item{2, c.type2}, Item{3, "hvc1"}})
            iinf.bytes(fullBox("infe", 2, Writer().u16(item.id).u16(0).text(item.type).u8(0).done()));
        iinf.bytes(fullBox("infe", c.version4, Writer().u16(4).u16(0).text(c.type4).u8(0).u8(0).done()));
        Writer refs;
        for (const auto& [from, to] : c.describes)
            refs.bytes(box("cdsc", Writer().u16(from).u16(1).u16(to).done()));
        const Bytes meta = fullBox("meta", 0,
                                   fullBox("pitm", 0, Writer().u16(1).done()) +
                                       fullBox("iinf", 0, iinf.done()) + fullBox("iref", 0, refs.done()) +
                                       fullBox("iloc", 1, iloc.done()) + box("idat", idat));
        MemoryFile file{ftyp("heic") + meta};
        const IsoMediaExif::Found found = file.exif();
        EXPECT_EQ(found.blocks, c.expected) << c.name;
        EXPECT_EQ(found.complete, c.complete) << c.name;
        EXPECT_FALSE(file.outside) << c.name;
    }
}

TEST(IsoMediaExif, DamagedOrCutFilesYieldNothingAndNoReadLeavesTheFile)
{
    const Bytes whole = heif({.name = "", .ilocVersion = 1, .baseOffsetSize = 4, .pieces = 2});
    // The boxes up to "meta" are ftyp (24 bytes) and the data; "meta" ends the file.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        MemoryFile file{Bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut))};
        const IsoMediaExif::Found found = file.exif();
        EXPECT_TRUE(found.blocks.empty() && !found.complete) << "cut at " << cut;
        EXPECT_FALSE(file.outside) << "cut at " << cut;
    }

    const auto patched = [&](const char* what, std::ptrdiff_t skip, const Bytes& bytes) {
        Bytes file = whole;
        const auto at = std::search(file.begin(), file.end(), what, what + std::strlen(what));
        EXPECT_NE(at, file.end()) << what;
        std::copy(bytes.begin(), bytes.end(), at + skip);
        return file;
    };
    // Offsets from the type of "iloc": version and flags, field sizes, item count, then
    // the image's entry (id, method, data reference, base offset, two extents).
    const std::ptrdiff_t itemCount = 4 + 4 + 2;
    const std::ptrdiff_t exifEntry = itemCount + 2 + 2 + 2 + 2 + 4 + 2 + 2 * (4 + 4);
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"data box larger than the file", patched("mdat", -4, Writer().u32(0x7FFFFFF0).done())},
        {"64-bit size larger than the file",
         patched("mdat", -4, Writer().u32(1).text("mdat").u32(0x7FFFFFFF).u32(0).done())},
        {"box smaller than its header", patched("mdat", -4, Writer().u32(7).done())},
        {"table larger than meta", patched("iinf", -4, Writer().u32(0x10000).done())},
        {"infe larger than iinf", patched("infe", -4, Writer().u32(0x1000).done())},
        {"huge extent count", patched("iloc", exifEntry + 10, Writer().u16(0xFFFF).done())},
        {"item offset past the end", patched("iloc", exifEntry + 12, Writer().u32(0x7FFFFFFF).done())},
        {"base offset past the end", patched("iloc", exifEntry + 6, Writer().u32(0xFFFFFFFF).done())},
        {"extent longer than the file", patched("iloc", exifEntry + 16, Writer().u32(0x10000).done())},
        {"offset field size 3", patched("iloc", 4 + 4, Writer().u8(0x34).done())},
        {"another file's data", patched("iloc", exifEntry + 4, Writer().u16(1).done())},
        {"construction from other items", patched("iloc", exifEntry + 2, Writer().u16(2).done())},
        {"TIFF offset past the item", patched("Exif\0\0", -4, Writer().u32(0x7FFFFFF0).done())},
    };
    for (const Case& c : cases) {
        MemoryFile file{c.file};
        const IsoMediaExif::Found found = file.exif();
        EXPECT_TRUE(found.blocks.empty() && !found.complete) << c.name;
        EXPECT_FALSE(file.outside) << c.name;
    }
}

TEST(IsoMediaExif, ReadsCanonMetadataBoxesOfACr3)
{
    const Bytes canon{0x85, 0xc0, 0xb6, 0x87, 0x82, 0x0f, 0x11, 0xe0,
                      0x81, 0x11, 0xf4, 0xce, 0x46, 0x2b, 0x6a, 0x48};
    const Bytes other(16, 0x11);
    const auto cr3 = [&](const Bytes& uuid) {
        const Bytes moov = box("moov", box("mvhd", Bytes(100, 0)) + box("uuid", other + box("CMT1", tiff)) +
                                           box("uuid", uuid + box("CNCV", Bytes(30, 1)) +
                                                           box("CMT1", otherTiff) + box("CMT2", tiff)));
        return ftyp("crx ") + moov + largeBox("mdat", Bytes(256 * 1024, 0xEE));
    };
    MemoryFile file{cr3(canon)};
    const IsoMediaExif::Found found = file.exif();
    EXPECT_EQ(found.blocks, (std::vector<Bytes>{tiff, otherTiff}));
    EXPECT_TRUE(found.complete);
    EXPECT_FALSE(file.outside);
    EXPECT_LT(file.requested, 1024u);

    MemoryFile notCanon{cr3(other)};
    const IsoMediaExif::Found none = notCanon.exif();
    EXPECT_TRUE(none.blocks.empty() && !none.complete);
}

TEST(IsoMediaExif, FindsTheExifOfARealHeic)
{
    QFile heic(TestSupport::fixturesDir() + QStringLiteral("/dates/exif-date.heic"));
    ASSERT_TRUE(heic.open(QIODevice::ReadOnly));
    const QByteArray bytes = heic.readAll();
    MemoryFile file{Bytes(bytes.begin(), bytes.end())};
    const std::vector<Bytes> blocks = file.exif().blocks;
    ASSERT_EQ(blocks.size(), 1u);
    const std::string text(blocks[0].begin(), blocks[0].end());
    EXPECT_EQ(text.substr(0, 4), std::string("MM\0*", 4));
    EXPECT_NE(text.find("2021:07:04 18:30:05"), std::string::npos);
}
