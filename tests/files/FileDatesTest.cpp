// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/FileDates.h"
#include "media/ImageMetadata.h"
#include "platform/FileOps.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <ctime>
#include <sys/stat.h>
#include <thread>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace
{

// Exif dates are read as local time: run in a zone far from UTC so that a date read
// as UTC cannot pass.
class LocalZone : public testing::Environment
{
public:
    void SetUp() override
    {
        qputenv("TZ", "Asia/Ho_Chi_Minh");
        tzset();
        initializeImageMetadata();
    }
};
const auto* const zone = testing::AddGlobalTestEnvironment(new LocalZone);

QString fixture(const QString& name)
{
    return TestSupport::fixturesDir() + QStringLiteral("/dates/") + name;
}

const QDateTime taken(QDate(2021, 7, 4), QTime(18, 30, 5));

// A copy of a fixture whose modification time is set far back, so that the creation
// time and the modification time can be told apart.
QString copyWithOldModification(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name);
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(fixture(name), path));
    struct utimbuf times {
        946684800, 946684800
    }; // 2000-01-01
    ::utime(QFile::encodeName(path).constData(), &times);
    return path;
}

} // namespace

TEST(FileDates, ReadsTheCaptureDateOfEveryImageFormat)
{
    QTemporaryDir dir;
    for (const char* name :
         {"exif-date.jpg", "exif-date.png", "exif-date.webp", "exif-date.heic", "truncated.jpg"}) {
        const QString path = copyWithOldModification(dir, QString::fromLatin1(name));
        EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), taken)
            << name << " got "
            << RenameEngine::date(FileUrl::fromPath(path)).toString(Qt::ISODate).toStdString();
    }
}

// The Exif item of this HEIC says it describes an image the file does not hold: the
// boxes alone cannot tie it to the picture, and the readers that ignore the tie still
// find the date there, as they did before the boxes were walked.
TEST(FileDates, AHeicWhoseExifIsTiedToNoImageStillGivesItsDate)
{
    QTemporaryDir dir;
    const QString path = copyWithOldModification(dir, u"exif-date.heic"_s);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype reference = bytes.indexOf("cdsc");
    ASSERT_GT(reference, 0);
    bytes[reference + 9] = 5; // from item 2, one reference, to item 5 (none such)
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), taken);
}

// The date the file system gives: on Linux the older of birth and modification,
// since a copy is born when it is made; elsewhere as the platform keeps it.
QDateTime fileSystemDate(const QString& path)
{
    const FileOps::ItemDates dates = FileOps::itemDates(path);
    if (!dates.creation)
        return dates.modification.value_or(QDateTime());
#ifdef Q_OS_MACOS
    return *dates.creation;
#else
    return dates.modification ? std::min(*dates.creation, *dates.modification) : *dates.creation;
#endif
}

void setModificationTime(const QString& path, time_t seconds)
{
    struct utimbuf times {
        seconds, seconds
    };
    ASSERT_EQ(::utime(QFile::encodeName(path).constData(), &times), 0);
}

TEST(FileDates, FilesWithoutCaptureDateGetTheirFileSystemDate)
{
    QTemporaryDir dir;
    for (const char* name : {"dashed-date.jpg", "notes.txt"}) {
        const QString path = copyWithOldModification(dir, QString::fromLatin1(name));
        ASSERT_TRUE(FileOps::itemDates(path).modification);
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        EXPECT_EQ(got, fileSystemDate(path)) << name;
        EXPECT_NE(got, taken);
    }
}

// A copy made with its times kept (cp -p, rsync -t, an archive) is born now but was
// last written long ago: it is named after the old date, not the copy. A file written
// after it was born keeps its birth time.
TEST(FileDates, ACopyIsNamedAfterItsKeptModificationTimeNotItsBirth)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copied.txt"));
    TestSupport::writeFile(path, "kept times");
    const FileOps::ItemDates born = FileOps::itemDates(path);
    if (!born.creation)
        GTEST_SKIP() << "no birth times on this file system";

    setModificationTime(path, 1577836800); // 2020-01-01
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1577836800, Qt::UTC);
#ifdef Q_OS_MACOS
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), *born.creation);
#else
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), old);
#endif

    setModificationTime(path, 4102444800); // 2100-01-01
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), *FileOps::itemDates(path).creation);
}

// Every dated fixture was recorded at 2024-07-14 03:20:30 UTC. The test zone is UTC+7,
// so a zone-less AVI date read as UTC, or the Apple entry (UTC+2) read without its
// offset, would be hours off.
const QDateTime recorded = QDateTime(QDate(2024, 7, 14), QTime(3, 20, 30), Qt::UTC);

TEST(FileDates, VideosAreNamedAfterTheirRecordingDate)
{
    struct Case {
        const char* name;
        bool dated; // else the file system's date
    };
    const Case cases[] = {
        {"video-creation-time.mp4", true},
        {"video-creation-time.3gp", true},
        {"video-creation-time.mkv", true},
        {"video-apple-creationdate.mov", true}, // the Apple entry wins over the header, a second later
        {"video-recorded-idit.avi", true},      // local time of the camera
        {"video-zero-date.mp4", false},
        {"video-truncated.mp4", false},
        {"video-notes.mp4", false}, // text under a video's name
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = copyWithOldModification(dir, QString::fromLatin1(c.name));
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        EXPECT_EQ(got, c.dated ? recorded : fileSystemDate(path))
            << c.name << " got " << got.toString(Qt::ISODateWithMs).toStdString();
    }
}

// Cut anywhere, a video gives its date, the file's own, or (a movie cut before its
// Apple entry) the movie header's creation time, a second later.
TEST(FileDates, CutVideosNeverFailAndSayNothingFalse)
{
    for (const char* name : {"video-creation-time.mp4", "video-recorded-idit.avi", "video-creation-time.mkv",
                             "video-apple-creationdate.mov"}) {
        QFile source(fixture(QString::fromLatin1(name)));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        QTemporaryDir dir;
        for (qsizetype cut = 0; cut < whole.size(); ++cut) {
            const QString path = dir.filePath(QStringLiteral("cut%1-").arg(cut) + QString::fromLatin1(name));
            TestSupport::writeFile(path, whole.left(cut));
            const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
            EXPECT_TRUE(got == recorded || got == recorded.addSecs(1) || got == fileSystemDate(path))
                << name << " cut at " << cut;
        }
    }
}

#ifdef Q_OS_LINUX
// A camera writes its movie index after the media data: the date comes from the index
// at the end, and the 32 MB of media data in front of it are stepped over, not read.
TEST(FileDates, AVideoWithItsIndexAtTheEndIsReadWithoutItsMediaData)
{
    QFile source(fixture(QStringLiteral("video-creation-time.mp4")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray mp4 = source.readAll();
    const qsizetype moov = mp4.indexOf("moov") - 4;
    const qsizetype mdat = mp4.indexOf("mdat") - 4;
    ASSERT_GT(mdat, 0);
    ASSERT_GT(moov, mdat) << "the fixture should keep its index at the end";
    // Grow the media data box at its end; the offsets into it stay right.
    constexpr qsizetype grow = 32 * 1024 * 1024;
    QByteArray big = mp4.left(moov) + QByteArray(grow, '\0') + mp4.mid(moov);
    const quint32 size = qFromBigEndian<quint32>(big.constData() + mdat) + quint32(grow);
    qToBigEndian(size, big.data() + mdat);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("long.mp4"));
    TestSupport::writeFile(path, big);
    const qint64 before = TestSupport::bytesReadByThisThread();
    if (before < 0)
        GTEST_SKIP() << "no per-thread I/O counters";
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), recorded);
    EXPECT_LT(TestSupport::bytesReadByThisThread() - before, 256 * 1024);
}

// A file that is no photo or video is not read past its first bytes, whatever its
// name; a photo is read for its Exif block, not for its picture, even when the block
// lies behind a large colour profile.
TEST(FileDates, ReadsOnlyWhatCanHoldTheDate)
{
    QFile source(fixture(QStringLiteral("exif-date.jpg")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray jpeg = source.readAll();
    QByteArray profile(60000, '\0');
    qToBigEndian(quint32(profile.size() - 14), profile.data() + 14);
    profile.replace(0, 14, QByteArray("ICC_PROFILE\0\1\1", 14));
    QByteArray segment("\xFF\xE2", 2);
    segment.append(char((profile.size() + 2) >> 8)).append(char((profile.size() + 2) & 0xFF)).append(profile);
    const QByteArray picture(2 * 1024 * 1024, '\x55');
    const QByteArray behindProfile = jpeg.left(2) + segment + jpeg.mid(2) + picture;

    struct Case {
        const char* name;
        QByteArray bytes;
        bool dated;
        qint64 mostBytes;
    };
    const Case cases[] = {
        {"notes.jpg", QByteArray(4 * 1024 * 1024, 'a'), false, 4096},
        {"report.pdf", "%PDF-1.7\n" + QByteArray(4 * 1024 * 1024, ' '), false, 4096},
        {"long.jpg", jpeg + picture, true, 16 * 1024},
        {"profile.jpg", behindProfile, true, 16 * 1024},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        TestSupport::writeFile(path, c.bytes);
        const qint64 before = TestSupport::bytesReadByThisThread();
        if (before < 0)
            GTEST_SKIP() << "no per-thread I/O counters";
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        // Reading the counter itself costs a few hundred bytes.
        EXPECT_LE(TestSupport::bytesReadByThisThread() - before, c.mostBytes + 1024) << c.name;
        EXPECT_EQ(got == taken, c.dated) << c.name;
    }
}
#endif

TEST(FileDates, CutImagesNeverFailAndSayNothingFalse)
{
    QFile source(fixture(QStringLiteral("exif-date.jpg")));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray whole = source.readAll();
    QTemporaryDir dir;
    for (qsizetype cut = 0; cut < whole.size(); cut += 7) {
        const QString path = dir.filePath(QStringLiteral("cut%1.jpg").arg(cut));
        TestSupport::writeFile(path, whole.left(cut));
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        EXPECT_TRUE(got == taken || got == fileSystemDate(path)) << "cut at " << cut;
    }
}

// A named pipe among the files is never opened for reading in a way that waits for a
// writer: the collection would hang on it.
TEST(FileDates, ANamedPipeGetsItsFileDatesWithoutWaiting)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pipe.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_EQ(RenameEngine::date(FileUrl::fromPath(path)), fileSystemDate(path));
}

TEST(FileDates, AMissingPathGetsTheCurrentTime)
{
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime got =
        RenameEngine::date(FileUrl::fromPath(QStringLiteral("/nonexistent/nomira/photo.jpg")));
    EXPECT_GE(got, before);
    EXPECT_LE(got, QDateTime::currentDateTime());
}

TEST(FileDates, ManyThreadsAtOnceGetTheSameAnswers)
{
    const QStringList names = {
        u"exif-date.jpg"_s,           u"exif-date.png"_s,           u"exif-date.webp"_s, u"exif-date.heic"_s,
        u"video-creation-time.mp4"_s, u"video-recorded-idit.avi"_s, u"notes.txt"_s};
    std::vector<QDateTime> expected;
    for (const QString& name : names)
        expected.push_back(RenameEngine::date(FileUrl::fromPath(fixture(name))));
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 40; ++round)
                for (qsizetype i = 0; i < names.size(); ++i)
                    if (RenameEngine::date(FileUrl::fromPath(fixture(names[i]))) != expected[size_t(i)])
                        ++wrong;
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The shared corpus of real camera and phone files, when its folder is given. Every
// file whose Exif DateTimeOriginal (as exiftool reads it) is a valid date gets exactly
// that date, except the files whose date is not the Exif DateTimeOriginal of the
// first image; those get their file dates.
TEST(FileDates, RealPhotosFromCamerasAndPhones)
{
    const QString corpus = qEnvironmentVariable("NOMIRA_PHOTO_CORPUS");
    if (corpus.isEmpty())
        GTEST_SKIP() << "NOMIRA_PHOTO_CORPUS is not set";
    QFile manifest(corpus + QStringLiteral("/MANIFEST.tsv"));
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly | QIODevice::Text));

    // Not the Exif DateTimeOriginal of the first image: the date exiftool shows comes
    // from the maker note, from XMP, or from a PNG text chunk Exiv2 cannot decode.
    const QStringList fallsBack = {
        u"reconyx-trailcam-makernote-date.jpg"_s, // maker note only
        u"photoshop-broken-exif-ifd.jpg"_s,       // Exif sub-IFD unreachable; the date is XMP's
        u"vivo-x90-legacy-raw-profile.png"_s,     // Exif hex without its header in a text chunk
    };
    const QStringList lines = QString::fromUtf8(manifest.readAll()).split(u'\n', Qt::SkipEmptyParts);
    int checked = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList columns = lines[i].split(u'\t');
        ASSERT_GE(columns.size(), 6);
        const QString name = columns[0];
        const QString path = corpus + u'/' + name;
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        const auto exifDate = QDateTime::fromString(columns[5], QStringLiteral("yyyy:MM:dd HH:mm:ss"));
        const QDateTime fileDate = fileSystemDate(path);
        if (exifDate.isValid() && !fallsBack.contains(name)) {
            EXPECT_EQ(got, exifDate) << name.toStdString();
            ++checked;
        } else {
            EXPECT_EQ(got, fileDate) << name.toStdString() << " should fall back to its file dates";
        }
    }
    EXPECT_GT(checked, 30);
}

// The date's source goes with it, so that the preview can tell a screenshot named
// after its file date from a photo named after the moment it was taken.
TEST(FileDates, SayWhereTheDateCameFrom)
{
    const std::pair<const char*, DateSource> cases[] = {
        {"exif-date.jpg", DateSource::exif},
        {"exif-date.heic", DateSource::exif},
        {"video-creation-time.mp4", DateSource::video},
        {"dashed-date.jpg", DateSource::file},
        {"notes.txt", DateSource::file},
        {"video-zero-date.mp4", DateSource::file},
    };
    QTemporaryDir dir;
    for (const auto& [name, source] : cases) {
        const QString path = copyWithOldModification(dir, QString::fromLatin1(name));
        EXPECT_EQ(RenameEngine::datedEntry(FileUrl::fromPath(path)).source, source) << name;
    }
    EXPECT_EQ(RenameEngine::datedEntry(FileUrl::fromPath(dir.filePath(u"missing"_s))).source,
              DateSource::file);
}
