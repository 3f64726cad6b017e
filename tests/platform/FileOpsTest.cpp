// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/FileOps.h"
#include "platform/FileUrl.h"
#include "platform/Uuid.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace
{

// Runs file moves, locks, listings, item dates, durable writes and UUID text against real
// temporary folders, then inspects what is left on disk. A typical test writes small files, calls
// FileOps and reads them back with read, whose "<missing>" answer keeps a vanished file from
// passing for an empty one. moveInOpenFolder gives the open-folder move the same signature as the
// path-only moves, so one table drives them all. Refusals and the move hook stay set inside
// FileOps between calls, so a test that sets one clears it before it ends.
QByteArray read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A move as a batch makes it: the names within their folder, held open.
bool moveInOpenFolder(const QString& from, const QString& to, QString* error)
{
    const FileUrl source = FileUrl::fromPath(from);
    // The folder is taken from the source alone, and of the target only the last name goes into
    // the open-folder move, so both paths must lie in the same folder.
    const FileOps::OpenFolder folder(NativePath::encode(source.folderPathView()).constData());
    EXPECT_TRUE(folder.isOpen());
    // The encoded byte arrays are temporaries that live until this full expression ends, which
    // keeps their character pointers valid for the whole call.
    return FileOps::moveItem(from, to, NativePath::encode(source.lastPathComponentView()).constData(),
                             NativePath::encode(FileUrl::fromPath(to).lastPathComponentView()).constData(),
                             error, &folder);
}

} // namespace

TEST(FileOps, MovesNeverReplaceAndSayWhichFileAndWhy)
{
    using Move = bool (*)(const QString&, const QString&, QString*);
    struct Form {
        const char* name;
        Move move;
        FileOps::Refusals refused;
    };
    const Move inOpenFolder = [](const QString& from, const QString& to, QString* error) {
        return moveInOpenFolder(from, to, error);
    };
    // The Move type of the field picks the three-argument overload of moveItem. In refused, the
    // first flag turns down the no-replace rename and the second hard links too, so {true, false}
    // leads to the link fallback and {true, true} to the checked rename.
    const std::vector<Form> forms = {
        {"no-replace rename", &FileOps::moveItem, {}},
        {"link fallback", &FileOps::moveByLinking, {}},
        {"flag refused: link fallback", &FileOps::moveItem, {true, false}},
        {"flag and links refused: checked rename", &FileOps::moveItem, {true, true}},
        {"no-replace rename in an open folder", inOpenFolder, {}},
        {"open folder, flag refused: link fallback", inOpenFolder, {true, false}},
    };
    for (const auto& [name, move, refused] : forms) {
        SCOPED_TRACE(name);
        FileOps::setRefusalsForTesting(refused);
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.txt"));
        const QString b = dir.filePath(QStringLiteral("b.txt"));
        TestSupport::writeFile(a, "A");
        TestSupport::writeFile(b, "B");

        QString error;
        EXPECT_FALSE(move(a, b, &error));
        EXPECT_EQ(read(a), "A");
        EXPECT_EQ(read(b), "B");
        // The message names the source by full path and the target by name alone, for example
        // "/tmp/x/a.txt → b.txt: File exists".
        EXPECT_EQ(error, a + QStringLiteral(" → b.txt: ") +
                             QString::fromStdString(std::generic_category().message(EEXIST)));

        const QString c = dir.filePath(QStringLiteral("Ảnh c.txt"));
        EXPECT_TRUE(move(a, c, &error)) << error.toStdString();
        EXPECT_EQ(read(c), "A");
        EXPECT_FALSE(QFile::exists(a));

        EXPECT_FALSE(move(a, dir.filePath(QStringLiteral("d.txt")), &error)) << "the source is gone";
        EXPECT_TRUE(error.contains(QString::fromStdString(std::generic_category().message(ENOENT))));
        // The checks in this loop are EXPECT rather than ASSERT, so a failed one still gets here
        // and the refusals do not leak into the next form or test.
        FileOps::setRefusalsForTesting({});
    }
}

#ifndef Q_OS_WIN
TEST(FileOps, MovesThroughAnOpenFolderStayInIt)
{
    // Once a batch holds a folder open, renaming the folder or putting another one in
    // its place cannot send the moves to another folder's files.
    QTemporaryDir dir;
    const QString held = dir.filePath(u"held"_s);
    QDir().mkpath(held);
    TestSupport::writeFile(held + u"/a.txt"_s, "A");
    const FileOps::OpenFolder folder(NativePath::encode(held).constData());
    ASSERT_TRUE(folder.isOpen());
    // The open handle follows the folder itself, now called renamed. The path held is then made
    // again with its own a.txt, so a move that went by the full path would take "other" instead of
    // "A".
    ASSERT_TRUE(QDir().rename(held, dir.filePath(u"renamed"_s)));
    QDir().mkpath(held);
    TestSupport::writeFile(held + u"/a.txt"_s, "other");

    QString error;
    EXPECT_TRUE(FileOps::moveItem(held + u"/a.txt"_s, held + u"/b.txt"_s, "a.txt", "b.txt", &error, &folder))
        << error.toStdString();
    EXPECT_EQ(read(dir.filePath(u"renamed/b.txt"_s)), "A");
    EXPECT_EQ(read(held + u"/a.txt"_s), "other");
    EXPECT_FALSE(QFile::exists(held + u"/b.txt"_s));

    const FileOps::OpenFolder missing(NativePath::encode(dir.filePath(u"missing"_s)).constData());
    EXPECT_FALSE(missing.isOpen());
}
#endif

TEST(FileOps, FoldersMoveWithTheFlagButNeverByLinking)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    QString error;
    // A folder cannot be given a second hard link, so the fallback has to fail and leave it where
    // it was.
    EXPECT_FALSE(FileOps::moveByLinking(folder, dir.filePath(QStringLiteral("moved")), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(FileOps::moveItem(folder, dir.filePath(QStringLiteral("moved")), &error));
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("moved"))).isDir());
}

TEST(FileOps, TheMoveHookFailsChosenMovesWithoutMovingAnything)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    TestSupport::writeFile(a, "A");
    // A non-empty text from the hook fails the move and becomes the error as it stands, with no
    // path put before it.
    FileOps::setMoveHookForTesting([](const QString&, const QString&) { return QStringLiteral("refused"); });
    QString error;
    EXPECT_FALSE(FileOps::moveItem(a, dir.filePath(QStringLiteral("b")), &error));
    FileOps::setMoveHookForTesting({});
    EXPECT_EQ(error, QStringLiteral("refused"));
    EXPECT_TRUE(QFile::exists(a));
}

TEST(FileOps, ALockIsWaitedForABoundedTimeAndSaysWhenItIsBusy)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lock"));
    FileLock held(path, std::chrono::milliseconds(0));
    ASSERT_TRUE(held.acquired());
    // Both locks belong to one process and still conflict, which POSIX record locks from fcntl
    // would not do by themselves. After 30 ms the wait ends without the lock.
    FileLock waiting(path, std::chrono::milliseconds(30));
    EXPECT_FALSE(waiting.acquired());
    EXPECT_TRUE(waiting.busy());
    // The lock file cannot be made in a missing folder. That is an error and not busy, so a caller
    // can tell it from a lock someone else holds.
    FileLock elsewhere(dir.filePath(QStringLiteral("missing/lock")), std::chrono::milliseconds(0));
    EXPECT_FALSE(elsewhere.acquired());
    EXPECT_FALSE(elsewhere.busy());
    EXPECT_FALSE(elsewhere.error().isEmpty());
}

TEST(FileOps, ListsDirectEntriesWithoutHiddenOnesAndKnowsFolders)
{
    QTemporaryDir dir;
    TestSupport::writeFile(dir.filePath(QStringLiteral("file.txt")), "x");
    TestSupport::writeFile(dir.filePath(QStringLiteral(".hidden")), "x");
    TestSupport::writeFile(dir.filePath(QStringLiteral("sub/inner.txt")), "x");
    ::symlink("sub", QFile::encodeName(dir.filePath(QStringLiteral("link"))).constData());

    auto entries = FileOps::listDirectory(dir.path());
    ASSERT_TRUE(entries);
    std::map<QString, std::optional<bool>> kinds;
    for (const auto& entry : *entries)
        kinds[entry.name] = entry.isDirectory;
    // inner.txt is absent because only direct entries are listed, and link counts as no folder
    // although it leads to sub: links are judged as themselves.
    std::map<QString, std::optional<bool>> expected{
        {QStringLiteral("file.txt"), false}, {QStringLiteral("sub"), true}, {QStringLiteral("link"), false}};
    EXPECT_EQ(kinds, expected);

    QString error;
    EXPECT_FALSE(FileOps::listDirectory(dir.filePath(QStringLiteral("missing")), &error));
    EXPECT_TRUE(error.startsWith(dir.filePath(QStringLiteral("missing")) + QStringLiteral(": ")));
    EXPECT_FALSE(FileOps::listDirectory(dir.filePath(QStringLiteral("file.txt"))));
}

TEST(FileOps, ItemDatesAndExistenceOfEntries)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f"));
    TestSupport::writeFile(file, "x");
    FileOps::ItemDates dates = FileOps::itemDates(file);
    ASSERT_TRUE(dates.modification);
    EXPECT_EQ(*dates.modification, QFileInfo(file).lastModified());
    // Not every file system records a creation time, so it is checked only when present.
    if (dates.creation) {
        EXPECT_LE(qAbs(dates.creation->msecsTo(*dates.modification)), 1000);
    }

    FileOps::ItemDates none = FileOps::itemDates(dir.filePath(QStringLiteral("missing")));
    EXPECT_FALSE(none.creation);
    EXPECT_FALSE(none.modification);

    const QString dangling = dir.filePath(QStringLiteral("dangling"));
    ::symlink("nowhere", QFile::encodeName(dangling).constData());
    EXPECT_TRUE(FileOps::entryExists(dangling)) << "the link itself is there";
    EXPECT_FALSE(FileOps::entryExists(dir.filePath(QStringLiteral("missing"))));
}

TEST(FileOps, DurableWritesReplaceWholeAndStayPrivate)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.json"));
    QString error;
    ASSERT_TRUE(FileOps::writeFileDurably(path, "first", &error)) << error.toStdString();
    ASSERT_TRUE(FileOps::writeFileDurably(path, "second", &error)) << error.toStdString();
    EXPECT_EQ(read(path), "second");
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // Hidden files are listed too, so a temporary file left behind by either write would show up
    // here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("journal.json")});

    EXPECT_FALSE(FileOps::writeFileDurably(dir.filePath(QStringLiteral("no/such/folder/j")), "x", &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(FileOps, UuidTextIsUpperCaseWithoutBraces)
{
    const QRegularExpression form(
        QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    // One alone, and a batch drawn in one request: each a random (version 4) UUID
    // of the RFC 4122 variant, read back as itself, and no two alike.
    std::vector<QString> uuids = newUuidStrings(1000);
    uuids.push_back(newUuidString());
    uuids.push_back(newUuidString());
    for (const QString& a : uuids) {
        ASSERT_TRUE(form.match(a).hasMatch()) << a.toStdString();
        const QUuid parsed = QUuid::fromString(a);
        EXPECT_EQ(parsed.version(), QUuid::Random);
        EXPECT_EQ(parsed.variant(), QUuid::DCE);
        EXPECT_EQ(parsed.toString(QUuid::WithoutBraces).toUpper(), a);
    }
    // A set drops duplicates, so its size stays at 1002 (1000 from the batch and two single ones)
    // only if all differ.
    EXPECT_EQ(QSet<QString>(uuids.begin(), uuids.end()).size(), qsizetype(uuids.size()));
    EXPECT_TRUE(newUuidStrings(0).empty());
}
