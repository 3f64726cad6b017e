// SPDX-License-Identifier: GPL-3.0-or-later
#include "FilesTestUtil.h"

#include "files/BatchMove.h"
#include "platform/FileUrl.h"

#include <QFileInfo>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace fs = std::filesystem;

namespace
{

const QString interrupted = QStringLiteral("Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho %1 file.");
const QString unreadablePrefix = QStringLiteral("Không đọc được nhật ký đổi tên: ");
const QString someStem = QStringLiteral("rename-journal-11111111-2222-3333-4444-555555555555");

using Renames = std::vector<std::pair<QString, QString>>;

QString tempName(int i)
{
    return QStringLiteral(".nomira-00000000-0000-0000-0000-%1").arg(i, 12, 10, QLatin1Char('0'));
}

std::vector<RenameEngine::BatchJournal::Entry> entriesIn(const TestFolder& dir,
                                                         const std::vector<std::array<QString, 3>>& rows)
{
    std::vector<RenameEngine::BatchJournal::Entry> entries;
    for (const auto& [original, temp, final] : rows)
        entries.push_back({dir.url(original), dir.url(temp), dir.url(final)});
    return entries;
}

QString journalFile(const TestFolder& dir, const QString& suffix = QStringLiteral(".json"))
{
    return dir.journalDir() + u'/' + someStem + suffix;
}

void writeJournal(const TestFolder& dir, const QByteArray& bytes)
{
    QString error;
    ASSERT_TRUE(FileOps::writeFileDurably(journalFile(dir), bytes, &error)) << error.toStdString();
}

// Replaces the contents of `folder` by those of `from` (flat folders only).
void restoreFolder(const QString& from, const QString& folder)
{
    for (const auto& entry : fs::directory_iterator(folder.toStdString()))
        fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(from.toStdString()))
        fs::copy(entry.path(), fs::path(folder.toStdString()) / entry.path().filename());
}

// The files keep their identities (hard links, not copies): recovery checks them.
void linkFolder(const QString& from, const QString& folder)
{
    for (const auto& entry : fs::directory_iterator(folder.toStdString()))
        fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(from.toStdString()))
        fs::create_hard_link(entry.path(), fs::path(folder.toStdString()) / entry.path().filename());
}

void snapshotFolder(const QString& folder, const QString& to, bool linked = false)
{
    fs::remove_all(to.toStdString());
    fs::create_directories(to.toStdString());
    if (linked)
        linkFolder(folder, to);
    else
        restoreFolder(folder, to);
}

// Runs `action` with every move counted. Right after move number `crashAt` (0: before
// the first) the files and the journal folder are captured, and put back once `action`
// has returned: the disk as a kill at that moment leaves it. The moves numbered in
// `faults` fail. Returns whether the crash moment was reached.
template <class Action>
bool crashAfterMove(TestFolder& dir, int crashAt, const std::vector<int>& faults, Action action)
{
    const QString diskCopy = dir.journalDir() + QStringLiteral("-disk");
    const QString journalCopy = dir.journalDir() + QStringLiteral("-copy");
    int calls = 0;
    bool captured = false;
    auto capture = [&] {
        snapshotFolder(dir.folder(), diskCopy, true);
        snapshotFolder(dir.journalDir(), journalCopy);
        captured = true;
    };
    FileOps::setMoveHookForTesting([&](const QString& from, const QString& to) -> std::optional<QString> {
        ++calls;
        if (captured)
            return QStringLiteral("killed");
        if (crashAt == 0) {
            capture();
            return QStringLiteral("killed");
        }
        if (std::find(faults.begin(), faults.end(), calls) != faults.end())
            return QStringLiteral("injected failure");
        if (calls == crashAt) {
            const bool moved = !fs::exists(fs::symlink_status(to.toStdString()));
            if (moved)
                fs::rename(from.toStdString(), to.toStdString());
            capture();
            if (moved)
                fs::rename(to.toStdString(), from.toStdString());
            return QStringLiteral("killed");
        }
        return std::nullopt;
    });
    action();
    FileOps::setMoveHookForTesting({});
    if (captured) {
        linkFolder(diskCopy, dir.folder());
        restoreFolder(journalCopy, dir.journalDir());
    }
    return captured;
}

int homeCount(const TestFolder& dir, const QStringList& names)
{
    int home = 0;
    const QMap<QString, QString> now = dir.contents();
    for (const QString& name : names)
        home += now.value(name) == name;
    return home;
}

// Recovery brings every file home, says how many it moved, and leaves nothing behind.
void expectRecoveredHome(TestFolder& dir, const QStringList& names)
{
    const int before = homeCount(dir, names);
    const std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();
    if (before == names.size()) {
        EXPECT_EQ(message, std::nullopt);
    } else {
        EXPECT_EQ(message, interrupted.arg(names.size() - before));
    }
    QMap<QString, QString> expected;
    for (const QString& name : names)
        expected.insert(name, name);
    EXPECT_EQ(dir.contents(), expected);
    EXPECT_TRUE(dir.journalLeftovers().isEmpty()) << dir.journalLeftovers().join(u' ').toStdString();
    EXPECT_EQ(RenameEngine::BatchJournal::recoverInterruptedBatch(), std::nullopt) << "never twice";
}

struct CrashCase {
    const char* name;
    QStringList files;
    Renames renames;
};

// Exchanges, a rotation, a fresh name, a case-only change, and the shift where every
// new name is the next file's old one.
const std::vector<CrashCase>& crashCases()
{
    static const std::vector<CrashCase> cases = {
        {"mixed",
         {u"a"_s, u"b"_s, u"c"_s, u"d"_s, u"e"_s, u"f"_s, u"keep"_s, u"h.JPG"_s},
         {{u"a"_s, u"b"_s},
          {u"b"_s, u"a"_s},
          {u"c"_s, u"d"_s},
          {u"d"_s, u"e"_s},
          {u"e"_s, u"c"_s},
          {u"f"_s, u"g"_s},
          {u"keep"_s, u"keep"_s},
          {u"h.JPG"_s, u"h.jpg"_s}}},
        {"shift down",
         {u"01.jpg"_s, u"02.jpg"_s, u"03.jpg"_s, u"04.jpg"_s, u"05.jpg"_s},
         {{u"01.jpg"_s, u"00.jpg"_s},
          {u"02.jpg"_s, u"01.jpg"_s},
          {u"03.jpg"_s, u"02.jpg"_s},
          {u"04.jpg"_s, u"03.jpg"_s},
          {u"05.jpg"_s, u"04.jpg"_s}}},
        {"shift up",
         {u"01.jpg"_s, u"02.jpg"_s, u"03.jpg"_s, u"04.jpg"_s, u"05.jpg"_s},
         {{u"01.jpg"_s, u"02.jpg"_s},
          {u"02.jpg"_s, u"03.jpg"_s},
          {u"03.jpg"_s, u"04.jpg"_s},
          {u"04.jpg"_s, u"05.jpg"_s},
          {u"05.jpg"_s, u"06.jpg"_s}}},
    };
    return cases;
}

int changedCount(const Renames& renames)
{
    int changed = 0;
    for (const auto& [from, to] : renames)
        changed += from != to;
    return changed;
}

} // namespace

TEST(BatchJournal, EncodesAndDecodesEveryEntryExactly)
{
    TestFolder dir;
    const auto entries =
        entriesIn(dir, {{u"a \"quoted\" name.txt"_s, tempName(1), u"b\\back\tslash.txt"_s},
                        {u"ảnh\nmới.jpg"_s, tempName(2), u"Ảnh.jpg"_s},
                        {u"plain"_s, tempName(3), u"plain.txt"_s},
                        // bytes that are not UTF-8 (Latin-1, a stray 0xff) keep their bytes
                        {NativePath::decode("caf\xe9.txt"), tempName(4), NativePath::decode("a\xff\xfe.txt")},
                        {NativePath::decode("\xed\xa0\x80"), tempName(5), u"\U0001F600"_s}});
    EXPECT_EQ(RenameEngine::BatchJournal::decode(RenameEngine::BatchJournal::encode(entries)), entries);
    EXPECT_EQ(RenameEngine::BatchJournal::decode(RenameEngine::BatchJournal::encode({})),
              std::vector<RenameEngine::BatchJournal::Entry>{});
}

TEST(BatchJournal, RefusesAnythingButAWholeCleanJournalOfThisVersion)
{
    TestFolder dir;
    const QByteArray good = RenameEngine::BatchJournal::encode(
        entriesIn(dir, {{u"a"_s, tempName(1), u"b"_s}, {u"b"_s, tempName(2), u"a"_s}}));
    ASSERT_TRUE(RenameEngine::BatchJournal::decode(good));
    std::vector<RenameEngine::BatchJournal::Entry> identified =
        entriesIn(dir, {{u"a"_s, tempName(1), u"b"_s}});
    identified[0].file = FileOps::EntryId{1, 18446744073709551615ull};
    identified[0].folder = FileOps::EntryId{2, 3};
    EXPECT_EQ(RenameEngine::BatchJournal::decode(RenameEngine::BatchJournal::encode(identified)), identified)
        << "identities of 64 bits";
    const QByteArray a = dir.path(u"a"_s).toUtf8();
    const QByteArray b = dir.path(u"b"_s).toUtf8();
    const QByteArray folder = dir.folder().toUtf8();
    const QByteArray t1 = tempName(1).toUtf8();
    const std::vector<std::pair<const char*, QByteArray>> bad = {
        {"truncated in an entry", good.left(good.size() / 2)},
        {"truncated before the end", good.left(good.size() - 3)},
        {"empty", QByteArray()},
        {"not JSON", QByteArray("rename a to b")},
        {"other version", QByteArray(good).replace("\"version\":2", "\"version\":3")},
        {"version as text", QByteArray(good).replace("\"version\":2", "\"version\":\"2\"")},
        {"no entries", QByteArray("{\"version\":1}")},
        {"entry without final",
         QByteArray("{\"version\":1,\"entries\":[{\"original\":\"") + a + "\",\"temp\":\"" + a + "\"}]}"},
        {"temporary name not ours", QByteArray(good).replace(".nomira-", "other-")},
        {"temporary name without a UUID", QByteArray(good).replace(t1, ".nomira-1")},
        {"entry leaving its folder", QByteArray(good).replace(b + "\"}", "/etc/b\"}")},
        {"relative path", QByteArray(good).replace("\"" + a + "\"", "\"a\"")},
        {"dot-dot component", QByteArray(good).replace(folder + "/b\"}", folder + "/../b\"}")},
        {"dot component", QByteArray(good).replace("\"" + a + "\"", "\"" + folder + "/./a\"")},
        {"two entries with one temporary name", QByteArray(good).replace(tempName(2).toUtf8(), t1)},
        {"a file to its own name", QByteArray(good).replace(b + "\"}", a + "\"}")},
        {"a NUL in a path", QByteArray(good).replace("\"" + a + "\"", "\"" + a + "\\u0000x\"")},
        {"a temporary name in another folder", QByteArray(good).replace(folder + "/" + t1, "/tmp/" + t1)},
        {"a file's identity without its folder's",
         QByteArray(good).replace("\"original\":", "\"file\":\"1:2\",\"original\":")},
        {"an identity that is no number", QByteArray(good).replace("\"original\":",
                                                                   "\"file\":\"x:2\",\"folder\":\"1:2\",\"original\":")},
        {"two spellings of one name",
         RenameEngine::BatchJournal::encode(
             entriesIn(dir, {{u"café"_s, tempName(1), u"x"_s},
                             {u"caf"_s + QChar(0xDCC3) + QChar(0xDCA9), tempName(2), u"y"_s}}))},
        {"more entries than a batch can make", [&] {
             std::vector<std::array<QString, 3>> rows;
             for (int i = 0; i < 20001; ++i)
                 rows.push_back({u"f%1"_s.arg(i), tempName(i), u"g%1"_s.arg(i)});
             return RenameEngine::BatchJournal::encode(entriesIn(dir, rows));
         }()},
    };
    for (const auto& [name, bytes] : bad)
        EXPECT_FALSE(RenameEngine::BatchJournal::decode(bytes)) << name;
}

TEST(BatchJournal, IsOnDiskBeforeTheFirstMoveAndGoneAfterEveryCleanOutcome)
{
    TestFolder dir;
    dir.create({u"a.txt"_s, u"b.txt"_s, u"same.txt"_s});
    std::optional<std::vector<RenameEngine::BatchJournal::Entry>> seen;
    QString firstMoveTarget;
    bool privateFile = false;
    FileOps::setMoveHookForTesting([&](const QString&, const QString& to) -> std::optional<QString> {
        if (!seen) {
            const QStringList journals = dir.journalFiles();
            if (journals.size() != 1)
                return std::nullopt;
            const QString path = dir.journalDir() + u'/' + journals[0];
            struct stat st;
            privateFile =
                ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 0777) == 0600;
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            seen = RenameEngine::BatchJournal::decode(file.readAll());
            firstMoveTarget = to;
        }
        return std::nullopt;
    });

    ASSERT_TRUE(
        RenameEngine::apply(
            dir.plan({{u"a.txt"_s, u"b.txt"_s}, {u"same.txt"_s, u"same.txt"_s}, {u"b.txt"_s, u"a.txt"_s}}))
            .ok());

    ASSERT_TRUE(seen.has_value()) << "one whole journal was in place at the first move";
    ASSERT_EQ(seen->size(), 2u) << "changed items only";
    EXPECT_EQ((*seen)[0].original, dir.url(u"a.txt"_s));
    EXPECT_EQ((*seen)[0].final, dir.url(u"b.txt"_s));
    EXPECT_EQ((*seen)[1].original, dir.url(u"b.txt"_s));
    EXPECT_EQ((*seen)[1].final, dir.url(u"a.txt"_s));
    EXPECT_EQ(firstMoveTarget, (*seen)[0].temp.path())
        << "the journal names the temporary names actually used";
    EXPECT_TRUE(privateFile) << "readable by the user alone";
    EXPECT_TRUE(dir.journalLeftovers().isEmpty()) << "removed after success";

    FileOps::setMoveHookForTesting({});
    MoveFaults faults{{2}};
    faults.install();
    EXPECT_FALSE(RenameEngine::apply(dir.plan({{u"a.txt"_s, u"c.txt"_s}, {u"b.txt"_s, u"d.txt"_s}})).ok());
    EXPECT_TRUE(dir.journalLeftovers().isEmpty()) << "removed after a clean rollback";
    EXPECT_EQ(RenameEngine::BatchJournal::recoverInterruptedBatch(), std::nullopt);
}

// A kill after every single move of both phases: every file comes home, and the count
// says how many moved. Shifts need a second pass: the first file's old name is held by
// its neighbour at its new name until the neighbour has gone home.
TEST(BatchJournal, RecoveryAfterAKillAtAnyMoveBringsEveryFileHome)
{
    for (const CrashCase& c : crashCases()) {
        const int changed = changedCount(c.renames);
        for (int k = 0; k <= 2 * changed; ++k) {
            SCOPED_TRACE(testing::Message() << c.name << ", killed after move " << k);
            TestFolder dir;
            dir.create(c.files);
            ASSERT_TRUE(crashAfterMove(dir, k, {}, [&] { (void)RenameEngine::apply(dir.plan(c.renames)); }));
            expectRecoveredHome(dir, c.files);
        }
    }
}

// A fault at any move starts the rollback inside the run; a kill at any move of that
// rollback, and then a kill at any move of the next start's recovery, still end with
// every file home and a truthful count at each step.
TEST(BatchJournal, RollbacksAndRecoveriesCutShortAreFinishedByTheNextStart)
{
    for (const CrashCase& c : crashCases()) {
        const int changed = changedCount(c.renames);
        for (int fault = 1; fault <= 2 * changed; ++fault) {
            for (int kill = fault + 1;; ++kill) {
                SCOPED_TRACE(testing::Message()
                             << c.name << ", fault at move " << fault << ", killed after move " << kill);
                TestFolder dir;
                dir.create(c.files);
                if (!crashAfterMove(dir, kill, {fault},
                                    [&] { (void)RenameEngine::apply(dir.plan(c.renames)); }))
                    break; // the rollback had ended
                // The next start is killed too, at its second move.
                if (crashAfterMove(dir, 2, {},
                                   [&] { (void)RenameEngine::BatchJournal::recoverInterruptedBatch(); })) {
                    EXPECT_EQ(dir.journalFiles().size(), 1);
                }
                expectRecoveredHome(dir, c.files);
            }
        }
    }
}

TEST(BatchJournal, ABatchStoppedByAFaultThatStrandsFilesKeepsItsJournalForTheNextStart)
{
    // A folder turned read-only in phase 2: every move from the third on fails. Root
    // ignores permissions, so the seam plays the folder.
    TestFolder dir;
    const QStringList names = {u"1"_s, u"2"_s, u"3"_s, u"4"_s};
    dir.create(names);
    MoveFaults readOnly;
    for (int move = 7; move <= 30; ++move)
        readOnly.failing.push_back(move);
    readOnly.install();

    RenameEngine::ApplyResult result = RenameEngine::apply(
        dir.plan({{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}, {u"3"_s, u"c"_s}, {u"4"_s, u"d"_s}}));
    FileOps::setMoveHookForTesting({});

    ASSERT_FALSE(result.ok());
    ASSERT_EQ(result.error->stranded.size(), 4u);
    EXPECT_EQ(result.error->stranded[0],
              (RenameEngine::StrandedFile{dir.url(u"a"_s), false, dir.url(u"1"_s)}));
    EXPECT_EQ(result.error->stranded[1],
              (RenameEngine::StrandedFile{dir.url(u"b"_s), false, dir.url(u"2"_s)}));
    const FileUrl temp3 = result.error->stranded[2].url;
    const FileUrl temp4 = result.error->stranded[3].url;
    EXPECT_TRUE(result.error->stranded[2].temporary);
    EXPECT_TRUE(temp3.lastPathComponent().startsWith(u".nomira-"_s));
    EXPECT_EQ(dir.contents().value(temp4.lastPathComponent()), u"4"_s);
    EXPECT_EQ(
        result.error->errorDescription().split(u'\n'),
        (QStringList{
            u"injected failure moving "_s + dir.path(u"3"_s), u"4 file chưa trả về được tên cũ:"_s,
            dir.path(u"a"_s) + u" (tên mới, tên cũ là 1)"_s, dir.path(u"b"_s) + u" (tên mới, tên cũ là 2)"_s,
            temp3.path() + u" (tên tạm, tên cũ là 3)"_s, temp4.path() + u" (tên tạm, tên cũ là 4)"_s,
            u"Tên tạm bắt đầu bằng .nomira- là file ẩn, bấm Ctrl+H trong trình quản lý file để thấy."_s,
            u"Nomira đã ghi lại tên cũ của các file này và sẽ thử trả lại khi mở lần sau."_s}));
    EXPECT_EQ(dir.journalFiles().size(), 1) << "the old names outlive the process";

    // The folder is writable again at the next start.
    expectRecoveredHome(dir, names);
}

TEST(BatchJournal, FilesThatCannotBeReachedKeepTheJournalUntilTheyCanBe)
{
    TestFolder dir;
    const QStringList names = {u"1"_s, u"2"_s, u"3"_s};
    dir.create(names);
    crashAfterMove(dir, 4, {}, [&] {
        (void)RenameEngine::apply(dir.plan({{u"1"_s, u"a"_s}, {u"2"_s, u"b"_s}, {u"3"_s, u"c"_s}}));
    });
    const QString away = dir.folder() + QStringLiteral("-away");
    ASSERT_TRUE(QDir().rename(dir.folder(), away));

    const std::optional<QString> unreachable = RenameEngine::BatchJournal::recoverInterruptedBatch();
    ASSERT_TRUE(unreachable);
    EXPECT_EQ(
        unreachable->split(u'\n'),
        (QStringList{interrupted.arg(0), u"3 file chưa tới được (thư mục đã bị dời đi hoặc ổ đĩa chưa gắn "
                                         u"vào). Nomira sẽ thử lại khi mở lần sau."_s}));
    EXPECT_EQ(dir.journalFiles().size(), 1);

    // An empty folder where the files were (a mount point without its drive) is no
    // better: none of the batch's names is there.
    ASSERT_TRUE(QDir().mkpath(dir.folder()));
    EXPECT_TRUE(RenameEngine::BatchJournal::recoverInterruptedBatch()->contains(u"3 file chưa tới được"_s));

    ASSERT_TRUE(QDir().rmdir(dir.folder()));
    ASSERT_TRUE(QDir().rename(away, dir.folder()));
    expectRecoveredHome(dir, names);
}

// Another batch of this user runs while a stopped one's journal is on disk: it never
// writes over that journal; it brings the stopped batch's files home before its first
// move, and then does not start, since its plan was made against the disk as it was.
TEST(BatchJournal, ABatchStartedAfterAKilledOneRecoversItFirstAndNeverLosesItsRecord)
{
    TestFolder dir;
    dir.create({u"k1"_s, u"k2"_s, u"k3"_s, u"other"_s});
    crashAfterMove(dir, 2, {}, [&] {
        (void)RenameEngine::apply(dir.plan({{u"k1"_s, u"x1"_s}, {u"k2"_s, u"x2"_s}, {u"k3"_s, u"x3"_s}}));
    });
    ASSERT_EQ(dir.temporaryNames().size(), 2);

    // A third batch is running (its lock is held): its journal is left alone.
    const QString live =
        dir.journalDir() + QStringLiteral("/rename-journal-99999999-2222-3333-4444-555555555555");
    QString error;
    ASSERT_TRUE(FileOps::writeFileDurably(
        live + QStringLiteral(".json"),
        RenameEngine::BatchJournal::encode(entriesIn(dir, {{u"k1"_s, tempName(7), u"y1"_s}})), &error));
    FileLock liveLock(live + QStringLiteral(".lock"), std::chrono::milliseconds(0));
    ASSERT_TRUE(liveLock.acquired());

    MoveFaults counter;
    counter.install();
    RenameEngine::ApplyResult second = RenameEngine::apply(dir.plan({{u"other"_s, u"other2"_s}}), {});
    ASSERT_TRUE(second.recovered);
    EXPECT_EQ(*second.recovered, interrupted.arg(2));
    EXPECT_EQ(counter.calls, 2) << "the two moves home and nothing of the second batch";
    EXPECT_EQ(dir.contents().keys(), (QStringList{u"k1"_s, u"k2"_s, u"k3"_s, u"other"_s}));

    RenameEngine::ApplyResult again = RenameEngine::apply(dir.plan({{u"other"_s, u"other2"_s}}), {});
    EXPECT_TRUE(again.ok());
    EXPECT_EQ(dir.journalFiles(), QStringList{QFileInfo(live).fileName() + QStringLiteral(".json")})
        << "only the running batch's journal remains";
}

TEST(BatchJournal, WaitingForAnotherBatchIsBoundedAndFailsBeforeAnyMove)
{
    TestFolder dir;
    dir.create({u"a"_s});
    FileLock other(dir.journalDir() + QStringLiteral("/rename-batch.lock"), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.acquired());
    MoveFaults counter;
    counter.install();

    RenameEngine::ApplyResult result =
        RenameEngine::apply(dir.plan({{u"a"_s, u"b"_s}}), std::chrono::milliseconds(30));

    ASSERT_FALSE(result.ok());
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->errorDescription(), u"Một lần đổi tên khác đang chạy, hãy thử lại khi nó xong"_s);
    EXPECT_EQ(counter.calls, 0);
    EXPECT_TRUE(dir.journalFiles().isEmpty());
}

// The states a kill between link() and unlink() leaves on file systems that refuse the
// no-replace flag: one file under two names of one entry. Only the extra name goes.
TEST(BatchJournal, AFileUnderTwoNamesOfOneEntryKeepsOnlyItsOldName)
{
    struct Case {
        const char* name;
        QString first, second; // the two names of the file
        bool phase2;
    };
    const QString temp = tempName(1);
    const std::vector<Case> cases = {
        {"phase 1: old and temporary name", u"a"_s, temp, false},
        {"phase 2: temporary and new name", temp, u"b"_s, true},
        {"rollback: new and old name", u"b"_s, u"a"_s, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.write(c.first, u"a"_s);
        ASSERT_EQ(::link(QFile::encodeName(dir.path(c.first)).constData(),
                         QFile::encodeName(dir.path(c.second)).constData()),
                  0);
        writeJournal(dir, RenameEngine::BatchJournal::encode(entriesIn(dir, {{u"a"_s, temp, u"b"_s}})));
        if (c.phase2)
            FileOps::touchFile(journalFile(dir, QStringLiteral(".phase2")));

        (void)RenameEngine::BatchJournal::recoverInterruptedBatch();

        EXPECT_EQ(dir.contents(), (QMap<QString, QString>{{u"a"_s, u"a"_s}}));
        EXPECT_TRUE(dir.journalLeftovers().isEmpty());
    }
}

TEST(BatchJournal, RecoveryFromHandMadeStatesReportsWhereEachFileStays)
{
    TestFolder dir;
    // Phase 1 was cut short: x and z went to temporary names, y never moved; an
    // outside file has since taken z's old name.
    dir.write(tempName(1), u"x"_s);
    dir.write(u"y"_s, u"y"_s);
    dir.write(tempName(3), u"z"_s);
    dir.write(u"z"_s, u"outside"_s);
    writeJournal(dir,
                 RenameEngine::BatchJournal::encode(entriesIn(dir, {{u"x"_s, tempName(1), u"x-new"_s},
                                                                    {u"z"_s, tempName(3), u"z-new"_s},
                                                                    {u"y"_s, tempName(2), u"y-new"_s}})));

    std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();

    ASSERT_TRUE(message);
    EXPECT_EQ(message->split(u'\n').mid(0, 3),
              (QStringList{interrupted.arg(1), u"1 file chưa trả về được tên cũ:"_s,
                           dir.path(tempName(3)) + u" (tên tạm, tên cũ là z)"_s}));
    EXPECT_EQ(dir.contents(),
              (QMap<QString, QString>{
                  {u"x"_s, u"x"_s}, {u"y"_s, u"y"_s}, {tempName(3), u"z"_s}, {u"z"_s, u"outside"_s}}))
        << "never replaces, never deletes";
    EXPECT_EQ(dir.journalFiles().size(), 1) << "z's old name is still on record";

    ASSERT_TRUE(QFile::remove(dir.path(u"z"_s)));
    EXPECT_EQ(RenameEngine::BatchJournal::recoverInterruptedBatch(), interrupted.arg(1));
    EXPECT_TRUE(dir.journalLeftovers().isEmpty());
}

// Recovery obeys only journals that Nomira wrote: anything else is set aside untouched,
// reported once, and no file moves. A FIFO never hangs the start.
TEST(BatchJournal, JournalsNomiraDidNotWriteAreSetAsideUntouched)
{
    struct Case {
        const char* name;
        std::function<void(const TestFolder&, const QString& path, const QByteArray& good)> make;
    };
    const std::vector<Case> cases = {
        {"cut short",
         [](const TestFolder&, const QString& path, const QByteArray& good) {
             QString error;
             FileOps::writeFileDurably(path, good.left(good.size() - 10), &error);
         }},
        {"readable by others",
         [](const TestFolder&, const QString& path, const QByteArray& good) {
             QString error;
             FileOps::writeFileDurably(path, good, &error);
             ::chmod(QFile::encodeName(path).constData(), 0644);
         }},
        {"a link to a journal",
         [](const TestFolder& dir, const QString& path, const QByteArray& good) {
             const QString elsewhere = dir.journalDir() + QStringLiteral("-elsewhere");
             QString error;
             FileOps::writeFileDurably(elsewhere, good, &error);
             ::symlink(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path).constData());
         }},
        {"a FIFO", [](const TestFolder&, const QString& path,
                      const QByteArray&) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }},
        {"a folder", [](const TestFolder&, const QString& path, const QByteArray&) { QDir().mkpath(path); }},
        {"a relative path",
         [](const TestFolder& dir, const QString& path, const QByteArray& good) {
             QString error;
             FileOps::writeFileDurably(path, QByteArray(good).replace(dir.path(u"a"_s).toUtf8(), "a"),
                                       &error);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.write(tempName(1), u"a"_s);
        const QByteArray good =
            RenameEngine::BatchJournal::encode(entriesIn(dir, {{u"a"_s, tempName(1), u"b"_s}}));
        c.make(dir, journalFile(dir), good);

        std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();

        ASSERT_TRUE(message);
        ASSERT_TRUE(message->startsWith(unreadablePrefix)) << message->toStdString();
        EXPECT_TRUE(fs::exists(fs::symlink_status(message->mid(unreadablePrefix.size()).toStdString())))
            << "the message names where the journal lies";
        EXPECT_EQ(dir.contents(), (QMap<QString, QString>{{tempName(1), u"a"_s}})) << "nothing is guessed";
        EXPECT_EQ(RenameEngine::BatchJournal::recoverInterruptedBatch(), std::nullopt) << "reported once";
    }
}

TEST(BatchJournal, AJournalWriteCutShortIsClearedWithoutAMessage)
{
    TestFolder dir;
    dir.create({u"a"_s});
    const QString partial = journalFile(dir, QStringLiteral(".json.new-0123"));
    QFile file(partial);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{\"version\":1,\"entr");
    file.close();
    FileOps::touchFile(journalFile(dir, QStringLiteral(".lock")));

    EXPECT_EQ(RenameEngine::BatchJournal::recoverInterruptedBatch(), std::nullopt)
        << "no file moved before the journal was in place";
    EXPECT_TRUE(dir.journalLeftovers().isEmpty());
    EXPECT_EQ(dir.contents().keys(), QStringList{u"a"_s});
}

TEST(BatchJournal, RecoveryBringsBackNamesThatAreNotUtf8ByteForByte)
{
    TestFolder dir;
    // Two names that decode alike: only the one the batch moved may get its file back.
    const QString latin1 = NativePath::decode("a\xff.txt");
    const QString lookAlike = u"a\uFFFD.txt"_s;
    const int fd = ::open(NativePath::encode(dir.path(tempName(1))).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    dir.create({lookAlike});
    writeJournal(dir,
                 RenameEngine::BatchJournal::encode(entriesIn(dir, {{latin1, tempName(1), u"new.txt"_s}})));

    ASSERT_TRUE(RenameEngine::BatchJournal::recoverInterruptedBatch());
    EXPECT_TRUE(FileOps::entryExists(dir.path(latin1)));
    EXPECT_FALSE(FileOps::entryExists(dir.path(tempName(1))));
    EXPECT_EQ(dir.contents().value(lookAlike), lookAlike);
}

namespace
{

// How the folder of a running batch is taken away: renamed, with a new folder made at
// its path holding files of the same names, or with a link there to such a folder.
enum class Replacement { swapped, linked };

struct ReplacedFolderCase {
    const char* name;
    Replacement replacement;
    int atMove; // the move before which the folder is replaced: 3 in phase 1, 7 in phase 2
};

const std::vector<ReplacedFolderCase> replacedFolderCases = {
    {"swapped in phase 1", Replacement::swapped, 3},
    {"swapped in phase 2", Replacement::swapped, 7},
    {"linked in phase 1", Replacement::linked, 3},
    {"linked in phase 2", Replacement::linked, 7},
};

const Renames shiftUp = {{u"a"_s, u"b"_s}, {u"b"_s, u"c"_s}, {u"c"_s, u"d"_s}, {u"d"_s, u"e"_s}};
const QStringList shiftNames = {u"a"_s, u"b"_s, u"c"_s, u"d"_s};

// Moves the batch's folder to "<folder>-moved" and puts another folder, or a link to
// one, in its place, with files of every name of the batch ("decoy <name>" inside).
QString replaceFolder(const TestFolder& dir, Replacement replacement)
{
    const QString moved = dir.folder() + QStringLiteral("-moved");
    const QString decoy = dir.folder() + QStringLiteral("-decoy");
    fs::rename(dir.folder().toStdString(), moved.toStdString());
    const QString made = replacement == Replacement::swapped ? dir.folder() : decoy;
    fs::create_directories(made.toStdString());
    for (const QString& name : shiftNames + QStringList{u"e"_s}) {
        QFile file(made + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("decoy " + name.toUtf8());
    }
    if (replacement == Replacement::linked)
        fs::create_directory_symlink(decoy.toStdString(), dir.folder().toStdString());
    return moved;
}

QMap<QString, QString> decoys()
{
    QMap<QString, QString> files;
    for (const QString& name : shiftNames + QStringList{u"e"_s})
        files.insert(name, u"decoy "_s + name);
    return files;
}

} // namespace

// A batch killed after its folder was replaced: the folder at the path is not the
// batch's, so nothing in it is touched; the files count as out of reach and their
// journal stays until the folder is back.
TEST(BatchJournal, AFolderReplacedBeforeAKillIsOutOfReachUntilItIsBack)
{
    for (const ReplacedFolderCase& c : replacedFolderCases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.create(shiftNames);
        const QString journalCopy = dir.journalDir() + QStringLiteral("-copy");
        QString moved;
        int calls = 0;
        FileOps::setMoveHookForTesting([&](const QString&, const QString&) -> std::optional<QString> {
            if (++calls == c.atMove) {
                moved = replaceFolder(dir, c.replacement);
                snapshotFolder(dir.journalDir(), journalCopy); // the kill
            }
            return calls >= c.atMove ? std::optional<QString>(u"killed"_s) : std::nullopt;
        });
        EXPECT_FALSE(RenameEngine::apply(dir.plan(shiftUp)).ok());
        FileOps::setMoveHookForTesting({});
        restoreFolder(journalCopy, dir.journalDir());

        const std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains(u"chưa tới được"_s)) << message->toStdString();
        EXPECT_EQ(dir.contents(), decoys()) << "nothing in the new folder is touched";
        QDir movedDir(moved);
        EXPECT_EQ(movedDir.entryList(QDir::Files | QDir::Hidden).size(), 4);
        EXPECT_FALSE(dir.journalFiles().isEmpty()) << "the journal stays for the folder's return";

        // The folder comes back: its files come home.
        fs::remove_all(dir.folder().toStdString());
        fs::remove_all((dir.folder() + QStringLiteral("-decoy")).toStdString());
        fs::rename(moved.toStdString(), dir.folder().toStdString());
        ASSERT_TRUE(RenameEngine::BatchJournal::recoverInterruptedBatch());
        QMap<QString, QString> home;
        for (const QString& name : shiftNames)
            home.insert(name, name);
        EXPECT_EQ(dir.contents(), home);
        EXPECT_TRUE(dir.journalLeftovers().isEmpty());
    }
}

// A move that fails after the folder was replaced: the rollback works in the folder the
// batch holds, and brings its files home there; the new folder is never touched.
TEST(BatchJournal, TheRollbackAfterAFolderWasReplacedStaysInTheBatchsFolder)
{
    for (const ReplacedFolderCase& c : replacedFolderCases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.create(shiftNames);
        QString moved;
        int calls = 0;
        FileOps::setMoveHookForTesting([&](const QString&, const QString&) -> std::optional<QString> {
            if (++calls != c.atMove)
                return std::nullopt;
            moved = replaceFolder(dir, c.replacement);
            return u"injected failure"_s;
        });
        const RenameEngine::ApplyResult result = RenameEngine::apply(dir.plan(shiftUp));
        FileOps::setMoveHookForTesting({});
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->stranded.empty());
        EXPECT_EQ(dir.contents(), decoys());
        QStringList names = QDir(moved).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(names, shiftNames) << names.join(u' ').toStdString();
        for (const QString& name : shiftNames) {
            QFile file(moved + u'/' + name);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            EXPECT_EQ(QString::fromUtf8(file.readAll()), name);
        }
        EXPECT_TRUE(dir.journalLeftovers().isEmpty());
    }
}

// A journal that names files no batch touched, at the names it calls new: the start
// does not rename them. A journal with identities names other files; one without
// (an earlier version's) cannot vouch for files unchanged since it was written.
TEST(BatchJournal, FilesAJournalCannotVouchForStayWhereTheyAre)
{
    struct Case {
        const char* name;
        bool identified;
    };
    for (const Case& c : {Case{"with identities", true}, Case{"of an earlier version", false}}) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.create({u"victim"_s});
        std::vector<RenameEngine::BatchJournal::Entry> entries =
            entriesIn(dir, {{u"target"_s, tempName(1), u"victim"_s}});
        if (c.identified) {
            entries[0].file = FileOps::EntryId{1, 1}; // another file
            entries[0].folder = FileOps::entryId(dir.folder());
        }
        writeJournal(dir, RenameEngine::BatchJournal::encode(entries));
        FileOps::touchFile(journalFile(dir, QStringLiteral(".phase2")));
        // Written after the file last changed, as a journal naming a file it never moved is.
        const auto later = fs::file_time_type::clock::now() + std::chrono::hours(1);
        fs::last_write_time(journalFile(dir).toStdString(), later);

        const std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();

        ASSERT_TRUE(message);
        EXPECT_TRUE(message->contains(dir.path(u"victim"_s))) << message->toStdString();
        EXPECT_EQ(dir.contents(), (QMap<QString, QString>{{u"victim"_s, u"victim"_s}}));
    }
}

// On a file system that keeps no modes (FAT, exFAT, NTFS, SMB) a journal shows the
// mount's mode: it is still Nomira's own, and is recovered. Links, FIFOs and the files
// of other users stay refused there too.
TEST(BatchJournal, AJournalOnAFileSystemWithoutModesIsRecovered)
{
    struct Case {
        const char* name;
        bool storesModes;
        bool fifo;
        bool recovered;
    };
    const std::vector<Case> cases = {
        {"mode 0700 where modes are kept", true, false, false},
        {"mode 0700 where none are kept", false, false, true},
        {"a FIFO where none are kept", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestFolder dir;
        dir.write(tempName(1), u"a"_s);
        const QByteArray good =
            RenameEngine::BatchJournal::encode(entriesIn(dir, {{u"a"_s, tempName(1), u"b"_s}}));
        if (c.fifo) {
            ::mkfifo(QFile::encodeName(journalFile(dir)).constData(), 0700);
        } else {
            writeJournal(dir, good);
            ::chmod(QFile::encodeName(journalFile(dir)).constData(), 0700);
        }
        setStoresFileModesForTesting(c.storesModes);
        const std::optional<QString> message = RenameEngine::BatchJournal::recoverInterruptedBatch();
        setStoresFileModesForTesting(std::nullopt);

        ASSERT_TRUE(message);
        EXPECT_EQ(message->startsWith(unreadablePrefix), !c.recovered) << message->toStdString();
        EXPECT_EQ(dir.contents().contains(u"a"_s), c.recovered);
    }
}
