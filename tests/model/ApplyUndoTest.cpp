// SPDX-License-Identifier: GPL-3.0-or-later
#include "ModelTestSupport.h"

#include "platform/FileOps.h"

#include <QFile>

namespace
{

class ApplyUndoTest : public ModelTest
{
protected:
    // The files, made on disk and listed in the given order, each with its date.
    void listFiles(const QStringList& names)
    {
        std::vector<RenameFile> files;
        int second = 1000;
        for (const QString& name : names)
            files.push_back({makeFile(name), QDateTime::fromSecsSinceEpoch(second++)});
        model.setFiles(std::move(files));
    }

    void setPrefix(const QString& prefix)
    {
        RenameRules rules;
        rules.prefix = prefix;
        model.setRules(rules);
    }

    // Every file's bytes (its original name) lie at the name given for it.
    void expectContents(const QStringList& originals, const QStringList& now)
    {
        for (qsizetype i = 0; i < originals.size(); ++i)
            EXPECT_EQ(contentAt(now[i]), originals[i].toUtf8()) << now[i].toStdString();
    }

    RenameModel model;
};

TEST_F(ApplyUndoTest, ApplyRenamesListAndDiskKeepsDatesAndResetsRules)
{
    listFiles(strings({"a.txt", "b.txt", "c.txt"}));
    const std::vector<RenameFile> before = model.files();
    model.setOrder(SortOrder::name);
    setPrefix(QStringLiteral("x-"));

    model.apply();

    EXPECT_EQ(entries(), strings({"x-a.txt", "x-b.txt", "x-c.txt"}));
    expectContents(strings({"a.txt", "b.txt", "c.txt"}), strings({"x-a.txt", "x-b.txt", "x-c.txt"}));
    ASSERT_EQ(model.files().size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(model.files()[i].url, urlOf(QStringLiteral("x-") + before[i].url.lastPathComponent()));
        EXPECT_EQ(model.files()[i].date, before[i].date);
    }
    const MoveList expectedLog = {
        {urlOf(QStringLiteral("x-a.txt")), urlOf(QStringLiteral("a.txt"))},
        {urlOf(QStringLiteral("x-b.txt")), urlOf(QStringLiteral("b.txt"))},
        {urlOf(QStringLiteral("x-c.txt")), urlOf(QStringLiteral("c.txt"))},
    };
    EXPECT_EQ(model.undoLog(), expectedLog);
    EXPECT_EQ(model.rules(), RenameRules{});
    EXPECT_EQ(model.order(), SortOrder::name);
    EXPECT_EQ(model.message(), appliedText(3));
}

// A name taken on disk after the preview was drawn: the click re-plans, finds the
// problem, moves nothing and says so; with no name to change, nothing at all happens.
TEST_F(ApplyUndoTest, ApplyThatFindsAProblemAtTheClickSaysSoAndMovesNothing)
{
    listFiles(strings({"a.txt", "b.txt"}));
    const MoveList log{{urlOf(QStringLiteral("n.txt")), urlOf(QStringLiteral("o.txt"))}};
    model.setUndoLog(log);
    const std::vector<RenameFile> files = model.files();

    setPrefix(QString());
    QSignalSpy silent(&model, &RenameModel::messageChanged);
    model.apply();
    EXPECT_EQ(silent.count(), 0) << "nothing would change";

    setPrefix(QStringLiteral("x-"));
    ASSERT_TRUE(model.plan().canApply());
    makeFile(QStringLiteral("x-b.txt")); // an outside file takes b.txt's new name
    QSignalSpy message(&model, &RenameModel::messageChanged);
    model.apply();

    EXPECT_EQ(message.count(), 1);
    EXPECT_EQ(model.message(),
              QStringLiteral(
                  "Chưa đổi tên file nào: 1 tên mới cần sửa. Các tên có vấn đề được đánh dấu trong bảng."));
    EXPECT_EQ(model.plan().problemCount(), 1) << "the preview shows the problem";
    EXPECT_EQ(model.files(), files);
    EXPECT_EQ(model.rules().prefix, QStringLiteral("x-"));
    EXPECT_EQ(model.undoLog(), log);
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt", "x-b.txt"}));
}

// Another window or program is renaming: the window's apply does not wait on its
// thread; it fails at once, before any move, and says why.
TEST_F(ApplyUndoTest, ApplyWhileAnotherBatchRunsFailsAtOnceWithAMessage)
{
    listFiles(strings({"a.txt"}));
    setPrefix(QStringLiteral("x-"));
    FileLock other(journalDir.filePath(QStringLiteral("rename-batch.lock")), std::chrono::milliseconds(0));
    ASSERT_TRUE(other.acquired());

    model.apply();

    EXPECT_EQ(model.message(),
              QStringLiteral("Không đổi tên được: Một lần đổi tên khác đang chạy, hãy thử lại khi "
                             "nó xong. Các file đã được giữ nguyên tên cũ."));
    EXPECT_EQ(entries(), strings({"a.txt"}));
    EXPECT_TRUE(model.undoLog().empty());
}

// A batch of another run was killed: the next apply brings its files home first and
// stops there, since the preview was drawn against the disk as it was; the next click
// applies.
TEST_F(ApplyUndoTest, ApplyAfterAKilledBatchRecoversItFirstAndSaysSo)
{
    listFiles(strings({"a.txt"}));
    setPrefix(QStringLiteral("x-"));
    const QString temp = QStringLiteral(".nomira-00000000-0000-0000-0000-000000000001");
    makeFile(temp);
    const QByteArray journal = RenameEngine::BatchJournal::encode(
        {{urlOf(QStringLiteral("k.txt")), urlOf(temp), urlOf(QStringLiteral("k2.txt"))}});
    QString error;
    ASSERT_TRUE(FileOps::writeFileDurably(
        journalDir.filePath(QStringLiteral("rename-journal-11111111-2222-3333-4444-555555555555.json")),
        journal, &error));

    model.apply();

    EXPECT_EQ(model.message(),
              QStringLiteral("Lần đổi tên trước bị gián đoạn. Đã trả lại tên cũ cho 1 file."));
    EXPECT_EQ(entries(), strings({"a.txt", "k.txt"}));
    EXPECT_EQ(model.rules().prefix, QStringLiteral("x-"));

    model.apply();
    EXPECT_EQ(model.message(), appliedText(1));
    EXPECT_EQ(entries(), strings({"k.txt", "x-a.txt"}));
}

// The last file of the batch vanished from disk after it was listed: its move fails in
// the first phase and the files already moved come back.
TEST_F(ApplyUndoTest, FailedApplyKeepsNamesListRulesAndTheEarlierUndoLog)
{
    listFiles(strings({"a.txt"}));
    setPrefix(QStringLiteral("x-"));
    model.apply();
    const MoveList firstBatch = model.undoLog();
    ASSERT_EQ(firstBatch.size(), 1u);

    std::vector<RenameFile> files = model.files();
    for (const QString& name : {QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")})
        files.push_back({makeFile(name), QDateTime::fromSecsSinceEpoch(5)});
    model.setFiles(files);
    ASSERT_TRUE(QFile::remove(pathOf(QStringLiteral("d.txt"))));
    setPrefix(QStringLiteral("y-"));
    const RenameRules rules = model.rules();

    model.apply();

    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Không đổi tên được: ")))
        << model.message()->toStdString();
    EXPECT_TRUE(model.message()->endsWith(QStringLiteral(". Các file đã được giữ nguyên tên cũ.")));
    EXPECT_EQ(model.files(), files);
    EXPECT_EQ(model.rules(), rules);
    EXPECT_EQ(model.undoLog(), firstBatch);
    EXPECT_EQ(entries(), strings({"b.txt", "c.txt", "x-a.txt"}));

    model.undo();
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt", "c.txt"}));
    expectContents(strings({"a.txt"}), strings({"a.txt"}));
    EXPECT_EQ(model.files().front().url, urlOf(QStringLiteral("a.txt")));
}

// A failed move names the user's file by its old and new names, never by the
// temporary name the batch gave it, in either phase. The hook fails the move the way
// the system's error reads: both paths of the move, then the reason.
TEST_F(ApplyUndoTest, AFailedMoveNamesTheUsersFileNotItsTemporaryName)
{
    for (const bool phase1 : {true, false}) {
        SCOPED_TRACE(phase1 ? "phase 1" : "phase 2");
        listFiles(strings({"a.txt"}));
        setPrefix(QStringLiteral("y-"));
        FileOps::setMoveHookForTesting([&](const QString& from, const QString& to) -> std::optional<QString> {
            const bool failed =
                phase1 ? to.contains(QStringLiteral("/.nomira-")) : to.endsWith(QStringLiteral("/y-a.txt"));
            if (!failed)
                return std::nullopt;
            return from + QStringLiteral(" → ") + FileUrl::fromPath(to).lastPathComponent() +
                   QStringLiteral(": Permission denied");
        });
        model.apply();
        FileOps::setMoveHookForTesting({});

        ASSERT_TRUE(model.message().has_value());
        EXPECT_FALSE(model.message()->contains(QStringLiteral(".nomira-"))) << model.message()->toStdString();
        EXPECT_TRUE(model.message()->contains(pathOf(QStringLiteral("a.txt")) + QStringLiteral(" → y-a.txt")))
            << model.message()->toStdString();
        EXPECT_EQ(entries(), strings({"a.txt"}));
    }
}

// A rollback that could not bring every file back must not tell the user that the
// files kept their old names: the description names the file left behind instead.
TEST_F(ApplyUndoTest, FailedApplyWithAStrandedFileDoesNotClaimTheNamesWereKept)
{
    listFiles(strings({"a.txt", "b.txt"}));
    setPrefix(QStringLiteral("y-"));
    FileOps::setMoveHookForTesting([](const QString& from, const QString& to) -> std::optional<QString> {
        if (to.endsWith(QStringLiteral("/y-b.txt")))
            return QStringLiteral("refused y-b.txt");
        if (from.endsWith(QStringLiteral("/y-a.txt")))
            return QStringLiteral("refused to move y-a.txt back");
        return std::nullopt;
    });
    model.apply();
    FileOps::setMoveHookForTesting({});

    ASSERT_TRUE(model.message().has_value());
    const QString message = *model.message();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Không đổi tên được: refused y-b.txt\n")))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("Các file đã được giữ nguyên tên cũ.")))
        << message.toStdString();
    EXPECT_TRUE(
        message.contains(pathOf(QStringLiteral("y-a.txt")) + QStringLiteral(" (tên mới, tên cũ là a.txt)")))
        << message.toStdString();
    EXPECT_EQ(entries(), strings({"b.txt", "y-a.txt"}));
    EXPECT_TRUE(model.undoLog().empty());
}

TEST_F(ApplyUndoTest, UndoRightAfterApplyRestoresNamesAndASecondUndoDoesNothing)
{
    listFiles(strings({"a.txt", "b.txt", "keep.md"}));
    setPrefix(QStringLiteral("x-"));
    model.apply();
    ASSERT_EQ(model.undoLog().size(), 3u);
    const std::vector<RenameFile> renamed = model.files();

    model.undo();

    EXPECT_EQ(entries(), strings({"a.txt", "b.txt", "keep.md"}));
    expectContents(strings({"a.txt", "b.txt", "keep.md"}), strings({"a.txt", "b.txt", "keep.md"}));
    EXPECT_EQ(namesOf(model.files()), strings({"a.txt", "b.txt", "keep.md"}));
    for (size_t i = 0; i < renamed.size(); ++i)
        EXPECT_EQ(model.files()[i].date, renamed[i].date);
    EXPECT_EQ(model.message(), QStringLiteral("Đã trả lại tên cũ cho 3 file."));
    EXPECT_TRUE(model.undoLog().empty());
    EXPECT_EQ(model.rules(), RenameRules{}); // undo does not bring the rules back

    QSignalSpy message(&model, &RenameModel::messageChanged);
    QSignalSpy files(&model, &RenameModel::filesChanged);
    model.undo();
    EXPECT_EQ(message.count(), 0);
    EXPECT_EQ(files.count(), 0);
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt", "keep.md"}));
}

TEST_F(ApplyUndoTest, UndoAfterClearRenamesOnDiskAndLeavesTheListEmpty)
{
    listFiles(strings({"a.txt", "b.txt"}));
    setPrefix(QStringLiteral("x-"));
    model.apply();
    model.clear();

    model.undo();

    EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));
    EXPECT_TRUE(model.files().empty());
    EXPECT_TRUE(model.undoLog().empty());
    EXPECT_EQ(model.message(), QStringLiteral("Đã trả lại tên cũ cho 2 file."));
}

TEST_F(ApplyUndoTest, UndoFailsWholeWhenOneRenamedFileIsGone)
{
    listFiles(strings({"a.txt", "b.txt", "c.txt"}));
    setPrefix(QStringLiteral("x-"));
    model.apply();
    const MoveList log = model.undoLog();
    const std::vector<RenameFile> files = model.files();
    ASSERT_TRUE(QFile::remove(pathOf(QStringLiteral("x-b.txt"))));

    model.undo();

    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Không hoàn tác được: ")))
        << model.message()->toStdString();
    EXPECT_EQ(entries(), strings({"x-a.txt", "x-c.txt"}));
    expectContents(strings({"a.txt", "c.txt"}), strings({"x-a.txt", "x-c.txt"}));
    EXPECT_EQ(model.undoLog(), log);
    EXPECT_EQ(model.files(), files);
}

// A renamed file replaced by another one since: undo never takes the other file, and
// moves nothing.
TEST_F(ApplyUndoTest, UndoRefusesAFileThatReplacedARenamedOne)
{
    listFiles(strings({"a.txt", "b.txt"}));
    setPrefix(QStringLiteral("x-"));
    model.apply();
    ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("x-b.txt")), pathOf(QStringLiteral("kept.txt"))));
    makeFile(QStringLiteral("x-b.txt")); // another file, at the name the batch gave

    model.undo();

    ASSERT_TRUE(model.message().has_value());
    EXPECT_TRUE(model.message()->startsWith(QStringLiteral("Không hoàn tác được: ")))
        << model.message()->toStdString();
    EXPECT_EQ(entries(), strings({"kept.txt", "x-a.txt", "x-b.txt"}));
    EXPECT_EQ(contentAt(QStringLiteral("x-b.txt")), "x-b.txt");
    EXPECT_EQ(contentAt(QStringLiteral("x-a.txt")), "a.txt");
}

// Numbering that replaces the name, over "2" then "1", makes the two files trade names.
TEST_F(ApplyUndoTest, ExchangedNamesAreExchangedBack)
{
    listFiles(strings({"2.txt", "1.txt"}));
    RenameRules rules;
    rules.numbering = true;
    rules.numberPosition = NumberPosition::replace;
    rules.numberDigits = 1;
    model.setRules(rules);
    ASSERT_TRUE(model.plan().canApply());

    model.apply();
    EXPECT_EQ(entries(), strings({"1.txt", "2.txt"}));
    EXPECT_EQ(contentAt(QStringLiteral("1.txt")), QByteArray("2.txt"));
    EXPECT_EQ(contentAt(QStringLiteral("2.txt")), QByteArray("1.txt"));
    EXPECT_EQ(namesOf(model.files()), strings({"1.txt", "2.txt"}));
    EXPECT_EQ(model.message(), appliedText(2));

    model.undo();
    EXPECT_EQ(contentAt(QStringLiteral("1.txt")), QByteArray("1.txt"));
    EXPECT_EQ(contentAt(QStringLiteral("2.txt")), QByteArray("2.txt"));
    EXPECT_EQ(namesOf(model.files()), strings({"2.txt", "1.txt"}));
    EXPECT_EQ(entries(), strings({"1.txt", "2.txt"}));
}

} // namespace

namespace
{

// The background batch of the window: the same outcome as apply() and undo(), taken on
// the main thread; no second batch while one runs; a model going away waits for it.
TEST_F(ApplyUndoTest, BackgroundBatchEndsLikeTheBlockingOneAndIsNeverCutShort)
{
    listFiles(strings({"a.txt", "b.txt"}));
    setPrefix(QStringLiteral("x-"));
    QSignalSpy running(&model, &RenameModel::batchRunningChanged);
    model.startApply();
    EXPECT_TRUE(model.batchRunning());
    model.startUndo(); // ignored: a batch runs
    model.waitForBatch();
    EXPECT_FALSE(model.batchRunning());
    EXPECT_EQ(running.count(), 2);
    EXPECT_EQ(entries(), strings({"x-a.txt", "x-b.txt"}));
    EXPECT_EQ(model.undoLog().size(), 2u);
    EXPECT_EQ(model.rules(), RenameRules{});

    model.startUndo();
    model.waitForBatch();
    EXPECT_EQ(entries(), strings({"a.txt", "b.txt"}));
    EXPECT_TRUE(model.undoLog().empty());

    {
        RenameModel leaving;
        leaving.setFiles(model.files());
        RenameRules rules;
        rules.suffix = QStringLiteral("-z");
        leaving.setRules(rules);
        leaving.startApply();
    }
    EXPECT_EQ(entries(), strings({"a-z.txt", "b-z.txt"}));
}

} // namespace
