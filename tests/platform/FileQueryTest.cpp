// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileQuery.h"
#include "TestSupport.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace
{

// "<e9>" stands for the escape of byte 0xE9.
QString escaped(const QString& pattern)
{
    // For example "caf<E9>.txt": at i = 3 the closing bracket is found at i + 3 = 6, "E9" reads as
    // 0xE9 and U+DCE9 is added; i then moves on to the dot.
    QString out;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        // The length check comes before the look ahead, so a bracket near the end is copied as
        // plain text without reading past the string.
        if (pattern[i] == u'<' && i + 3 < pattern.size() && pattern[i + 3] == u'>') {
            // A lone low surrogate never comes from valid UTF-8, so an escape cannot be mistaken
            // for a real character of a name.
            out += QChar(char16_t(0xDC00 + pattern.mid(i + 1, 2).toInt(nullptr, 16)));
            i += 3;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

TEST(NativePath, BytesRoundTripAndInvalidBytesAreEscaped)
{
    // Malformed sequences are escaped byte by byte, so an encoded surrogate gives three escapes.
    // The overlong slash C0 AF must not decode to "/", which would split a name in two. In the
    // last row the text is D83D DE00 DC80: encoding must take the first two units as one letter
    // and only the third as an escaped byte.
    struct Row {
        const char* what;
        QByteArray bytes;
        QString text; // the decoded form
    } rows[] = {
        {"ASCII", "IMG_0001.JPG", u"IMG_0001.JPG"_s},
        {"UTF-8 Vietnamese", "\xe1\xba\xa2nh.jpg", u"\u1EA2nh.jpg"_s},
        {"4-byte UTF-8", "\xf0\x9f\x98\x80", u"\U0001F600"_s},
        {"Latin-1 caf\xe9", "caf\xe9.txt", escaped(u"caf<E9>.txt"_s)},
        {"CP1258 with a combining byte", "Vie\xf2t\xd2.txt", escaped(u"Vie<F2>t<D2>.txt"_s)},
        {"a lone 0xff", "a\xff.jpg", escaped(u"a<FF>.jpg"_s)},
        {"U+FFFD itself is valid", "a\xef\xbf\xbd.jpg", u"a\uFFFD.jpg"_s},
        {"overlong slash", "\xc0\xaf", escaped(u"<C0><AF>"_s)},
        {"encoded surrogate", "\xed\xa0\x80", escaped(u"<ED><A0><80>"_s)},
        {"beyond U+10FFFF", "\xf4\x90\x80\x80", escaped(u"<F4><90><80><80>"_s)},
        {"cut short at the end", "ab\xe1\xba", escaped(u"ab<E1><BA>"_s)},
        {"an escape beside a supplementary letter", "\xf0\x9f\x98\x80\x80", escaped(u"\U0001F600<80>"_s)},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(NativePath::decode(row.bytes), row.text) << row.what;
        EXPECT_EQ(NativePath::encode(row.text), row.bytes) << row.what;
    }
    // Shown readably; the two look-alikes stay two texts.
    EXPECT_EQ(NativePath::displayed(NativePath::decode("a\xff.jpg")), u"a\uFFFD.jpg"_s);
    EXPECT_NE(NativePath::decode("a\xff.jpg"), NativePath::decode("a\xef\xbf\xbd.jpg"));
    // Escaped bytes brought together by an edit become the letter they spell on disk.
    EXPECT_EQ(NativePath::settled(NativePath::decode("\xc3") + NativePath::decode("\xa9")), u"\u00E9"_s);
}

TEST(NativePath, FileUrlsAndLossyPathsLeadBackToTheBytes)
{
    // Percent escapes are bytes, not characters: %E9 alone is invalid UTF-8 and turns into an
    // escape, while %E1%BA%A2 below is one letter.
    EXPECT_EQ(NativePath::localPathOf(QUrl(u"file:///tmp/caf%E9%20x.txt"_s)),
              escaped(u"/tmp/caf<E9> x.txt"_s));
    EXPECT_EQ(NativePath::localPathOf(QUrl(u"file:///tmp/%E1%BA%A2nh.jpg"_s)), u"/tmp/\u1EA2nh.jpg"_s);
    EXPECT_EQ(NativePath::localPathOf(QUrl(u"https://example.org/a.jpg"_s)), std::nullopt);

#ifndef Q_OS_WIN
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString odd = dir.path() + escaped(u"/trip<FF>"_s);
    const QString lookAlike = dir.path() + u"/trip\uFFFD"_s;
    // mkdir gets the encoded bytes directly, because Qt's own file name conversion cannot carry
    // the lone byte 0xFF.
    for (const QString& folder : {odd, lookAlike, dir.path() + u"/plain"_s})
        ASSERT_EQ(::mkdir(NativePath::encode(folder).constData(), 0755), 0);
    const QString file = odd + escaped(u"/caf<E9>.txt"_s);
    const int fd = ::open(NativePath::encode(file).constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // What Qt's file dialog hands over for them.
    const QString lossy = QFile::decodeName(NativePath::encode(file));
    // Both folders look like "trip" followed by U+FFFD, but only odd holds the file, so a folder
    // that fits is dropped when the rest of the path does not exist below it.
    EXPECT_EQ(NativePath::resolveLossy(lossy), std::vector<QString>{file});
    // Here both folders fit and both are given; comparing vectors fixes their order too, odd
    // first.
    EXPECT_EQ(NativePath::resolveLossy(dir.path() + u"/trip\uFFFD"_s),
              (std::vector<QString>{odd, lookAlike}));
    EXPECT_EQ(NativePath::resolveLossy(dir.path() + u"/plain"_s),
              std::vector<QString>{dir.path() + u"/plain"_s});
    // With nothing on disk to match, the path comes back unchanged rather than as an empty list.
    EXPECT_EQ(NativePath::resolveLossy(dir.path() + u"/gone\uFFFD"_s),
              std::vector<QString>{dir.path() + u"/gone\uFFFD"_s});
#endif
}

#ifndef Q_OS_WIN
TEST(NativePath, RelativePathNeedsAKnownCurrentFolder)
{
    const std::optional<QString> here = NativePath::currentFolder();
    ASSERT_TRUE(here);
    EXPECT_EQ(NativePath::absolute(u"a/../b.jpg"_s), *here + u"/b.jpg"_s);
    EXPECT_EQ(NativePath::absolute(u"/x/./y"_s), u"/x/y"_s);

    // A folder deeper than the system's path limit: the current folder cannot be
    // told, and "." must not become "/".
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const int start = ::open(NativePath::encode(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    // The current folder belongs to the whole process, so it is kept open here to return to after
    // the test has gone deep.
    const int back = ::open(".", O_RDONLY | O_DIRECTORY);
    ASSERT_GE(start, 0);
    ASSERT_EQ(::fchdir(start), 0);
    const std::string part(200, 'd');
    // 25 levels of 200 letters and a slash make 5025 bytes, above the 4096 of Linux's PATH_MAX.
    // Each mkdir and chdir takes one short relative name, so the limit is not met while
    // descending.
    for (int depth = 0; depth < 25; ++depth) {
        ASSERT_EQ(::mkdir(part.c_str(), 0755), 0);
        ASSERT_EQ(::chdir(part.c_str()), 0);
    }
    int error = 0;
    const std::optional<QString> deep = NativePath::absolute(u"."_s, &error);
    const std::optional<QString> absolute = NativePath::absolute(u"/etc"_s);
    // Both answers were taken in the deep folder; the old one is restored before they are checked,
    // so whatever runs next starts from a known place.
    ASSERT_EQ(::fchdir(back), 0);
    ::close(start);
    ::close(back);
    EXPECT_FALSE(deep);
    EXPECT_EQ(error, ENAMETOOLONG);
    EXPECT_EQ(absolute, u"/etc"_s);
}
#endif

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

    // In the row with QChar(0), a C string would end at the null character and name the temporary
    // folder itself, which exists; the whole path must be refused instead. A path below a file
    // fails as well, as no folder is there to look in.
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

#ifdef Q_OS_LINUX
TEST(FileQuery, AListingTellsEachEntrysIdentityWhereItCan)
{
    // Where the folder's device is given, the device and the inode of each listed
    // entry are the entry's own identity: a file, a second hard link, a link (itself,
    // not what it leads to), a dangling link, a sub-folder.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile(dir.filePath(u"file.txt"_s)).open(QIODevice::WriteOnly);
    ASSERT_EQ(::link(QFile::encodeName(dir.filePath(u"file.txt"_s)).constData(),
                     QFile::encodeName(dir.filePath(u"hard.txt"_s)).constData()),
              0);
    ASSERT_TRUE(QFile::link(dir.filePath(u"file.txt"_s), dir.filePath(u"link.txt"_s)));
    ASSERT_TRUE(QFile::link(dir.filePath(u"gone"_s), dir.filePath(u"dangling.txt"_s)));
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"sub"_s));

    const std::optional<quint64> device = deviceOfListedEntries(dir.path());
    if (!device)
        GTEST_SKIP() << "the temporary folder's file system does not give inodes in its listings";
    const std::optional<std::vector<FileOps::DirEntry>> entries = FileOps::listDirectory(dir.path());
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 5u);
    for (const FileOps::DirEntry& entry : *entries) {
        const FileIdentity listed{*device, entry.inode};
        // file.txt and hard.txt share one inode and so one identity; link.txt has its own, so
        // following it would fail here.
        EXPECT_EQ(std::optional(listed), entryIdentity(dir.filePath(entry.name))) << entry.name.toStdString();
    }

    // Elsewhere each entry must be asked: procfs, and a folder that another volume is
    // mounted inside (the root holds /proc).
    EXPECT_EQ(deviceOfListedEntries(u"/proc"_s), std::nullopt);
    EXPECT_EQ(deviceOfListedEntries(u"/"_s), std::nullopt);
    EXPECT_EQ(deviceOfListedEntries(dir.filePath(u"missing"_s)), std::nullopt);
    EXPECT_EQ(deviceOfListedEntries(dir.filePath(u"file.txt"_s)), std::nullopt);
}
#endif

#ifndef Q_OS_WIN
TEST(FileQuery, KeptListingIsReadAgainOnceTheFolderChanges)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The file is closed when f leaves scope, and making it updates the folder's modification
    // time, which is what gives a kept listing away as old.
    auto create = [&](const QString& name) {
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    create(u"IMG_0001.JPG"_s);

    FolderListings kept;

    // Just changed: a change within the same clock tick could go unseen, so nothing is kept.
    EXPECT_NE(kept.current(dir.path()), kept.current(dir.path()));

    // Makes the folder's last change look old enough for its listing to be kept; each new entry or
    // rename undoes that.
    auto age = [&] { TestSupport::ageFolder(dir.path()); };
    age();
    const auto first = kept.current(dir.path());
    // The results compare by identity, so inequality means the folder was read a second time, not
    // that its contents differ.
    if (first != kept.current(dir.path()))
        GTEST_SKIP() << "folder times are not trusted on this file system: listings are never kept";
    EXPECT_FALSE(first->mayContain(u"IMG_0002.JPG"_s));

    create(u"IMG_0002.JPG"_s);
    const auto afterAdd = kept.current(dir.path());
    // Asked in lower case about IMG_0002.JPG: the lookup ignores case.
    EXPECT_TRUE(afterAdd->mayContain(u"img_0002.jpg"_s));

    age();
    ASSERT_TRUE(QFile::rename(dir.filePath(u"IMG_0001.JPG"_s), dir.filePath(u"renamed.jpg"_s)));
    const auto afterRename = kept.current(dir.path());
    EXPECT_FALSE(afterRename->mayContain(u"IMG_0001.JPG"_s));
    EXPECT_TRUE(afterRename->mayContain(u"renamed.jpg"_s));

    // Only the listing of an aged folder is kept, so without this call kept could be empty before
    // clear has run.
    age();
    kept.current(dir.path());
    EXPECT_FALSE(kept.isEmpty());
    kept.clear();
    EXPECT_TRUE(kept.isEmpty());
}
#endif

TEST(FileUrl, PathOperations)
{
    // ext is what follows the last dot of the last component. A leading or trailing dot gives
    // none, so ".profile" and "name." stay whole, and the dot in "/a.d/photo" belongs to the
    // folder. For "/a/b/" the closing slash is skipped to find b, yet deletingPathExtension leaves
    // it in place.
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
    // The root already ends in a slash, so none is added: "/x", not "//x".
    EXPECT_EQ(FileUrl::fromPath(u"/"_s).appendingPathComponent(u"x"_s).path(), u"/x"_s);
    EXPECT_EQ(FileUrl::fromPath(u"/a"_s).appendingPathComponent(u"x.jpg"_s).path(), u"/a/x.jpg"_s);
    EXPECT_EQ(FileUrl::fromPath(u"/a/x"_s).appendingPathExtension(u"sig"_s).path(), u"/a/x.sig"_s);
    EXPECT_NE(FileUrl::fromPath(u"/a/b"_s), FileUrl::fromPath(u"/a//b"_s)); // no normalisation
}

} // namespace
