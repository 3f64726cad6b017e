// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/Collection.h"

#include "TestSupport.h"
#include "platform/FileQuery.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// Checks how RenameEngine::collectFiles turns a mix of files and folders into one ordered list
// without duplicates, using real entries on disk. Each test builds its tree in a Drop, whose
// temporary folder is the only place it writes to, and then collects from it. Paths go in relative
// to that folder, become FileUrls for the call, and are cut back to relative ones for the
// comparison. Drop::collectNames leaves the sub-folder argument at its default, while collectTree
// asks for sub-folders and skips dates. Tests that look at dates or at raw name bytes call
// collectFiles themselves.
class Drop
{
public:
    // An EXPECT rather than an ASSERT, because the ASSERT macros return from the function they
    // stand in and so cannot be used in a constructor.
    Drop() { EXPECT_TRUE(m_dir.isValid()); }
    QString path(const QString& relative) const { return m_dir.filePath(relative); }
    FileUrl url(const QString& relative) const { return FileUrl::fromPath(path(relative)); }
    // Creates missing parent folders on the way, so a test can name "d/sub/inner.jpg" without
    // making "d/sub" first. It returns void because ASSERT_GE needs to return without a value; a
    // failure there ends this helper, not the test that called it.
    void files(const QStringList& relatives)
    {
        for (const QString& relative : relatives) {
            QDir().mkpath(QFileInfo(path(relative)).absolutePath());
            // Without O_TRUNC or O_EXCL, a path that already exists is opened and left as it is.
            // New files are empty but still separate files, so equal content alone must not make
            // two of them duplicates.
            int fd = ::open(NativePath::encode(path(relative)).constData(), O_WRONLY | O_CREAT, 0644);
            ASSERT_GE(fd, 0);
            ::close(fd);
        }
    }
    // Makes one level only: the parent has to exist already, and the result of mkdir is not
    // checked.
    void folder(const QString& relative) { ::mkdir(NativePath::encode(path(relative)).constData(), 0755); }
    // The arguments run link first, target second, the reverse of symlink(). The target is stored
    // as given, and a relative one would be resolved from the link's own folder, so callers pass
    // an absolute path from path().
    void link(const QString& relative, const QString& target)
    {
        ASSERT_EQ(
            ::symlink(NativePath::encode(target).constData(), NativePath::encode(path(relative)).constData()),
            0);
    }

    std::vector<QString> collectNames(const QStringList& inputs, const QStringList& excluding = {},
                                      qsizetype limit = 20000, bool* truncated = nullptr,
                                      RenameEngine::Dating dating = RenameEngine::Dating::read) const
    {
        std::vector<FileUrl> urls;
        for (const QString& input : inputs)
            urls.push_back(url(input));
        QSet<FileUrl> excluded;
        for (const QString& name : excluding)
            excluded.insert(url(name));
        RenameEngine::Collected result = RenameEngine::collectFiles(urls, excluded, limit, dating);
        if (truncated)
            *truncated = result.truncated;
        std::vector<QString> names;
        for (const RenameFile& file : result.files) {
            // Checked for each file of each collection made through this helper, so a test about
            // order or duplicates also proves that dates are present with Dating::read and absent
            // with Dating::skip. That includes paths where no file exists, such as "missing.txt".
            EXPECT_EQ(file.date.isValid(), dating == RenameEngine::Dating::read);
            // The extra 1 drops the slash after the root: with a root of "/tmp/r", 6 characters
            // long, "/tmp/r/d/a.jpg" is cut at 7 and gives "d/a.jpg".
            names.push_back(file.url.path().mid(m_dir.path().size() + 1));
        }
        return names;
    }

private:
    // Deletes the whole tree when the Drop goes out of scope, so no test sees another's files.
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
    // The order ignores letter case and compares digits as numbers: "Img1" comes before "img2",
    // and "img2" before "img10", where a plain character comparison would put "img10" ahead of
    // "img2".
    EXPECT_EQ(drop.collectNames({u"d"_s}),
              (Names{u"d/a.jpg"_s, u"d/a.png"_s, u"d/Img1.jpg"_s, u"d/img2.jpg"_s, u"d/img10.jpg"_s}))
        << "hidden entries, sub-folders and links to them are left out";
}

TEST(Collection, InputsKeepTheirOrderAndItemsGivenDirectlyAreTakenAsTheyAre)
{
    Drop drop;
    drop.files({u"d/b.txt"_s, u"d/a.txt"_s, u"d/.hidden"_s, u"z.txt"_s, u"sub/x.txt"_s});
    ::symlink(QFile::encodeName(drop.path(u"sub"_s)).constData(),
              QFile::encodeName(drop.path(u"link"_s)).constData());
    // The hidden file is missing from what "d" gives but present where it is named itself. A path
    // with no file behind it is kept too, and a link to a folder is opened, its files keeping the
    // link's name in their paths.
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
    // "Tool.app" holds nothing but the sub-folder "Contents", so it adds no entry. If packages
    // were taken as single items, both names would appear in the result themselves.
    EXPECT_EQ(drop.collectNames({u"Tool.app"_s, u"Notes.bundle"_s, u"empty"_s}),
              (Names{u"Notes.bundle/readme.txt"_s}));
}

TEST(Collection, DuplicatesAndFilesAlreadyListedAreSkipped)
{
    Drop drop;
    drop.files({u"d/a.txt"_s, u"d/b.txt"_s, u"d/c.txt"_s});
    // "d/b.txt" keeps the place of its first mention. The folder then adds only "a.txt", since
    // "b.txt" is taken and "c.txt" is excluded, and the last input adds nothing.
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
    // The last name leaves both the list and the disk, so the folder holds exactly the 20000 files
    // f00000 to f19999 that the list names.
    names.removeLast();
    QFile::remove(drop.path(QStringLiteral("big/f20000")));

    // Starts as true so that the EXPECT_FALSE below can pass only if the call really reported
    // false.
    bool truncated = true;
    Names got = drop.collectNames({u"big"_s}, {}, 20000, &truncated);
    EXPECT_EQ(got.size(), 20000u);
    EXPECT_FALSE(truncated) << "exactly 20000 new files";
    EXPECT_TRUE(std::equal(got.begin(), got.end(), names.begin(), names.end()))
        << "a long listing in name order, whatever order the folder gives";

    drop.files({u"big/f20000"_s});
    // "f00000" is met twice but counted once, so the folder fills the list up to "f19999" and
    // "f20000" is the one new file left over.
    got = drop.collectNames({u"big/f00000"_s, u"big"_s}, {}, 20000, &truncated);
    EXPECT_TRUE(truncated) << "one new file more";
    ASSERT_EQ(got.size(), 20000u);
    EXPECT_EQ(got.front(), QStringLiteral("big/f00000"));
    EXPECT_EQ(got.back(), QStringLiteral("big/f19999")) << "the first 20000 in collection order";

    // The folder still holds 20001 files; taking away the excluded one leaves exactly 20000, which
    // fits.
    got = drop.collectNames({u"big"_s}, {u"big/f00005"_s}, 20000, &truncated);
    EXPECT_FALSE(truncated) << "a file already in the list does not count";
    EXPECT_EQ(got.size(), 20000u);
}

TEST(Collection, EveryFileIsDatedInPlace)
{
    Drop drop;
    const QString photo = TestSupport::fixturesDir() + QStringLiteral("/dates/exif-date.jpg");
    // QFile::copy does not create folders, and the first file made, number 0, is a copied photo,
    // so "d" must exist before the loop.
    QDir().mkpath(drop.path(QStringLiteral("d")));
    for (int i = 0; i < 300; ++i) {
        const QString name =
            QStringLiteral("d/%1.%2").arg(i, 3, 10, QLatin1Char('0')).arg(i % 2 ? u"txt"_s : u"jpg"_s);
        if (i % 2)
            drop.files({name});
        else
            ASSERT_TRUE(QFile::copy(photo, drop.path(name)));
    }
    RenameEngine::Collected result = RenameEngine::collectFiles({drop.url(QStringLiteral("d"))}, {}, 20000);
    ASSERT_EQ(result.files.size(), 300u);
    const QDateTime taken(QDate(2021, 7, 4), QTime(18, 30, 5));
    for (size_t i = 0; i < result.files.size(); ++i) {
        // The three-digit prefix equals the position in the sorted list, so this proves the order
        // and lets the parity of i tell photos from text files below.
        EXPECT_EQ(result.files[i].url.lastPathComponent().left(3).toInt(), int(i));
        // Even numbers are copies of the photo and must carry the date stored in it; odd ones are
        // empty text files and must not. A date that slipped to a neighbouring file would fail
        // here.
        EXPECT_EQ(result.files[i].date == taken, i % 2 == 0) << i;
    }

    // Skipping the dates gives the same files in the same order, none dated.
    ASSERT_EQ(::link(NativePath::encode(drop.path(u"d/000.jpg"_s)).constData(),
                     NativePath::encode(drop.path(u"d/999.jpg"_s)).constData()),
              0);
    // The folder now has 301 names for 300 files. "999.jpg" sorts last, so it is the name dropped,
    // and "000.jpg" stays at position 0 as in the first collection.
    RenameEngine::Collected undated =
        RenameEngine::collectFiles({drop.url(QStringLiteral("d"))}, {}, 20000, RenameEngine::Dating::skip);
    ASSERT_EQ(undated.files.size(), 300u) << "the second name of a file is still a duplicate";
    for (size_t i = 0; i < undated.files.size(); ++i) {
        EXPECT_EQ(undated.files[i].url, result.files[i].url);
        EXPECT_FALSE(undated.files[i].date.isValid());
    }
}

TEST(Collection, NamesThatAreNotUtf8KeepTheirBytes)
{
    Drop drop;
    drop.folder(u"old"_s);
    // The last two names are the trap: a plain UTF-8 decoder replaces the invalid byte ff with
    // U+FFFD, which is exactly what the bytes ef bf bd encode, and the two files would become one.
    const QByteArray names[] = {"caf\xe9.txt", "Vi\xf2t.txt", "\xe1\xba\xa2nh.jpg", "a\xff.jpg",
                                "a\xef\xbf\xbd.jpg"};
    for (const QByteArray& name : names)
        drop.files({u"old/"_s + NativePath::decode(name)});
    RenameEngine::Collected result = RenameEngine::collectFiles({drop.url(u"old"_s)}, {}, 20000);
    std::vector<QByteArray> got;
    for (const RenameFile& file : result.files) {
        EXPECT_TRUE(pathExists(file.url.path())) << NativePath::displayed(file.url.path()).toStdString();
        got.push_back(NativePath::encode(file.url.lastPathComponent()));
    }
    // Only the bytes matter here, so both sides are sorted and the order of collection plays no
    // part.
    std::sort(got.begin(), got.end());
    std::vector<QByteArray> expected(std::begin(names), std::end(names));
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << "two names that decode alike are two files";
}

TEST(Collection, TheSameFileUnderAnotherPathIsAddedOnce)
{
    Drop drop;
    drop.files({u"real/a.jpg"_s, u"real/b.jpg"_s, u"outer/c.jpg"_s});
    drop.link(u"via"_s, drop.path(u"real"_s));
    drop.link(u"outer/folder-link"_s, drop.path(u"real"_s));
    drop.link(u"outer/file-link.jpg"_s, drop.path(u"real/a.jpg"_s));
    ASSERT_EQ(::link(NativePath::encode(drop.path(u"real/b.jpg"_s)).constData(),
                     NativePath::encode(drop.path(u"outer/hard.jpg"_s)).constData()),
              0);

    // Read from each file while its date is read, from the folder's listing where
    // no date is read: either way the same answers.
    for (const RenameEngine::Dating dating : {RenameEngine::Dating::read, RenameEngine::Dating::skip}) {
        SCOPED_TRACE(dating == RenameEngine::Dating::read ? "dates read" : "dates skipped");
        // Hides the dating argument, so each check below runs unchanged in both modes.
        auto collectNames = [&](const QStringList& inputs, const QStringList& excluding = {},
                                qsizetype limit = 20000, bool* truncated = nullptr) {
            return drop.collectNames(inputs, excluding, limit, truncated, dating);
        };
        // Through a link to its folder and directly: one entry, at its first position.
        EXPECT_EQ(collectNames({u"real/a.jpg"_s, u"via/a.jpg"_s, u"via"_s}),
                  (Names{u"real/a.jpg"_s, u"via/b.jpg"_s}));
        // Already in the list under another path.
        EXPECT_EQ(collectNames({u"via/a.jpg"_s}, {u"real/a.jpg"_s}), Names{});
        // A link to a folder inside an added folder is left out like any sub-folder; a
        // link to a file is an entry of its own; a second hard link is the same file.
        EXPECT_EQ(collectNames({u"real/b.jpg"_s, u"outer"_s}),
                  (Names{u"real/b.jpg"_s, u"outer/c.jpg"_s, u"outer/file-link.jpg"_s}));

        // A duplicate takes no room under the limit, wherever it falls.
        bool truncated = true;
        EXPECT_EQ(collectNames({u"real/b.jpg"_s, u"outer/hard.jpg"_s, u"outer/c.jpg"_s}, {}, 2, &truncated),
                  (Names{u"real/b.jpg"_s, u"outer/c.jpg"_s}));
        EXPECT_FALSE(truncated);
        // The list is full after "c.jpg" when the hard link comes up. Reaching the limit alone
        // must not set truncated; an input past it counts only if it is a new file.
        EXPECT_EQ(collectNames({u"real/b.jpg"_s, u"outer/c.jpg"_s, u"outer/hard.jpg"_s}, {}, 2, &truncated),
                  (Names{u"real/b.jpg"_s, u"outer/c.jpg"_s}));
        EXPECT_FALSE(truncated) << "only a duplicate was left out";
        EXPECT_EQ(
            collectNames({u"real/b.jpg"_s, u"outer/hard.jpg"_s, u"outer/c.jpg"_s, u"outer/file-link.jpg"_s},
                         {}, 2, &truncated),
            (Names{u"real/b.jpg"_s, u"outer/c.jpg"_s}));
        EXPECT_TRUE(truncated);
    }
}

namespace
{

// The paths, relative to the drop, that a collection with sub-folders gives.
Names collectTree(const Drop& drop, const QStringList& inputs, qsizetype limit = 20000,
                  bool* truncated = nullptr, const QStringList& excluding = {})
{
    std::vector<FileUrl> urls;
    for (const QString& input : inputs)
        urls.push_back(drop.url(input));
    QSet<FileUrl> excluded;
    for (const QString& name : excluding)
        excluded.insert(drop.url(name));
    const RenameEngine::Collected result = RenameEngine::collectFiles(
        urls, excluded, limit, RenameEngine::Dating::skip, RenameEngine::SubFolders::include);
    if (truncated)
        *truncated = result.truncated;
    // The root's length with its slash, measured through the public path() because m_dir is
    // private: "/tmp/r/x" has 8 characters, so base is 7.
    const qsizetype base = drop.path(u"x"_s).size() - 1;
    Names names;
    for (const RenameFile& file : result.files)
        names.push_back(file.url.path().mid(base));
    return names;
}

} // namespace

TEST(Collection, SubFoldersGiveTheirFilesDepthFirstInNameOrder)
{
    Drop drop;
    drop.files({u"d/b.jpg"_s, u"d/A.jpg"_s, u"d/sub10/y.jpg"_s, u"d/sub2/x.jpg"_s, u"d/sub2/deep/z.jpg"_s,
                u"d/.hidden/h.jpg"_s, u"d/sub2/.h.jpg"_s, u"other/o.jpg"_s});
    drop.folder(u"d/empty"_s);
    drop.link(u"d/link-to-sub"_s, drop.path(u"d/sub2"_s));
    drop.link(u"d/sub2/deep/up"_s, drop.path(u"d"_s)); // would loop if followed
    drop.link(u"d/elsewhere"_s, drop.path(u"other"_s));

    // A folder's own files come before those of its sub-folders, and each sub-folder is finished,
    // "deep" included, before the next begins. "sub2" precedes "sub10" because digits compare as
    // numbers.
    const Names tree{u"d/A.jpg"_s, u"d/b.jpg"_s, u"d/sub2/x.jpg"_s, u"d/sub2/deep/z.jpg"_s,
                     u"d/sub10/y.jpg"_s};
    bool truncated = true;
    EXPECT_EQ(collectTree(drop, {u"d"_s}, 20000, &truncated), tree)
        << "hidden folders and files, and links to folders, are left out";
    EXPECT_FALSE(truncated);
    // A folder given too, or a file already in the list, is not taken twice.
    EXPECT_EQ(collectTree(drop, {u"d/sub2"_s, u"d"_s}, 20000, nullptr, {u"d/b.jpg"_s}),
              (Names{u"d/sub2/x.jpg"_s, u"d/sub2/deep/z.jpg"_s, u"d/A.jpg"_s, u"d/sub10/y.jpg"_s}));
    // A link to a folder given directly is a folder, walked like any other.
    EXPECT_EQ(collectTree(drop, {u"d/link-to-sub"_s}),
              (Names{u"d/link-to-sub/x.jpg"_s, u"d/link-to-sub/deep/z.jpg"_s}));
}

// A tree wider and deeper than the walk reads at a time: the order is still the depth-
// first name order, and a limit that falls inside the tree cuts it at the same file.
TEST(Collection, ALargeTreeKeepsItsDepthFirstOrderWhereverTheLimitFalls)
{
    Drop drop;
    QStringList files;
    Names expected;
    for (int top = 0; top < 45; ++top) {
        const QString folder = QStringLiteral("w/f%1").arg(top, 2, 10, QLatin1Char('0'));
        files << folder + QStringLiteral("/a.txt");
        expected.push_back(folder + QStringLiteral("/a.txt"));
        // Every fifth folder nests three deep, each level with a file of its own.
        QString deep = folder;
        // Nesting happens for tops 0, 5 and so on to 40, nine folders with three extra files each,
        // so the tree has 45 + 27 = 72 files. Paths are added to expected in the order the walk
        // must give them.
        for (int level = 0; top % 5 == 0 && level < 3; ++level) {
            deep += QStringLiteral("/g%1").arg(level);
            files << deep + QStringLiteral("/b.txt");
            expected.push_back(deep + QStringLiteral("/b.txt"));
        }
    }
    drop.files(files);
    drop.folder(u"w/f07/.hidden"_s);
    drop.files({u"w/f07/.hidden/h.txt"_s});
    drop.link(u"w/f08/up"_s, drop.path(u"w"_s));

    bool truncated = true;
    EXPECT_EQ(collectTree(drop, {u"w"_s}, 20000, &truncated), expected);
    EXPECT_FALSE(truncated);
    // Five consecutive tops give 8 files, so 32 files cover f00 to f19 and a limit of 33 stops
    // right after "w/f20/a.txt", before that folder's nested files. The last limit, 71, leaves out
    // a single file.
    for (const size_t limit : {size_t(1), size_t(33), expected.size() - 1}) {
        const Names got = collectTree(drop, {u"w"_s}, qsizetype(limit), &truncated);
        EXPECT_EQ(got, Names(expected.begin(), expected.begin() + qsizetype(limit))) << "limit " << limit;
        EXPECT_TRUE(truncated) << "limit " << limit;
    }
}

TEST(Collection, SubFoldersCountTowardsTheLimit)
{
    Drop drop;
    QStringList files;
    for (int folder = 0; folder < 5; ++folder)
        for (int file = 0; file < 3; ++file)
            files << QStringLiteral("t/f%1/%2.txt").arg(folder).arg(file);
    drop.files(files);
    struct Row {
        qsizetype limit;
        size_t taken;
        bool truncated;
    } rows[] = {{15, 15, false}, {14, 14, true}, {4, 4, true}, {1, 1, true}};
    // The tree has 5 × 3 = 15 files, so 15 just fits and 14 is one short. A limit of 4 takes the
    // three files of "f0" and one of "f1", which shows that the count runs on across folders.
    for (const Row& row : rows) {
        // Set to the opposite of the expected answer, so a call that left it untouched would fail.
        bool truncated = !row.truncated;
        const Names got = collectTree(drop, {u"t"_s}, row.limit, &truncated);
        ASSERT_EQ(got.size(), row.taken) << "limit " << row.limit;
        EXPECT_EQ(truncated, row.truncated) << "limit " << row.limit;
        EXPECT_EQ(got.front(), u"t/f0/0.txt"_s) << "the first files in collection order";
    }
}
