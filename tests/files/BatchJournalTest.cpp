#include "FilesTestUtil.h"

#include "files/BatchMove.h"
#include "platform/FileUrl.h"

#include <QRegularExpression>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace
{

const QString interrupted = QStringLiteral("Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho %1 file.");

std::vector<BatchJournal::Entry> entriesIn(const TestFolder& dir,
                                           const std::vector<std::array<QString, 3>>& rows)
{
    std::vector<BatchJournal::Entry> entries;
    for (const auto& [original, temp, final] : rows)
        entries.push_back({dir.url(original), dir.url(temp), dir.url(final)});
    return entries;
}

void writeJournal(const QByteArray& bytes)
{
    QString error;
    ASSERT_TRUE(FileOps::writeFileDurably(BatchJournal::path(), bytes, &error)) << error.toStdString();
}

// Replaces the contents of `folder` by those of `from` (flat folders only).
void restoreFolder(const QString& from, const QString& folder)
{
    for (const auto& entry : fs::directory_iterator(folder.toStdString()))
        fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(from.toStdString()))
        fs::copy(entry.path(), fs::path(folder.toStdString()) / entry.path().filename());
}

void snapshotFolder(const QString& folder, const QString& to)
{
    fs::remove_all(to.toStdString());
    fs::create_directories(to.toStdString());
    restoreFolder(folder, to);
}

} // namespace

TEST(BatchJournal, EncodesAndDecodesEveryEntryExactly)
{
    TestFolder dir;
    const auto entries = entriesIn(
        dir, {{u"a \"quoted\" name.txt"_s, u".nomira-1"_s, u"b\\back\tslash.txt"_s},
              {u"ảnh\nmới.jpg"_s, u".nomira-2"_s, u"Ảnh.jpg"_s},
              {u"plain"_s, u".nomira-3"_s, u"plain.txt"_s},
              // bytes that are not UTF-8 (Latin-1, a stray 0xff) keep their bytes
              {NativePath::decode("caf\xe9.txt"), u".nomira-4"_s, NativePath::decode("a\xff\xfe.txt")},
              {NativePath::decode("\xed\xa0\x80"), u".nomira-5"_s, u"\U0001F600"_s}});
    EXPECT_EQ(BatchJournal::decode(BatchJournal::encode(entries)), entries);
    EXPECT_EQ(BatchJournal::decode(BatchJournal::encode({})), std::vector<BatchJournal::Entry>{});
}

TEST(BatchJournal, RefusesAnythingButAWholeJournalOfThisVersion)
{
    TestFolder dir;
    const QByteArray good = BatchJournal::encode(
        entriesIn(dir, {{u"a"_s, u".nomira-1"_s, u"b"_s}, {u"b"_s, u".nomira-2"_s, u"a"_s}}));
    ASSERT_TRUE(BatchJournal::decode(good));
    const QByteArray a = dir.path(u"a"_s).toUtf8();
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"truncated in an entry", good.left(good.size() / 2)},
        {"truncated before the end", good.left(good.size() - 3)},
        {"empty", QByteArray()},
        {"not JSON", QByteArray("rename a to b")},
        {"other version", QByteArray(good).replace("\"version\":1", "\"version\":2")},
        {"version as text", QByteArray(good).replace("\"version\":1", "\"version\":\"1\"")},
        {"no entries", QByteArray("{\"version\":1}")},
        {"entry without final",
         QByteArray("{\"version\":1,\"entries\":[{\"original\":\"") + a + "\",\"temp\":\"" + a + "\"}]}"},
        {"temporary name not ours", QByteArray(good).replace(".nomira-1", "other-1")},
        {"entry leaving its folder",
         QByteArray(good).replace(dir.path(u"b"_s).toUtf8() + "\"}", "/etc/b\"}")},
    };
    for (const auto& [name, bytes] : bad)
        EXPECT_FALSE(BatchJournal::decode(bytes)) << name;
}

TEST(BatchJournal, IsOnDiskBeforeTheFirstMoveAndGoneAfterEveryOutcome)
{
    TestFolder dir;
    dir.create({u"a.txt"_s, u"b.txt"_s, u"same.txt"_s});
    std::optional<std::vector<BatchJournal::Entry>> seen;
    QString firstMoveTarget;
    bool privateFile = false;
    FileOps::setMoveHookForTesting([&](const QString&, const QString& to) -> std::optional<QString> {
        if (!seen) {
            QFile file(BatchJournal::path());
            struct stat st;
            privateFile = ::stat(QFile::encodeName(BatchJournal::path()).constData(), &st) == 0 &&
                          (st.st_mode & 0777) == 0600;
            file.open(QIODevice::ReadOnly);
            seen = BatchJournal::decode(file.readAll());
            firstMoveTarget = to;
        }
        return std::nullopt;
    });

    ASSERT_TRUE(
        RenameEngine::apply(
            dir.plan({{u"a.txt"_s, u"b.txt"_s}, {u"same.txt"_s, u"same.txt"_s}, {u"b.txt"_s, u"a.txt"_s}}))
            .ok());

    ASSERT_TRUE(seen.has_value()) << "a whole journal was in place at the first move";
    ASSERT_EQ(seen->size(), 2u) << "changed items only";
    EXPECT_EQ((*seen)[0].original, dir.url(u"a.txt"_s));
    EXPECT_EQ((*seen)[0].final, dir.url(u"b.txt"_s));
    EXPECT_EQ((*seen)[1].original, dir.url(u"b.txt"_s));
    EXPECT_EQ((*seen)[1].final, dir.url(u"a.txt"_s));
    const QRegularExpression tempName(
        QStringLiteral("^\\.nomira-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    for (const auto& entry : *seen)
        EXPECT_TRUE(tempName.match(entry.temp.lastPathComponent()).hasMatch())
            << entry.temp.path().toStdString();
    EXPECT_EQ(firstMoveTarget, (*seen)[0].temp.path())
        << "the journal names the temporary names actually used";
    EXPECT_TRUE(privateFile) << "readable by the user alone";
    EXPECT_TRUE(dir.journalFiles().isEmpty()) << "removed after success";

    FileOps::setMoveHookForTesting({});
    MoveFaults faults{{2}};
    faults.install();
    EXPECT_FALSE(RenameEngine::apply(dir.plan({{u"a.txt"_s, u"c.txt"_s}, {u"b.txt"_s, u"d.txt"_s}})).ok());
    EXPECT_TRUE(dir.journalFiles().isEmpty()) << "removed after a clean rollback";
    EXPECT_EQ(BatchJournal::recoverInterruptedBatch(), std::nullopt);
}

// Kills the batch, in effect, after every single move: the disk and the journal folder
// are captured right after move k and put back after the batch, then recovery runs.
// Whatever the moment, every file ends at its old name and nothing else is left.
TEST(BatchJournal, RecoveryRestoresTheOldNamesAfterACrashAtAnyMove)
{
    const std::vector<std::pair<QString, QString>> renames = {
        {u"a"_s, u"b"_s},         {u"b"_s, u"a"_s},                   // exchange
        {u"c"_s, u"d"_s},         {u"d"_s, u"e"_s}, {u"e"_s, u"c"_s}, // rotation
        {u"f"_s, u"g"_s},                                             // to a fresh name
        {u"keep"_s, u"keep"_s},                                       // unchanged
        {u"h.JPG"_s, u"h.jpg"_s},                                     // letter case only
    };
    const QStringList names = {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"keep"_s, u"h.JPG"_s};
    const int changed = 7;

    for (int k = 0; k <= 2 * changed; ++k) {
        SCOPED_TRACE(testing::Message() << "crash after move " << k);
        TestFolder dir;
        dir.create(names);
        const QString diskCopy = dir.journalDir() + QStringLiteral("-disk");
        const QString journalCopy = dir.journalDir() + QStringLiteral("-copy");
        int calls = 0;
        FileOps::setMoveHookForTesting([&](const QString& from, const QString& to) -> std::optional<QString> {
            ++calls;
            if (k == 0 && calls == 1) {
                snapshotFolder(dir.folder(), diskCopy);
                snapshotFolder(dir.journalDir(), journalCopy);
                return QStringLiteral("stop");
            }
            if (calls == k) {
                fs::rename(from.toStdString(), to.toStdString());
                snapshotFolder(dir.folder(), diskCopy);
                snapshotFolder(dir.journalDir(), journalCopy);
                fs::rename(to.toStdString(), from.toStdString());
                return QStringLiteral("stop");
            }
            return std::nullopt;
        });
        (void)RenameEngine::apply(dir.plan(renames));
        FileOps::setMoveHookForTesting({});
        restoreFolder(diskCopy, dir.folder());
        restoreFolder(journalCopy, dir.journalDir());

        int homeBefore = 0;
        for (const QString& name : names)
            homeBefore += dir.contents().value(name) == name;

        std::optional<QString> message = BatchJournal::recoverInterruptedBatch();

        // Before phase 2 every file can go home. In phase 2 the rollback runs first to
        // last: a file whose old name another file of the batch holds by then stays at
        // its new name and is listed, as after a failed batch.
        ASSERT_TRUE(message);
        QStringList lines = message->split(u'\n');
        const QStringList listed = lines.mid(2);
        int homeAfter = 0;
        const QMap<QString, QString> after = dir.contents();
        for (auto it = after.begin(); it != after.end(); ++it) {
            const bool home = it.key() == it.value();
            homeAfter += home;
            EXPECT_TRUE(home || listed.contains(dir.path(it.key())))
                << it.value().toStdString() << " lies at " << it.key().toStdString() << " unreported";
        }
        EXPECT_EQ(after.size(), names.size());
        EXPECT_EQ(lines[0], interrupted.arg(homeAfter - homeBefore));
        if (k <= changed) {
            EXPECT_EQ(homeAfter, names.size()) << "nothing can be in the way before phase 2";
        }
        EXPECT_TRUE(dir.journalFiles().isEmpty());
        EXPECT_EQ(BatchJournal::recoverInterruptedBatch(), std::nullopt) << "never twice";
    }
}

TEST(BatchJournal, RecoveryFromHandMadeStatesReportsWhatCannotGoBack)
{
    TestFolder dir;
    // x went to a temporary name, y already to its new name, z to a temporary name
    // but an outside file has taken its old name since.
    dir.write(QStringLiteral(".nomira-X"), u"x"_s);
    dir.write(QStringLiteral("y-new"), u"y"_s);
    dir.write(QStringLiteral(".nomira-Z"), u"z"_s);
    dir.write(QStringLiteral("z"), u"outside"_s);
    dir.write(QStringLiteral(".nomira-W"), u"w"_s);
    writeJournal(BatchJournal::encode(entriesIn(dir, {{u"y"_s, u".nomira-Y"_s, u"y-new"_s},
                                                      {u"x"_s, u".nomira-X"_s, u"x-new"_s},
                                                      {u"z"_s, u".nomira-Z"_s, u"z-new"_s},
                                                      {u"w"_s, u".nomira-W"_s, u"w-new"_s}})));

    std::optional<QString> message = BatchJournal::recoverInterruptedBatch();

    ASSERT_TRUE(message);
    const QStringList lines = message->split(u'\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], interrupted.arg(3));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("1 file chưa trả về được tên cũ")))
        << lines[1].toStdString();
    EXPECT_EQ(lines[2], dir.path(QStringLiteral(".nomira-Z")));
    QMap<QString, QString> expected{{u"x"_s, u"x"_s},
                                    {u"y"_s, u"y"_s},
                                    {u".nomira-Z"_s, u"z"_s},
                                    {u"z"_s, u"outside"_s},
                                    {u"w"_s, u"w"_s}};
    EXPECT_EQ(dir.contents(), expected) << "never replaces, never deletes";
    EXPECT_TRUE(dir.journalFiles().isEmpty());
}

TEST(BatchJournal, AnUnreadableJournalIsKeptAsItIsAndReportedOnce)
{
    TestFolder dir;
    dir.write(QStringLiteral(".nomira-A"), u"a"_s);
    const QByteArray whole = BatchJournal::encode(entriesIn(dir, {{u"a"_s, u".nomira-A"_s, u"b"_s}}));
    const QByteArray cut = whole.left(whole.size() - 10);
    writeJournal(cut);

    std::optional<QString> message = BatchJournal::recoverInterruptedBatch();

    ASSERT_TRUE(message);
    const QString prefix = QStringLiteral("Không đọc được nhật ký đổi tên: ");
    ASSERT_TRUE(message->startsWith(prefix)) << message->toStdString();
    QFile kept(message->mid(prefix.size()));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the message names where the journal lies";
    EXPECT_EQ(kept.readAll(), cut);
    EXPECT_EQ(dir.contents().value(u".nomira-A"_s), u"a"_s) << "nothing is guessed";
    EXPECT_EQ(BatchJournal::recoverInterruptedBatch(), std::nullopt) << "reported once";
}

TEST(BatchJournal, AJournalOfABatchStillRunningIsLeftAlone)
{
    TestFolder dir;
    dir.create({u"a"_s});
    BatchJournal::Session running;
    QString error;
    ASSERT_TRUE(running.begin(entriesIn(dir, {{u"a"_s, u".nomira-A"_s, u"b"_s}}), &error))
        << error.toStdString();
    EXPECT_EQ(BatchJournal::recoverInterruptedBatch(), std::nullopt);
    EXPECT_TRUE(QFile::exists(BatchJournal::path()));
}

TEST(BatchJournal, AJournalWriteCutShortIsClearedWithoutAMessage)
{
    TestFolder dir;
    dir.create({u"a"_s});
    const QString partial = BatchJournal::path() + u".new-0123"_s;
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\":1,\"entr");
    file.close();

    EXPECT_EQ(BatchJournal::recoverInterruptedBatch(), std::nullopt)
        << "no file moved before the journal was in place";
    EXPECT_FALSE(QFile::exists(partial));
    EXPECT_EQ(dir.contents().keys(), QStringList{u"a"_s});
}

TEST(BatchJournal, RecoveryBringsBackNamesThatAreNotUtf8ByteForByte)
{
    TestFolder dir;
    // Two names that decode alike: only the one the batch moved may get its file back.
    const QString latin1 = NativePath::decode("a\xff.txt");
    const QString lookAlike = u"a\uFFFD.txt"_s;
    const int fd = ::open(NativePath::encode(dir.path(u".nomira-1"_s)).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    dir.create({lookAlike});
    writeJournal(BatchJournal::encode(entriesIn(dir, {{latin1, u".nomira-1"_s, u"new.txt"_s}})));

    ASSERT_TRUE(BatchJournal::recoverInterruptedBatch());
    EXPECT_TRUE(FileOps::entryExists(dir.path(latin1)));
    EXPECT_FALSE(FileOps::entryExists(dir.path(u".nomira-1"_s)));
    EXPECT_EQ(dir.contents().value(lookAlike), lookAlike);
}
