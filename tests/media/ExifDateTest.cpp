// SPDX-License-Identifier: GPL-3.0-or-later
#include "media/ExifTiff.h"
#include "media/ImageMetadata.h"
#include "media/ImageSignature.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

#include <random>

using namespace Qt::StringLiterals;

namespace
{

// What Exiv2 reads from a TIFF structure in memory, the way the program asked it
// before it had a reader of its own: the Exif sub-IFD's DateTimeOriginal, else the
// first IFD's, as ASCII text up to its first NUL; for only a part of the structure,
// the sub-IFD's alone and only when its text was within reach.
std::optional<QString> exiv2Date(const Exiv2::ExifData& exif, ExifTiff::Scope scope)
{
    const std::vector<Exiv2::ExifKey> keys{Exiv2::ExifKey("Exif.Photo.DateTimeOriginal"),
                                           Exiv2::ExifKey("Exif.Image.DateTimeOriginal")};
    for (size_t k = 0; k < (scope == ExifTiff::Scope::part ? 1 : keys.size()); ++k) {
        auto it = exif.findKey(keys[k]);
        if (it == exif.end() || it->typeId() != Exiv2::asciiString)
            continue;
        std::string text = it->toString();
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
        if (scope == ExifTiff::Scope::part && text.empty())
            return std::nullopt;
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    return std::nullopt;
}

std::optional<QString> exiv2BlockDate(const QByteArray& block, ExifTiff::Scope scope)
{
    try {
        Exiv2::ExifData exif;
        const auto* data = reinterpret_cast<const Exiv2::byte*>(block.constData());
        const Exiv2::ByteOrder order = Exiv2::ExifParser::decode(exif, data, uint32_t(block.size()));
        if (block.size() > 0 && order == Exiv2::invalidByteOrder)
            return std::nullopt;
        return exiv2Date(exif, scope);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<QString> ourBlockDate(const QByteArray& block, ExifTiff::Scope scope)
{
    return ExifTiff::dateTimeOriginal(reinterpret_cast<const uint8_t*>(block.constData()),
                                      size_t(block.size()), scope);
}

std::string shown(const std::optional<QString>& date)
{
    return date ? '"' + date->toStdString() + '"' : std::string("nothing");
}

// A TIFF structure laid out by hand: a header, then directories and values at
// chosen offsets.
struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;
};

class Tiff
{
public:
    explicit Tiff(bool little = true, const char* magic = nullptr) : m_little(little)
    {
        m_bytes.append(little ? "II" : "MM");
        m_bytes.resize(8);
        if (magic)
            std::memcpy(m_bytes.data(), magic, 4);
        else
            put16(2, 42);
        put32(4, 8);
    }
    Tiff& put16(qsizetype at, uint16_t v)
    {
        grow(at + 2);
        m_little ? qToLittleEndian(v, m_bytes.data() + at) : qToBigEndian(v, m_bytes.data() + at);
        return *this;
    }
    Tiff& put32(qsizetype at, uint32_t v)
    {
        grow(at + 4);
        m_little ? qToLittleEndian(v, m_bytes.data() + at) : qToBigEndian(v, m_bytes.data() + at);
        return *this;
    }
    Tiff& text(qsizetype at, const QByteArray& bytes)
    {
        grow(at + bytes.size());
        std::memcpy(m_bytes.data() + at, bytes.constData(), size_t(bytes.size()));
        return *this;
    }
    Tiff& ifd(qsizetype at, const std::vector<Entry>& entries, uint32_t next = 0)
    {
        put16(at, uint16_t(entries.size()));
        qsizetype p = at + 2;
        for (const Entry& e : entries) {
            put16(p, e.tag).put16(p + 2, e.type).put32(p + 4, e.count);
            if (e.type == 2 && e.count <= 4) // an inline text, as its bytes
                text(p + 8, QByteArray::fromRawData(reinterpret_cast<const char*>(&e.value), 4));
            else
                put32(p + 8, e.value);
            p += 12;
        }
        put32(p, next);
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    void grow(qsizetype size)
    {
        if (m_bytes.size() < size)
            m_bytes.append(QByteArray(size - m_bytes.size(), '\0'));
    }
    bool m_little;
    QByteArray m_bytes;
};

const QByteArray date("2021:07:04 18:30:05", 20);
const QByteArray otherDate("1999:12:31 23:59:58", 20);
const Entry make{0x010f, 2, 6, 400};
const Entry exposure{0x829a, 5, 1, 420};

// The usual layout: the first IFD at 8 with the Exif pointer, the Exif IFD at 100,
// the date at 300.
Tiff usual(bool little = true, const char* magic = nullptr)
{
    Tiff tiff(little, magic);
    tiff.ifd(8, {make, {0x8769, 4, 1, 100}}).ifd(100, {exposure, {0x9003, 2, 20, 300}}).text(300, date);
    tiff.text(400, "Canon\0").put32(420, 1).put32(424, 100);
    return tiff;
}

struct BlockCase {
    std::string name;
    QByteArray block;
};

// A Kodak-like structure: the date in the first IFD, no Exif IFD.
Tiff firstIfdDated()
{
    Tiff tiff;
    tiff.ifd(8, {make, {0x9003, 2, 20, 300}}).text(300, date).text(400, "Kodak\0");
    return tiff;
}

std::vector<BlockCase> craftedBlocks()
{
    Tiff ifd0Only = firstIfdDated();
    Tiff both = usual();
    both.ifd(8, {make, {0x8769, 4, 1, 100}, {0x9003, 2, 20, 340}}).text(340, otherDate);
    Tiff wrongType = both;
    wrongType.ifd(100, {exposure, {0x9003, 3, 1, 7}});
    Tiff longCount = usual();
    longCount.ifd(100, {exposure, {0x9003, 2, 2000, 300}});
    Tiff farOffset = usual();
    farOffset.ifd(100, {exposure, {0x9003, 2, 20, 90000}});
    Tiff zeroOffset = usual();
    zeroOffset.ifd(100, {exposure, {0x9003, 2, 20, 0}});
    Tiff loopToFirst = both;
    loopToFirst.ifd(8, {make, {0x8769, 4, 1, 8}, {0x9003, 2, 20, 340}});
    Tiff chainLoop = usual();
    chainLoop.ifd(8, {make, {0x8769, 4, 1, 100}}, 8);
    Tiff exifLoop = usual();
    exifLoop.ifd(100, {exposure, {0x8769, 4, 1, 100}, {0x9003, 2, 20, 300}}, 100);
    Tiff inlineText = usual();
    inlineText.ifd(100, {exposure, {0x9003, 2, 4, qFromLittleEndian<uint32_t>("abc")}});
    Tiff emptyText = usual();
    emptyText.ifd(100, {exposure, {0x9003, 2, 0, 0}});
    Tiff innerNul = usual();
    innerNul.text(300, QByteArray("2021:07:04\0 18:30:05", 20));
    Tiff noNul = usual();
    noNul.ifd(100, {exposure, {0x9003, 2, 19, 300}});
    Tiff hugeIfd = usual();
    hugeIfd.put16(100, 300);
    Tiff hugeFirstIfd = usual();
    hugeFirstIfd.put16(8, 257);
    Tiff headerPastEnd = usual();
    headerPastEnd.put32(4, 5000);
    Tiff hugeCount = both;
    hugeCount.ifd(100, {exposure, {0x9003, 2, 0x10000000, 300}});
    Tiff secondExif = usual();
    secondExif.ifd(8, {make, {0x8769, 4, 1, 200}, {0x8769, 4, 1, 100}}).ifd(200, {exposure});
    Tiff shortPointer = usual();
    shortPointer.ifd(8, {make, {0x8769, 3, 1, 100}});
    Tiff ifdTypedPointer = usual();
    ifdTypedPointer.ifd(8, {make, {0x8769, 13, 1, 100}});
    Tiff pointerList = usual();
    pointerList.ifd(8, {make, {0x8769, 4, 2, 440}}).put32(440, 100).put32(444, 200);
    Tiff pointerListPastEnd = usual();
    pointerListPastEnd.ifd(8, {make, {0x8769, 4, 2, 70000}});
    Tiff pointerPastEnd = usual();
    pointerPastEnd.ifd(8, {make, {0x8769, 4, 1, 70000}});
    Tiff subIfdShared = usual();
    subIfdShared.ifd(8, {make, {0x014a, 4, 1, 100}, {0x8769, 4, 1, 100}});
    Tiff duplicateDate = usual();
    duplicateDate.ifd(100, {exposure, {0x9003, 2, 20, 340}, {0x9003, 2, 20, 300}}).text(340, otherDate);
    Tiff latin1 = usual();
    latin1.text(300, QByteArray("2021:07:04 18:30:\xE9\xFF", 20));

    return {
        {"little-endian", usual().bytes()},
        {"big-endian", usual(false).bytes()},
        {"date in the first IFD only", ifd0Only.bytes()},
        {"Exif IFD's date wins", both.bytes()},
        {"wrong type in the Exif IFD", wrongType.bytes()},
        {"count past the end", longCount.bytes()},
        {"offset past the end", farOffset.bytes()},
        {"offset zero", zeroOffset.bytes()},
        {"Exif pointer to the first IFD", loopToFirst.bytes()},
        {"first IFD's next pointer to itself", chainLoop.bytes()},
        {"Exif IFD pointing to itself", exifLoop.bytes()},
        {"text inside the entry", inlineText.bytes()},
        {"empty text", emptyText.bytes()},
        {"NUL inside the text", innerNul.bytes()},
        {"no NUL at the end", noNul.bytes()},
        {"Exif IFD of 300 entries", hugeIfd.bytes()},
        {"first IFD of 257 entries", hugeFirstIfd.bytes()},
        {"first IFD past the end", headerPastEnd.bytes()},
        {"count too large to be read", hugeCount.bytes()},
        {"second Exif pointer", secondExif.bytes()},
        {"Exif pointer of type SHORT", shortPointer.bytes()},
        {"Exif pointer of type IFD", ifdTypedPointer.bytes()},
        {"Exif pointers stored at an offset", pointerList.bytes()},
        {"Exif pointer past the end", pointerPastEnd.bytes()},
        {"Exif pointers stored past the end", pointerListPastEnd.bytes()},
        {"sub-IFD and Exif IFD at one offset", subIfdShared.bytes()},
        {"two dates in the Exif IFD", duplicateDate.bytes()},
        {"bytes above ASCII", latin1.bytes()},
        {"bad magic", Tiff(true, "II+\0").bytes() + usual().bytes().mid(8)},
        {"no header", QByteArray("Exif\0\0", 6) + usual().bytes()},
        {"empty", QByteArray()},
    };
}

// The Exif blocks of the committed JPEG fixtures and of the shared photos, when
// NOMIRA_PHOTO_CORPUS names their folder, and the whole of every raw there whose
// structure starts at byte 0.
std::vector<BlockCase> realBlocks()
{
    QStringList paths;
    for (const char* name : {"exif-date.jpg", "dashed-date.jpg", "truncated.jpg"})
        paths << TestSupport::fixturesDir() + u"/dates/"_s + QLatin1String(name);
    const QString corpus = qEnvironmentVariable("NOMIRA_PHOTO_CORPUS");
    if (!corpus.isEmpty())
        for (const QString& name : QDir(corpus).entryList(QDir::Files))
            paths << corpus + u'/' + name;
    std::vector<BlockCase> blocks;
    for (const QString& path : paths) {
        const QByteArray bytes = TestSupport::readFile(path);
        const std::string name = QFileInfo(path).fileName().toStdString();
        if (bytes.startsWith("\xFF\xD8")) {
            const qsizetype exif = bytes.indexOf(QByteArray("Exif\0\0", 6));
            if (exif < 4)
                continue;
            const qsizetype length = (uchar(bytes[exif - 2]) << 8 | uchar(bytes[exif - 1])) - 8;
            blocks.push_back({name, bytes.mid(exif + 6, length)});
        } else if (bytes.startsWith("II*\0") || bytes.startsWith("MM\0*")) {
            blocks.push_back({name, bytes});
        }
    }
    return blocks;
}

class ExifDate : public testing::Test
{
protected:
    static void SetUpTestSuite() { initializeImageMetadata(); }
};

// Our reader gives Exiv2's answer for every block, whole and cut anywhere, as a
// whole and as the first part of a longer one.
TEST_F(ExifDate, ReaderAgreesWithExiv2OnEveryBlockAndEveryCut)
{
    std::vector<BlockCase> blocks = craftedBlocks();
    const std::vector<BlockCase> real = realBlocks();
    blocks.insert(blocks.end(), real.begin(), real.end());
    int dated = 0;
    for (const BlockCase& c : blocks) {
        const qsizetype size = c.block.size();
        // Every byte of a small block; a few hundred cuts of a whole raw.
        const qsizetype step = std::max<qsizetype>(1, size / (size > 65536 ? 20 : 500));
        for (qsizetype cut = size; cut >= 0; cut -= (cut == size ? 1 : step)) {
            const QByteArray part = c.block.left(cut);
            for (ExifTiff::Scope scope : {ExifTiff::Scope::whole, ExifTiff::Scope::part}) {
                const std::optional<QString> theirs = exiv2BlockDate(part, scope);
                const std::optional<QString> ours = ourBlockDate(part, scope);
                ASSERT_EQ(ours, theirs) << c.name << " cut at " << cut << " of " << size
                                        << (scope == ExifTiff::Scope::part ? " as a part" : "") << ": ours "
                                        << shown(ours) << ", Exiv2's " << shown(theirs);
            }
        }
        dated += ourBlockDate(c.block, ExifTiff::Scope::whole).value_or(QString()).size() == 19;
    }
    EXPECT_GE(dated, 8);
}

TEST_F(ExifDate, ReaderAgreesWithExiv2OnDamagedBlocks)
{
    std::vector<BlockCase> blocks;
    for (BlockCase& c : realBlocks())
        if (c.block.size() <= 65536) // the Exif blocks of JPEGs
            blocks.push_back(std::move(c));
    blocks.push_back({"usual", usual().bytes()});
    blocks.push_back({"both", usual(false).bytes()});
    std::mt19937 random(17);
    for (const BlockCase& c : blocks) {
        for (int round = 0; round < 300; ++round) {
            QByteArray damaged = c.block;
            const qsizetype reach = std::min<qsizetype>(damaged.size(), round % 2 ? 512 : damaged.size());
            for (int flips = 1 + round % 4; flips > 0 && reach > 0; --flips)
                damaged[random() % reach] = char(random());
            const std::optional<QString> theirs = exiv2BlockDate(damaged, ExifTiff::Scope::whole);
            ASSERT_EQ(ourBlockDate(damaged, ExifTiff::Scope::whole), theirs) << c.name << " round " << round;
        }
    }
}

class Bytes final : public ExifTiff::Source
{
public:
    explicit Bytes(const QByteArray& bytes) : m_bytes(bytes) {}
    uint64_t size() const override { return uint64_t(m_bytes.size()); }
    const uint8_t* bytes(uint64_t offset, size_t length) override
    {
        ++reads;
        if (offset > size() || length > size() - offset)
            return nullptr;
        return reinterpret_cast<const uint8_t*>(m_bytes.constData()) + offset;
    }
    int reads = 0;

private:
    QByteArray m_bytes;
};

std::optional<QString> exiv2FileDate(const QByteArray& bytes)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(
            reinterpret_cast<const Exiv2::byte*>(bytes.constData()), long(bytes.size()));
        image->readMetadata();
        return exiv2Date(image->exifData(), ExifTiff::Scope::whole);
    } catch (...) {
        return std::nullopt;
    }
}

// Olympus and Panasonic raws put their own magic in the header; Panasonic's first IFD
// is a directory of its own, whose date tag is not the Exif one.
TEST_F(ExifDate, RawHeaderForms)
{
    Tiff rw2Ifd0;
    rw2Ifd0.put16(2, 0x55).ifd(8, {make, {0x9003, 2, 20, 300}}).text(300, date);
    struct Case {
        const char* name;
        QByteArray bytes;
        std::optional<ExifTiff::Header> header;
        std::optional<QString> expected;
    };
    const QString taken = u"2021:07:04 18:30:05"_s;
    const Case cases[] = {
        {"ORF IIRO", usual(true, "IIRO").bytes(), ExifTiff::Header::orf, taken},
        {"ORF MMOR", usual(false, "MMOR").bytes(), ExifTiff::Header::orf, taken},
        {"ORF IIRS", usual(true, "IIRS").bytes(), ExifTiff::Header::orf, taken},
        {"RW2", usual(true, "IIU\0").bytes(), ExifTiff::Header::rw2, taken},
        {"RW2 with the date in its own IFD", rw2Ifd0.bytes(), ExifTiff::Header::rw2, std::nullopt},
        {"TIFF", usual().bytes(), ExifTiff::Header::tiff, taken},
        {"big-endian RW2 magic", usual(false, "MM\0U").bytes(), std::nullopt, std::nullopt},
        {"BigTIFF", usual(true, "II+\0").bytes(), std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto* head = reinterpret_cast<const uint8_t*>(c.bytes.constData());
        const std::optional<ExifTiff::Header> header = ExifTiff::headerOf(head, size_t(c.bytes.size()));
        EXPECT_EQ(header, c.header) << c.name;
        if (!header)
            continue;
        Bytes source(c.bytes);
        const std::optional<QString> ours =
            ExifTiff::dateTimeOriginal(source, *header, ExifTiff::Scope::whole);
        EXPECT_EQ(ours, c.expected) << c.name;
        EXPECT_EQ(ours, exiv2FileDate(c.bytes)) << c.name;
        EXPECT_LE(source.reads, 6) << c.name;
    }
}

QByteArray fixtureBytes(const char* name)
{
    return TestSupport::readFile(TestSupport::fixturesDir() + u"/dates/"_s + QLatin1String(name));
}

QByteArray padded(const QByteArray& head, qsizetype size = 300)
{
    return head + QByteArray(std::max<qsizetype>(0, size - head.size()), '\0');
}

// The Exif-reading types of Exiv2 0.27 by its own type numbers: JPEG, EXV, CR2, CRW,
// MRW, TIFF, ORF, PNG, PGF, RAF, XMP, PSD, JP2, RW2, BMFF, WebP.
bool exiv2ReadsExif(int type)
{
    static const std::vector<int> reading{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 15, 16, 17, 19, 23};
    return std::find(reading.begin(), reading.end(), type) != reading.end();
}

int exiv2Type(QByteArray head)
{
    head = padded(head, 4096);
    try {
        return Exiv2::ImageFactory::getType(reinterpret_cast<const Exiv2::byte*>(head.constData()),
                                            long(head.size()));
    } catch (...) {
        return 0;
    }
}

// Every type Exiv2 reads Exif from still reaches a reader; text, documents, archives
// and the pictures without Exif do not.
TEST_F(ExifDate, SignatureTableKeepsEveryExifTypeAndNothingElse)
{
    struct Case {
        const char* name;
        QByteArray head;
        ExifCarrier carrier;
    };
    const Case cases[] = {
        {"JPEG", fixtureBytes("exif-date.jpg"), ExifCarrier::jpeg},
        {"TIFF", usual().bytes(), ExifCarrier::tiffRaw},
        {"TIFF big-endian", usual(false).bytes(), ExifCarrier::tiffRaw},
        {"CR2", padded(QByteArray("II*\0\x10\0\0\0CR\2\0", 12)), ExifCarrier::tiffRaw},
        {"ORF", usual(true, "IIRO").bytes(), ExifCarrier::tiffRaw},
        {"RW2", padded(QByteArray("IIU\0\x18\0\0\0", 8)), ExifCarrier::tiffRaw},
        {"PNG", fixtureBytes("exif-date.png"), ExifCarrier::otherImage},
        {"WebP", fixtureBytes("exif-date.webp"), ExifCarrier::otherImage},
        {"HEIC", fixtureBytes("exif-date.heic"), ExifCarrier::otherImage},
        {"JPEG XL", padded(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)), ExifCarrier::otherImage},
        {"RAF", padded("FUJIFILMCCD-RAW 0201FF383501"), ExifCarrier::otherImage},
        {"CRW", padded(QByteArray("II\x1A\0\0\0HEAPCCDR", 14)), ExifCarrier::otherImage},
        {"MRW", padded(QByteArray("\0MRM\0\0\0\x10", 8)), ExifCarrier::otherImage},
        {"PSD", padded(QByteArray("8BPS\0\1", 6)), ExifCarrier::otherImage},
        {"JPEG 2000", padded(QByteArray("\0\0\0\x0CjP  \r\n\x87\n", 12)), ExifCarrier::otherImage},
        {"PGF", padded("PGF36"), ExifCarrier::otherImage},
        {"EXV",
         padded(QByteArray("\xFF\x01"
                           "Exiv2",
                           7)),
         ExifCarrier::otherImage},
        {"XMP packet", padded("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"),
         ExifCarrier::otherImage},
        {"XMP after a declaration",
         padded("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"),
         ExifCarrier::otherImage},
        {"SVG", padded("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\"/>"),
         ExifCarrier::none},
        {"text", fixtureBytes("notes.txt"), ExifCarrier::none},
        {"PDF", padded("%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"), ExifCarrier::none},
        {"zip", padded(QByteArray("PK\3\4\x14\0\0\0\x08\0", 10)), ExifCarrier::none},
        {"gzip", padded(QByteArray("\x1F\x8B\x08\0", 4)), ExifCarrier::none},
        {"GIF", padded("GIF89a\1\0\1\0"), ExifCarrier::none},
        {"BMP", padded(QByteArray("BM\x3A\0\0\0\0\0\0\0\x36\0\0\0", 14)), ExifCarrier::none},
        {"EPS", padded("%!PS-Adobe-3.0 EPSF-3.0\n"), ExifCarrier::none},
        {"ELF",
         padded(QByteArray("\x7F"
                           "ELF\2\1\1",
                           7)),
         ExifCarrier::none},
        {"MP3", padded("ID3\4\0\0"), ExifCarrier::none},
        {"HTML", padded("<!DOCTYPE html><html><body>Hi</body></html>"), ExifCarrier::none},
        {"two bytes of TIFF", QByteArray("II"), ExifCarrier::none},
        {"one byte", QByteArray("\xFF"), ExifCarrier::none},
    };
    for (const Case& c : cases) {
        const QByteArray head = c.head.left(4096);
        const ExifCarrier carrier =
            exifCarrier(reinterpret_cast<const uint8_t*>(head.constData()), size_t(head.size()));
        EXPECT_EQ(carrier, c.carrier) << c.name;
        const int type = exiv2Type(head);
        EXPECT_EQ(exiv2ReadsExif(type), carrier != ExifCarrier::none) << c.name << ": Exiv2's type " << type;
    }
}

// What reaches Exiv2 is decided by the first bytes, whatever the name: a file that is
// no photo never does, nor do JPEGs and TIFF raws, which have readers of their own; a
// raw is read where its offsets point, not at its pixels.
TEST_F(ExifDate, OnlyImagesOurReadersCannotReadReachExiv2)
{
    // A raw whose directories and date follow 4 MB of pixel data.
    const qsizetype pixels = 4 * 1024 * 1024;
    Tiff raw;
    raw.put32(4, uint32_t(pixels + 8));
    raw.text(8, QByteArray(pixels, '\x55'));
    const auto at = uint32_t(pixels + 8);
    raw.ifd(at, {make, {0x8769, 4, 1, at + 100}})
        .ifd(at + 100, {exposure, {0x9003, 2, 20, at + 300}})
        .text(at + 300, date)
        .text(at + 400, "Nikon\0");

    // A date text beyond the first 64 KB, behind directories within them.
    Tiff farText = usual();
    farText.ifd(100, {exposure, {0x9003, 2, 20, 70000}}).text(70000, date);

    struct Case {
        const char* name;
        QByteArray bytes;
        bool dated;
        bool exiv2;
    };
    const Case cases[] = {
        {"notes.jpg", QByteArray(100000, 'a'), false, false},
        {"report.jpg", "%PDF-1.7\n" + QByteArray(100000, ' '), false, false},
        {"archive.jpg", QByteArray("PK\3\4\x14\0\0\0", 8) + QByteArray(100000, '\0'), false, false},
        {"empty.jpg", QByteArray(), false, false},
        {"photo.txt", fixtureBytes("exif-date.jpg"), true, false},
        {"cut.jpg", fixtureBytes("exif-date.jpg").left(40), false, false},
        {"raw.nef", raw.bytes(), true, false},
        {"kodak.kdc", firstIfdDated().bytes(), true, false},
        {"far.dng", farText.bytes(), true, false},
        {"exif.png", fixtureBytes("exif-date.png"), true, true},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        TestSupport::writeFile(path, c.bytes);
        const uint64_t uses = exiv2Uses();
        const qint64 before = TestSupport::bytesReadByThisThread();
        const CaptureMetadata found = readCaptureMetadata(path);
        const qint64 read = TestSupport::bytesReadByThisThread() - before;
        EXPECT_EQ(found.exifDateTimeOriginal == u"2021:07:04 18:30:05"_s, c.dated) << c.name;
        EXPECT_EQ(exiv2Uses() > uses, c.exiv2) << c.name;
        if (before >= 0 && !c.exiv2) {
            EXPECT_LE(read, 16 * 1024 + 1024) << c.name; // the counter's own read costs a few hundred bytes
        }
    }
}

} // namespace
