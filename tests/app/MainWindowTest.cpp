// SPDX-License-Identifier: GPL-3.0-or-later
// The main window driven end to end: the real model, real files in a temporary folder,
// controls found by their object names.
#include "WindowTestSupport.h"

#include "app/FileArea.h"
#include "app/Mnemonics.h"
#include "app/PlanTableModel.h"
#include "language/Lang.h"
#include "platform/FileOps.h"
#include "platform/FileUrl.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>

namespace
{

QString counterFor(qint64 changed, qint64 total)
{
    return L(QStringLiteral("%d/%d file sẽ đổi tên"), {changed, total});
}

class MainWindowTest : public WindowTest
{
protected:
    QTableView* table() { return find<QTableView>("previewTable"); }
    QString cell(int row, int column) { return table()->model()->index(row, column).data().toString(); }
    QStringList newNames()
    {
        QStringList names;
        for (int r = 0; r < table()->model()->rowCount(); ++r)
            names << cell(r, PlanTableModel::newNameColumn);
        return names;
    }
    bool emptyStateShown() { return find<QWidget>("emptyState")->isVisible(); }
    // The counter, or "N names to fix" while some name has a problem.
    QString counter()
    {
        auto* problems = find<QPushButton>("problemsButton");
        return problems->isVisible() ? Mnemonics::plain(problems->text())
                                     : find<QLabel>("counterLabel")->text();
    }
    bool applyEnabled() { return find<QPushButton>("applyButton")->isEnabled(); }

    void typeInto(const char* field, const QString& text)
    {
        for (QChar c : text)
            QTest::keyClicks(find<QLineEdit>(field), QString(c));
    }

    void clickRemove(int row)
    {
        QTableView* view = table();
        const QRect cellRect = view->visualRect(view->model()->index(row, PlanTableModel::removeColumn));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cellRect.center());
    }

    void press(const QKeySequence& keys)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        QTest::keySequence(window.get(), keys);
    }
};

TEST_F(MainWindowTest, EmptyWindowShowsTheEmptyStateAndNothingToDo)
{
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Nomira"));
    EXPECT_EQ(window->minimumSize(), QSize(860, 560));
    EXPECT_TRUE(emptyStateShown());
    EXPECT_FALSE(find<QPushButton>("clearButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("undoButton")->isHidden());
    EXPECT_EQ(counter(), counterFor(0, 0));
    EXPECT_FALSE(applyEnabled());
    EXPECT_FALSE(find<QAction>("undoAction")->isEnabled());
    // 290 wide, or as wide as its widest picker needs.
    EXPECT_GE(find<QWidget>("rulesPanel")->width(), 290);
    EXPECT_LE(find<QWidget>("rulesPanel")->width(), 320);
}

TEST_F(MainWindowTest, AddedFilesBecomeRowsAndTheNewNamesFollowEachKeystroke)
{
    addFiles({QStringLiteral("a 1.txt"), QStringLiteral("a 2.txt"), QStringLiteral("a 3.txt"),
              QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    EXPECT_FALSE(emptyStateShown());
    ASSERT_EQ(table()->model()->rowCount(), 5);
    EXPECT_EQ(cell(0, PlanTableModel::currentNameColumn), QStringLiteral("a 1.txt"));
    EXPECT_EQ(counter(), counterFor(0, 5));
    EXPECT_FALSE(applyEnabled());
    EXPECT_TRUE(find<QPushButton>("clearButton")->isEnabled());

    typeInto("replaceField", QStringLiteral("x"));
    settle();
    typeInto("findField", QStringLiteral("a"));
    settle();
    EXPECT_EQ(model->rules().find, QStringLiteral("a"));
    EXPECT_EQ(newNames(),
              (QStringList{QStringLiteral("x 1.txt"), QStringLiteral("x 2.txt"), QStringLiteral("x 3.txt"),
                           QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(counter(), counterFor(3, 5));
    EXPECT_TRUE(applyEnabled());

    typeInto("findField", QStringLiteral(" 2"));
    settle();
    EXPECT_EQ(newNames(),
              (QStringList{QStringLiteral("a 1.txt"), QStringLiteral("x.txt"), QStringLiteral("a 3.txt"),
                           QStringLiteral("b.txt"), QStringLiteral("c.txt")}));
    EXPECT_EQ(counter(), counterFor(1, 5));
    // The field being typed in keeps the focus and the cursor at its end.
    auto* findField = find<QLineEdit>("findField");
    EXPECT_EQ(findField->cursorPosition(), 3);

    // A changed row dims its current name and sets its new name in medium weight; an
    // unchanged row dims its new name.
    QAbstractItemModel* m = table()->model();
    const auto fg = [m](int row, int column) {
        return m->index(row, column).data(Qt::ForegroundRole).value<QColor>();
    };
    EXPECT_NE(fg(1, PlanTableModel::currentNameColumn), fg(0, PlanTableModel::currentNameColumn));
    EXPECT_EQ(fg(1, PlanTableModel::newNameColumn), fg(0, PlanTableModel::currentNameColumn));
    EXPECT_EQ(fg(0, PlanTableModel::newNameColumn), fg(1, PlanTableModel::currentNameColumn));
    EXPECT_GT(m->index(1, PlanTableModel::newNameColumn).data(Qt::FontRole).value<QFont>().weight(),
              m->index(0, PlanTableModel::newNameColumn).data(Qt::FontRole).value<QFont>().weight());
}

TEST_F(MainWindowTest, OneProblemTurnsTheCounterOrangeAndBlocksTheApply)
{
    makeFile(QStringLiteral("b.txt")); // on disk, not in the list: the new name is taken
    addFiles({QStringLiteral("a.txt"), QStringLiteral("c.txt")});
    typeInto("findField", QStringLiteral("a"));
    typeInto("replaceField", QStringLiteral("b"));
    settle();

    EXPECT_EQ(counter(), LN(QStringLiteral("%d tên cần sửa"), 1));
    EXPECT_FALSE(find<QLabel>("counterLabel")->isVisible());
    EXPECT_FALSE(find<QPushButton>("problemsButton")->icon().isNull());
    EXPECT_FALSE(applyEnabled());
    const QModelIndex problemCell = table()->model()->index(0, PlanTableModel::newNameColumn);
    const QString problem = problemCell.data(PlanTableModel::ProblemRole).toString();
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_EQ(problemCell.data(Qt::ToolTipRole).toString(), problem);
    // The reason shows in its own column while some row has one, without a mouse.
    EXPECT_FALSE(table()->isColumnHidden(PlanTableModel::problemColumn));
    EXPECT_EQ(cell(0, PlanTableModel::problemColumn), problem);
    EXPECT_EQ(cell(1, PlanTableModel::problemColumn), QString());
    EXPECT_FALSE(problemCell.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_NE(
        problemCell.data(Qt::ForegroundRole).value<QColor>(),
        table()->model()->index(1, PlanTableModel::newNameColumn).data(Qt::ForegroundRole).value<QColor>());

    // Ctrl+Return does nothing while the button is disabled.
    press(QKeySequence(Qt::CTRL | Qt::Key_Return));
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a.txt"))));
    EXPECT_FALSE(model->message().has_value());

    // With the problem mended the column goes away again.
    find<QLineEdit>("findField")->clear();
    settle();
    EXPECT_TRUE(table()->isColumnHidden(PlanTableModel::problemColumn));
}

// The window gives Alt letters again only when what they rest on changed: a control
// that shows, a text rewritten, a language switched. Each must still get its letter.
TEST_F(MainWindowTest, AltLettersFollowControlsThatShowTextsRewrittenAndTheLanguage)
{
    makeFile(QStringLiteral("z.txt"));
    addFiles({QStringLiteral("a.txt"), QStringLiteral("c.txt")});
    auto* problems = find<QPushButton>("problemsButton");
    auto* clear = find<QPushButton>("clearButton");
    ASSERT_FALSE(problems->isVisible());
    EXPECT_LT(Mnemonics::mnemonicIndex(problems->text()), 0) << "a hidden control keeps no letter";

    // A text set anew without its mark, then a keystroke that shows, hides and renames
    // nothing (no find text yet).
    clear->setText(Mnemonics::plain(clear->text()));
    typeInto("replaceField", QStringLiteral("z"));
    settle();
    ASSERT_FALSE(problems->isVisible());
    EXPECT_GE(Mnemonics::mnemonicIndex(clear->text()), 0);

    typeInto("findField", QStringLiteral("a"));
    settle();
    ASSERT_TRUE(problems->isVisible());
    EXPECT_GE(Mnemonics::mnemonicIndex(problems->text()), 0);

    const AppLanguage before = Lang::shared().choice();
    for (AppLanguage language : {AppLanguage::en, AppLanguage::vi}) {
        Lang::shared().setChoice(language);
        settle();
        EXPECT_EQ(Mnemonics::plain(clear->text()), L(QStringLiteral("Xoá danh sách")));
        EXPECT_GE(Mnemonics::mnemonicIndex(clear->text()), 0);
    }
    Lang::shared().setChoice(before);

    find<QLineEdit>("findField")->clear();
    settle();
    EXPECT_FALSE(problems->isVisible());
    EXPECT_LT(Mnemonics::mnemonicIndex(problems->text()), 0);
}

TEST_F(MainWindowTest, TheProblemsButtonAndF8GoFromOneBlockedRowToTheNext)
{
    makeFile(QStringLiteral("b 1.txt"));
    makeFile(QStringLiteral("b 3.txt"));
    addFiles({QStringLiteral("a 1.txt"), QStringLiteral("a 2.txt"), QStringLiteral("a 3.txt"),
              QStringLiteral("a 4.txt")});
    typeInto("findField", QStringLiteral("a"));
    typeInto("replaceField", QStringLiteral("b"));
    settle();
    ASSERT_EQ(counter(), LN(QStringLiteral("%d tên cần sửa"), 2));
    const auto currentRow = [this] { return table()->currentIndex().row(); };

    find<QPushButton>("problemsButton")->click();
    EXPECT_EQ(currentRow(), 0);
    EXPECT_TRUE(table()->selectionModel()->isRowSelected(0, {}));
    press(QKeySequence(Qt::Key_F8));
    EXPECT_EQ(currentRow(), 2);
    EXPECT_TRUE(table()->hasFocus());
    // Round the end, and back with Shift+F8.
    press(QKeySequence(Qt::Key_F8));
    EXPECT_EQ(currentRow(), 0);
    press(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    EXPECT_EQ(currentRow(), 2);
    // The focused row is read out with its reason.
    const QString spoken = table()->currentIndex().data(Qt::AccessibleTextRole).toString();
    EXPECT_TRUE(spoken.contains(table()->currentIndex().data(PlanTableModel::ProblemRole).toString()));
}

TEST_F(MainWindowTest, ApplyShowsTheMessageAndTheUndoButtonAndCtrlZUndoes)
{
    addFiles({QStringLiteral("a 1.txt"), QStringLiteral("a 2.txt"), QStringLiteral("b.txt")});
    typeInto("findField", QStringLiteral("a "));
    typeInto("replaceField", QStringLiteral("photo "));
    settle();
    ASSERT_TRUE(applyEnabled());

    press(QKeySequence(Qt::CTRL | Qt::Key_Return));
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("photo 1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("photo 2.txt"))));
    ASSERT_TRUE(model->message().has_value());
    auto* alert = find<QMessageBox>("messageAlert");
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowTitle(), QStringLiteral("Nomira"));
    EXPECT_EQ(alert->text(), *model->message());
    EXPECT_EQ(alert->buttons().size(), 1);
    EXPECT_TRUE(find<QPushButton>("undoButton")->isVisible());
    EXPECT_TRUE(find<QAction>("undoAction")->isEnabled());

    // Dismissing the alert clears the message.
    QTest::mouseClick(alert->buttons().first(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !model->message().has_value(); }));
    settle();
    EXPECT_EQ(window->findChild<QMessageBox*>(QStringLiteral("messageAlert")), nullptr);

    press(QKeySequence(Qt::CTRL | Qt::Key_Z));
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a 1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a 2.txt"))));
    EXPECT_TRUE(model->undoLog().empty());
    EXPECT_TRUE(find<QPushButton>("undoButton")->isHidden());
    EXPECT_FALSE(find<QAction>("undoAction")->isEnabled());
}

TEST_F(MainWindowTest, StartUpMessageWaitsForTheWindowAndAnyDismissalClearsIt)
{
    RenameModel startModel;
    startModel.setMessage(QStringLiteral("rolled back"));
    MainWindow startWindow(startModel);
    QCoreApplication::processEvents();
    EXPECT_EQ(startWindow.findChild<QMessageBox*>(QStringLiteral("messageAlert")), nullptr);

    startWindow.show();
    QMessageBox* alert = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        alert = startWindow.findChild<QMessageBox*>(QStringLiteral("messageAlert"));
        return alert && alert->isVisible();
    }));
    EXPECT_EQ(alert->text(), QStringLiteral("rolled back"));
    alert->reject(); // Escape or the window's close button
    ASSERT_TRUE(waitUntil([&] { return !startModel.message().has_value(); }));
}

TEST_F(MainWindowTest, RowButtonsRemoveFilesAndTheLastRemovalShowsTheEmptyState)
{
    addFiles({QStringLiteral("one.txt"), QStringLiteral("two.txt")});
    clickRemove(0);
    settle();
    ASSERT_EQ(table()->model()->rowCount(), 1);
    EXPECT_EQ(cell(0, PlanTableModel::currentNameColumn), QStringLiteral("two.txt"));
    clickRemove(0);
    settle();
    EXPECT_TRUE(model->files().empty());
    EXPECT_TRUE(emptyStateShown());

    addFiles({QStringLiteral("three.txt"), QStringLiteral("four.txt")});
    QTest::mouseClick(find<QPushButton>("clearButton"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->files().empty());
    EXPECT_TRUE(emptyStateShown());
    EXPECT_FALSE(find<QPushButton>("clearButton")->isEnabled());
}

TEST_F(MainWindowTest, DropAddsEachFileItemInItsOwnLaterCallAndRefusesOtherContent)
{
    FileArea* area = window->fileArea();
    std::vector<std::vector<FileUrl>> calls;
    area->setAdder([&calls](const std::vector<FileUrl>& urls) { calls.push_back(urls); });
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    const QList<QUrl> urls{QUrl::fromLocalFile(makeFile(QStringLiteral("x.jpg"))),
                           QUrl::fromLocalFile(makeFile(QStringLiteral("y.jpg"))),
                           QUrl::fromLocalFile(dir.filePath(QStringLiteral("folder")))};

    const auto drag = [area](QMimeData* mime) {
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(area, &enter);
        const bool accepted = enter.isAccepted();
        const bool highlighted = area->dropTargeted();
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, mime, Qt::LeftButton, {});
        QApplication::sendEvent(area, &drop);
        return std::pair{accepted, highlighted};
    };

    QMimeData text;
    text.setText(QStringLiteral("just some words"));
    EXPECT_EQ(drag(&text), std::pair(false, false));
    QMimeData web;
    web.setUrls({QUrl(QStringLiteral("https://example.org/a.jpg"))});
    EXPECT_EQ(drag(&web), std::pair(false, false));

    QMimeData files;
    files.setUrls(urls);
    EXPECT_EQ(drag(&files), std::pair(true, true));
    EXPECT_FALSE(area->dropTargeted());
    EXPECT_TRUE(calls.empty()); // answered first, added in later turns
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 3; }));
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_EQ(calls[i].size(), 1u);
        EXPECT_EQ(calls[i][0].path(), urls[static_cast<qsizetype>(i)].toLocalFile());
    }

    // A name that is not UTF-8 arrives percent-escaped: its bytes reach the list.
    QMimeData latin1;
    latin1.setUrls({QUrl::fromEncoded("file:///tmp/caf%E9.txt")});
    drag(&latin1);
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 4; }));
    EXPECT_EQ(calls[3][0].path(), NativePath::decode("/tmp/caf\xe9.txt"));
}

TEST_F(MainWindowTest, ANameThatIsNotUtf8IsShownReadablyAndRenamedByItsBytes)
{
    addFiles({NativePath::decode("caf\xe9.txt")});
    EXPECT_EQ(cell(0, PlanTableModel::currentNameColumn), QStringLiteral("caf\uFFFD.txt"));
    typeInto("prefixField", QStringLiteral("x-"));
    settle();
    EXPECT_EQ(cell(0, PlanTableModel::newNameColumn), QStringLiteral("x-caf\uFFFD.txt"));
    EXPECT_TRUE(applyEnabled());
    model->apply();
    ASSERT_EQ(model->files().size(), 1u);
    EXPECT_EQ(NativePath::encode(model->files()[0].url.lastPathComponent()), QByteArray("x-caf\xe9.txt"));
    EXPECT_TRUE(FileOps::entryExists(model->files()[0].url.path()));
}

TEST_F(MainWindowTest, AddCommandRunsTheChooserAndMenusFollowTheLanguage)
{
    const QString path = makeFile(QStringLiteral("chosen.txt"));
    int asked = 0;
    RenameModel::setChooser([&](const QString&) {
        ++asked;
        return std::optional<std::vector<FileUrl>>(std::vector<FileUrl>{FileUrl::fromPath(path)});
    });
    press(QKeySequence(Qt::CTRL | Qt::Key_O));
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitUntil([&] { return model->files().size() == 1; }));
    RenameModel::setChooser({});

    auto* addAction = find<QAction>("addFilesAction");
    const AppLanguage before = Lang::shared().choice();
    Lang::shared().setChoice(AppLanguage::vi);
    settle();
    EXPECT_EQ(Mnemonics::plain(addAction->text()), QStringLiteral("Thêm file…"));
    Lang::shared().setChoice(AppLanguage::en);
    settle();
    EXPECT_EQ(Mnemonics::plain(addAction->text()), L(QStringLiteral("Thêm file…")));
    EXPECT_NE(Mnemonics::plain(addAction->text()), QStringLiteral("Thêm file…"));
    EXPECT_EQ(Mnemonics::plain(find<QPushButton>("applyButton")->text()), L(QStringLiteral("Đổi tên")));
    Lang::shared().setChoice(before);
}

} // namespace

// Files named by the date they were last changed: two stamped in one second collide,
// and a video a second after its picture splits from it. The footer's hint names what
// would mend each and its click turns that option on, until nothing is left to mend.
TEST_F(MainWindowTest, TheFooterHintTurnsOnWhatMendsTheNamesByDate)
{
    auto stamped = [&](const QString& name, int second) {
        const QString path = makeFile(name);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime(QDate(2024, 5, 1), QTime(10, 0, second)),
                                     QFileDevice::FileModificationTime));
    };
    stamped(QStringLiteral("Screenshot_1.png"), 0);
    stamped(QStringLiteral("Screenshot_2.png"), 0);
    stamped(QStringLiteral("IMG_0201.png"), 30);
    stamped(QStringLiteral("IMG_0201.mov"), 31);
    std::vector<FileUrl> urls;
    for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
        urls.push_back(FileUrl::fromPath(dir.filePath(name)));
    model->add(urls);
    ASSERT_TRUE(waitUntil([&] { return !model->loading() && model->files().size() == 4; }));
    RenameRules rules = model->rules();
    rules.useDateName = true;
    model->setRules(rules);
    settle();

    auto* hint = find<QPushButton>("hintButton");
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(), LN(QStringLiteral("%d tên trùng: bấm để đánh số -2, -3…"), 2));
    EXPECT_FALSE(applyEnabled()) << "the hint shows the way, the duplicates still block";

    QTest::mouseClick(hint, Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->rules().fixDuplicates);
    EXPECT_TRUE(find<QCheckBox>("fixDuplicatesDateToggle")->isChecked());
    EXPECT_FALSE(model->rules().companions);
    ASSERT_TRUE(hint->isVisible());
    EXPECT_EQ(hint->text(),
              LN(QStringLiteral("%d nhóm ảnh bị tách tên: bấm để giữ file đi kèm theo ảnh"), 1));
    EXPECT_TRUE(applyEnabled());

    QTest::mouseClick(hint, Qt::LeftButton);
    settle();
    EXPECT_TRUE(model->rules().companions);
    EXPECT_TRUE(find<QCheckBox>("companionsToggle")->isChecked());
    EXPECT_FALSE(hint->isVisible());
    auto newNameOf = [&](const QString& current) {
        for (int r = 0; r < table()->model()->rowCount(); ++r)
            if (cell(r, PlanTableModel::currentNameColumn) == current)
                return cell(r, PlanTableModel::newNameColumn);
        return QString();
    };
    const QString picture = newNameOf(QStringLiteral("IMG_0201.png"));
    ASSERT_TRUE(picture.endsWith(QStringLiteral(".png"))) << picture.toStdString();
    EXPECT_EQ(newNameOf(QStringLiteral("IMG_0201.mov")), picture.chopped(4) + QStringLiteral(".mov"));
}
