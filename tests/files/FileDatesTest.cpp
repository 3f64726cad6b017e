#include "files/FileDates.h"
#include "platform/FileOps.h"
#include "platform/ImageMetadata.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ctime>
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

TEST(FileDates, FallsBackToTheCreationTime)
{
    QTemporaryDir dir;
    for (const char* name : {"dashed-date.jpg", "notes.txt"}) {
        const QString path = copyWithOldModification(dir, QString::fromLatin1(name));
        FileOps::ItemDates dates = FileOps::itemDates(path);
        ASSERT_TRUE(dates.modification);
        const QDateTime got = RenameEngine::date(FileUrl::fromPath(path));
        if (dates.creation) {
            EXPECT_EQ(got, *dates.creation) << name;
        } else {
            EXPECT_EQ(got, *dates.modification) << name << " (no creation time on this file system)";
        }
        EXPECT_NE(got, taken);
    }
}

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
        const FileOps::ItemDates dates = FileOps::itemDates(path);
        EXPECT_TRUE(got == taken || got == dates.creation.value_or(*dates.modification)) << "cut at " << cut;
    }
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
    const QStringList names = {u"exif-date.jpg"_s, u"exif-date.png"_s, u"exif-date.webp"_s,
                               u"exif-date.heic"_s, u"notes.txt"_s};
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
        const FileOps::ItemDates dates = FileOps::itemDates(path);
        const QDateTime fileDate = dates.creation.value_or(dates.modification.value_or(QDateTime()));
        if (exifDate.isValid() && !fallsBack.contains(name)) {
            EXPECT_EQ(got, exifDate) << name.toStdString();
            ++checked;
        } else {
            EXPECT_EQ(got, fileDate) << name.toStdString() << " should fall back to its file dates";
        }
    }
    EXPECT_GT(checked, 30);
}
