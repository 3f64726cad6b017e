#include "files/Collection.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

class Drop
{
public:
    Drop() { EXPECT_TRUE(m_dir.isValid()); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    FileUrl url(const QString& relative) const { return FileUrl::fromPath(path(relative)); }
    void files(const QStringList& relatives)
    {
        for (const QString& relative : relatives) {
            QDir().mkpath(QFileInfo(path(relative)).absolutePath());
            int fd = ::open(QFile::encodeName(path(relative)).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    void folder(const QString& relative) { QDir().mkpath(path(relative)); }

    std::vector<QString> collectNames(const QStringList& inputs, const QStringList& excluding = {},
                                      qsizetype limit = 20000, bool* truncated = nullptr) const
    {
        std::vector<FileUrl> urls;
        for (const QString& input : inputs)
            urls.push_back(url(input));
        QSet<FileUrl> excluded;
        for (const QString& name : excluding)
            excluded.insert(url(name));
        Collected result = collectFiles(urls, excluded, limit);
        if (truncated)
            *truncated = result.truncated;
        std::vector<QString> names;
        for (const RenameFile& file : result.files) {
            EXPECT_TRUE(file.date.isValid());
            names.push_back(file.url.path().mid(m_dir.path().size() + 1));
        }
        return names;
    }

private:
    QTemporaryDir m_dir;
};

using Names = std::vector<QString>;

} // namespace

TEST(Collection, FoldersGiveTheirOwnFilesInFileManagerOrder)
{
    Drop drop;
    drop.files({u"d/img10.jpg"_s, u"d/Img1.jpg"_s, u"d/img2.jpg"_s, u"d/.hidden.jpg"_s, u"d/sub/inner.jpg"_s,
                u"d/a.png"_s, u"d/a.jpg"_s});
    ::symlink(QFile::encodeName(drop.path(u"d/sub"_s)).constData(),
              QFile::encodeName(drop.path(u"d/link-to-sub"_s)).constData());
    EXPECT_EQ(drop.collectNames({u"d"_s}), (Names{u"d/a.jpg"_s, u"d/a.png"_s, u"d/Img1.jpg"_s,
                                                  u"d/img2.jpg"_s, u"d/img10.jpg"_s, u"d/link-to-sub"_s}))
        << "hidden entries and sub-folders are left out; a link inside is an entry like any other";
}

TEST(Collection, InputsKeepTheirOrderAndItemsGivenDirectlyAreTakenAsTheyAre)
{
    Drop drop;
    drop.files({u"d/b.txt"_s, u"d/a.txt"_s, u"d/.hidden"_s, u"z.txt"_s, u"sub/x.txt"_s});
    ::symlink(QFile::encodeName(drop.path(u"sub"_s)).constData(),
              QFile::encodeName(drop.path(u"link"_s)).constData());
    EXPECT_EQ(
        drop.collectNames({u"z.txt"_s, u"d"_s, u"d/.hidden"_s, u"missing.txt"_s, u"link"_s}),
        (Names{u"z.txt"_s, u"d/a.txt"_s, u"d/b.txt"_s, u"d/.hidden"_s, u"missing.txt"_s, u"link/x.txt"_s}));
}

TEST(Collection, PackagesAreFoldersAndEmptyOrUnreadableFoldersAddNothing)
{
    Drop drop;
    drop.files(
        {u"Tool.app/Contents/Info.plist"_s, u"Notes.bundle/readme.txt"_s, u"Notes.bundle/Resources/x.txt"_s});
    drop.folder(QStringLiteral("empty"));
    EXPECT_EQ(drop.collectNames({u"Tool.app"_s, u"Notes.bundle"_s, u"empty"_s}),
              (Names{u"Notes.bundle/readme.txt"_s}));
}

TEST(Collection, DuplicatesAndFilesAlreadyListedAreSkipped)
{
    Drop drop;
    drop.files({u"d/a.txt"_s, u"d/b.txt"_s, u"d/c.txt"_s});
    EXPECT_EQ(drop.collectNames({u"d/b.txt"_s, u"d"_s, u"d/b.txt"_s}, {u"d/c.txt"_s}),
              (Names{u"d/b.txt"_s, u"d/a.txt"_s}));
}

TEST(Collection, TheLimitCountsNewFilesOnly)
{
    Drop drop;
    QStringList names;
    for (int i = 0; i < 20001; ++i)
        names << QStringLiteral("big/f%1").arg(i, 5, 10, QLatin1Char('0'));
    drop.files(names);
    names.removeLast();
    QFile::remove(drop.path(QStringLiteral("big/f20000")));

    bool truncated = true;
    Names got = drop.collectNames({u"big"_s}, {}, 20000, &truncated);
    EXPECT_EQ(got.size(), 20000u);
    EXPECT_FALSE(truncated) << "exactly 20000 new files";

    drop.files({u"big/f20000"_s});
    got = drop.collectNames({u"big/f00000"_s, u"big"_s}, {}, 20000, &truncated);
    EXPECT_TRUE(truncated) << "one new file more";
    ASSERT_EQ(got.size(), 20000u);
    EXPECT_EQ(got.front(), QStringLiteral("big/f00000"));
    EXPECT_EQ(got.back(), QStringLiteral("big/f19999")) << "the first 20000 in collection order";

    got = drop.collectNames({u"big"_s}, {u"big/f00005"_s}, 20000, &truncated);
    EXPECT_FALSE(truncated) << "a file already in the list does not count";
    EXPECT_EQ(got.size(), 20000u);
}

TEST(Collection, EveryFileIsDatedInPlace)
{
    Drop drop;
    const QString photo = TestSupport::fixturesDir() + QStringLiteral("/dates/exif-date.jpg");
    QDir().mkpath(drop.path(QStringLiteral("d")));
    for (int i = 0; i < 300; ++i) {
        const QString name =
            QStringLiteral("d/%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? u"txt"_s : u"jpg"_s);
        if (i % 2)
            drop.files({name});
        else
            ASSERT_TRUE(QFile::copy(photo, drop.path(name)));
    }
    Collected result = collectFiles({drop.url(QStringLiteral("d"))}, {}, 20000);
    ASSERT_EQ(result.files.size(), 300u);
    const QDateTime taken(QDate(2021, 7, 4), QTime(18, 30, 5));
    for (size_t i = 0; i < result.files.size(); ++i) {
        EXPECT_EQ(result.files[i].url.lastPathComponent().left(3).toInt(), int(i));
        EXPECT_EQ(result.files[i].date == taken, i % 2 == 0) << i;
    }
}
