#include "platform/FileQuery.h"
#include "TestSupport.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#endif

using namespace Qt::StringLiterals;

namespace
{

TEST(FileQuery, ExistenceFollowsLinksAndFailureAnswersNo)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(u"ảnh.jpg"_s);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));
    ASSERT_TRUE(QFile::link(file, dir.filePath(u"to-file"_s)));
    ASSERT_TRUE(QFile::link(dir.filePath(u"sub"_s), dir.filePath(u"to-dir"_s)));
    ASSERT_TRUE(QFile::link(dir.filePath(u"gone"_s), dir.filePath(u"dangling"_s)));

    struct Row {
        QString path;
        bool exists, directory;
    } rows[] = {
        {file, true, false},
        {dir.filePath(u"sub"_s), true, true},
        {dir.filePath(u"to-file"_s), true, false},
        {dir.filePath(u"to-dir"_s), true, true},
        {dir.filePath(u"dangling"_s), false, false},
        {dir.filePath(u"missing"_s), false, false},
        {file + u"/below-a-file"_s, false, false},
        {dir.path() + QChar(0) + u"x"_s, false, false},
        {QString(), false, false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(pathExists(row.path), row.exists) << row.path.toStdString();
        EXPECT_EQ(isDirectory(row.path), row.directory) << row.path.toStdString();
    }
}

#ifndef Q_OS_WIN
TEST(FileQuery, KeptListingIsReadAgainOnceTheFolderChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto create = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    create(u"IMG_0001.JPG"_s);
    FolderListings kept;

    // Just changed: a change within the same clock tick could go unseen, so nothing is kept.
    EXPECT_NE(kept.current(dir.path()), kept.current(dir.path()));

    const QByteArray native = QFile::encodeName(dir.path());
    auto age = [&] {
        timespec times[2];
        ::clock_gettime(CLOCK_REALTIME, &times[0]);
        times[0].tv_sec -= 3600;
        times[1] = times[0];
        ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);
    };
    age();
    const auto first = kept.current(dir.path());
    if (first != kept.current(dir.path()))
        GTEST_SKIP() << "folder times are not trusted on this file system: listings are never kept";
    EXPECT_FALSE(first->mayContain(u"IMG_0002.JPG"_s));

    create(u"IMG_0002.JPG"_s);
    const auto afterAdd = kept.current(dir.path());
    EXPECT_TRUE(afterAdd->mayContain(u"img_0002.jpg"_s));

    age();
    ASSERT_TRUE(QFile::rename(dir.filePath(u"IMG_0001.JPG"_s), dir.filePath(u"renamed.jpg"_s)));
    const auto afterRename = kept.current(dir.path());
    EXPECT_FALSE(afterRename->mayContain(u"IMG_0001.JPG"_s));
    EXPECT_TRUE(afterRename->mayContain(u"renamed.jpg"_s));

    age();
    kept.current(dir.path());
    EXPECT_FALSE(kept.isEmpty());
    kept.clear();
    EXPECT_TRUE(kept.isEmpty());
}
#endif

TEST(FileUrl, PathOperations)
{
    struct Row {
        QString path, last, ext, withoutExt, folder;
    } rows[] = {
        {u"/a/IMG_0001.JPG"_s, u"IMG_0001.JPG"_s, u"JPG"_s, u"/a/IMG_0001"_s, u"/a"_s},
        {u"/a/archive.tar.gz"_s, u"archive.tar.gz"_s, u"gz"_s, u"/a/archive.tar"_s, u"/a"_s},
        {u"/a/.profile"_s, u".profile"_s, QString(), u"/a/.profile"_s, u"/a"_s},
        {u"/a/name."_s, u"name."_s, QString(), u"/a/name."_s, u"/a"_s},
        {u"/a.d/photo"_s, u"photo"_s, QString(), u"/a.d/photo"_s, u"/a.d"_s},
        {u"/a/b/"_s, u"b"_s, QString(), u"/a/b/"_s, u"/a"_s},
        {u"/file.txt"_s, u"file.txt"_s, u"txt"_s, u"/file"_s, u"/"_s},
    };
    for (const Row& row : rows) {
        const FileUrl url = FileUrl::fromPath(row.path);
        EXPECT_EQ(url.lastPathComponent(), row.last) << row.path.toStdString();
        EXPECT_EQ(url.pathExtension(), row.ext) << row.path.toStdString();
        EXPECT_EQ(url.deletingPathExtension().path(), row.withoutExt) << row.path.toStdString();
        EXPECT_EQ(url.deletingLastPathComponent().path(), row.folder) << row.path.toStdString();
    }
    EXPECT_EQ(FileUrl::fromPath(u"/"_s).appendingPathComponent(u"x"_s).path(), u"/x"_s);
    EXPECT_EQ(FileUrl::fromPath(u"/a"_s).appendingPathComponent(u"x.jpg"_s).path(), u"/a/x.jpg"_s);
    EXPECT_EQ(FileUrl::fromPath(u"/a/x"_s).appendingPathExtension(u"sig"_s).path(), u"/a/x.sig"_s);
    EXPECT_NE(FileUrl::fromPath(u"/a/b"_s), FileUrl::fromPath(u"/a//b"_s)); // no normalisation
}

} // namespace
