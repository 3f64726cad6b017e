// SPDX-License-Identifier: GPL-3.0-or-later
// The History dialog over the real model and files: batches of an earlier session are
// listed, newest first, and one is undone with a click.
#include "WindowTestSupport.h"

#include "app/HistoryDialog.h"
#include "files/BatchJournal.h"
#include "language/Lang.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

namespace
{

class HistoryDialogTest : public WindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(data.isValid());
        RenameEngine::BatchJournal::setDirectory(data.path());
        Lang::shared().install(QStringLiteral("vi"), {});
        WindowTest::SetUp();
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        RenameEngine::BatchJournal::setDirectory({});
    }

    // A batch of another session: its own model, since gone.
    void renameInAnotherSession(const QString& name, const QString& prefix)
    {
        RenameModel earlier;
        earlier.add({FileUrl::fromPath(makeFile(name))});
        ASSERT_TRUE(waitUntil([&] { return !earlier.loading() && earlier.files().size() == 1; }));
        RenameRules rules;
        rules.prefix = prefix;
        earlier.setRules(rules);
        ASSERT_EQ(earlier.apply(), RenameModel::BatchOutcome::done);
    }

    QTemporaryDir data;
};

TEST_F(HistoryDialogTest, ListsTheBatchesOfAnEarlierSessionAndUndoesTheChosenOne)
{
    renameInAnotherSession(QStringLiteral("a.txt"), QStringLiteral("x-"));
    renameInAnotherSession(QStringLiteral("b.txt"), QStringLiteral("y-"));
    // A fresh window has no undo of its own: the history holds those batches.
    EXPECT_FALSE(find<QAction>("undoAction")->isEnabled());
    find<QAction>("historyAction")->trigger();
    auto* dialog = window->findChild<HistoryDialog*>(QStringLiteral("historyDialog"));
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    auto* list = dialog->findChild<QTreeWidget*>(QStringLiteral("historyList"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        EXPECT_EQ(list->topLevelItem(row)->text(1), dir.path());
        EXPECT_EQ(list->topLevelItem(row)->text(2), QStringLiteral("1 file"));
        EXPECT_TRUE(list->topLevelItem(row)->text(3).isEmpty());
    }
    // The newest batch is chosen: one click undoes it.
    EXPECT_EQ(list->currentItem(), list->topLevelItem(0));
    auto* undo = dialog->findChild<QPushButton*>(QStringLiteral("historyUndoButton"));
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("b.txt"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x-a.txt"))));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("historyNote"))->text(),
              QStringLiteral("Đã trả lại tên cũ cho 1 file."));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("đã hoàn tác"));
    EXPECT_FALSE(undo->isEnabled()) << "an undone batch cannot be undone again";

    list->setCurrentItem(list->topLevelItem(1));
    ASSERT_TRUE(undo->isEnabled());
    QTest::mouseClick(undo, Qt::LeftButton);
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a.txt"))));
    EXPECT_EQ(list->topLevelItem(1)->text(3), QStringLiteral("đã hoàn tác"));
}

// The window's own batch: its undo command keeps undoing it, and the history then
// shows it undone.
TEST_F(HistoryDialogTest, TheWindowsUndoMarksItsBatchUndoneInTheHistory)
{
    addFiles({QStringLiteral("c.txt")});
    RenameRules rules;
    rules.prefix = QStringLiteral("z-");
    model->setRules(rules);
    ASSERT_EQ(model->apply(), RenameModel::BatchOutcome::done);
    ASSERT_TRUE(model->undoLogEntry().has_value());
    model->setMessage(std::nullopt);
    settle();
    ASSERT_TRUE(find<QAction>("undoAction")->isEnabled());
    find<QAction>("undoAction")->trigger(); // Ctrl+Z's command
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("c.txt"))));

    HistoryDialog dialog(*model);
    auto* list = dialog.findChild<QTreeWidget*>(QStringLiteral("historyList"));
    ASSERT_EQ(list->topLevelItemCount(), 1);
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("đã hoàn tác"));
    EXPECT_FALSE(dialog.findChild<QPushButton*>(QStringLiteral("historyUndoButton"))->isEnabled());
}

} // namespace
