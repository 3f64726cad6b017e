// SPDX-License-Identifier: GPL-3.0-or-later
// The window as a Linux desktop user meets it: keys that do what the texts promise,
// dark palettes, the narrowest window at a larger font, screen readers, Qt's own
// texts in Vietnamese, and the command line that answers without a window.
#include "WindowTestSupport.h"

#include "TestSupport.h"
#include "app/CommandLine.h"
#include "app/Footer.h"
#include "app/Icons.h"
#include "app/Mnemonics.h"
#include "app/OpenPanel.h"
#include "app/PlanTableModel.h"
#include "app/SingleInstance.h"
#include "language/Lang.h"
#include "language/QtTranslations.h"
#include "platform/Bundle.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <future>

namespace
{

class DesktopTest : public WindowTest
{
protected:
    void SetUp() override
    {
        m_font = QApplication::font();
        WindowTest::SetUp();
    }

    // The font the platform gave, not QFont(): a test that enlarges it must not leave
    // the next one a larger window.
    void TearDown() override
    {
        WindowTest::TearDown();
        QApplication::setPalette(QPalette());
        QApplication::setFont(m_font);
    }

    QFont m_font;

    QTableView* table() { return find<QTableView>("previewTable"); }

    // Renames the files through the window and closes the alert, as a user would.
    void applyAndDismiss()
    {
        ASSERT_TRUE(find<QPushButton>("applyButton")->isEnabled());
        find<QPushButton>("applyButton")->click();
        settle();
        ASSERT_FALSE(model->undoLog().empty());
        auto* alert = find<QMessageBox>("messageAlert");
        ASSERT_NE(alert, nullptr);
        alert->button(QMessageBox::Ok)->click();
        ASSERT_TRUE(waitUntil([&] { return !model->message().has_value(); }));
        settle();
    }

    void focusField(const char* name)
    {
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        find<QLineEdit>(name)->setFocus();
        ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(name)->hasFocus(); }));
    }
};

TEST_F(DesktopTest, CtrlZInAFieldUndoesTheBatchWhileThereIsOneAndTheTextOtherwise)
{
    addFiles({QStringLiteral("a 1.txt"), QStringLiteral("a 2.txt")});
    focusField("prefixField");
    QTest::keyClicks(find<QLineEdit>("prefixField"), QStringLiteral("x"));
    settle();
    ASSERT_EQ(model->rules().prefix, QStringLiteral("x"));

    // No batch to undo: the field undoes its own typing, and the preview follows it.
    QTest::keyClick(find<QLineEdit>("prefixField"), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(find<QLineEdit>("prefixField")->text(), QString());
    EXPECT_EQ(model->rules().prefix, QString());

    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("a "));
    settle();
    applyAndDismiss();
    ASSERT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("1.txt"))));

    // After the rename the focus is in a field again; Ctrl+Z there undoes the batch.
    focusField("findField");
    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("q"));
    QTest::keyClick(find<QLineEdit>("findField"), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(model->undoLog().empty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a 1.txt"))));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("a 2.txt"))));
    EXPECT_EQ(find<QLineEdit>("findField")->text(), QStringLiteral("q"));
}

// A batch of 20,000 files runs off the main thread: the event loop keeps turning, the
// window takes no edits and shows the batch at work, and a second launch's hand-over is
// answered at once and its files wait for the batch to end.
TEST_F(DesktopTest, TwentyThousandFileApplyKeepsTheEventLoopTurning)
{
    constexpr int count = 20000;
    std::vector<FileUrl> urls;
    urls.reserve(count);
    for (int i = 0; i < count; ++i)
        urls.push_back(
            FileUrl::fromPath(makeFile(QStringLiteral("f%1.txt").arg(i, 5, 10, QLatin1Char('0')))));
    model->add(urls);
    ASSERT_TRUE(
        waitUntil([&] { return !model->loading() && model->files().size() == size_t(count); }, 60000));
    RenameRules rules;
    rules.prefix = QStringLiteral("x-");
    model->setRules(rules);
    settle();

    QTemporaryDir other;
    const QString handedOver = other.filePath(QStringLiteral("later.txt"));
    QFile(handedOver).open(QIODevice::WriteOnly);
    const QString name = SingleInstance::serverName(QStringLiteral("nomira-batch-test"));
    SingleInstance instance(name);
    ASSERT_TRUE(instance.listen());
    bool handedOverWhileRunning = false;
    QObject::connect(&instance, &SingleInstance::pathsReceived, window.get(), [&](const QStringList& paths) {
        handedOverWhileRunning = model->batchRunning();
        window->add({FileUrl::fromPath(paths.first())});
    });

    int turns = 0;
    bool sawProgress = false, editsRefused = true;
    QTimer ticker;
    ticker.setInterval(5);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (!model->batchRunning())
            return;
        ++turns;
        sawProgress = sawProgress || find<QProgressBar>("batchProgress")->isVisible();
        editsRefused = editsRefused && !find<QWidget>("rulesPanel")->isEnabled() &&
                       !find<QPushButton>("applyButton")->isEnabled() &&
                       !find<QAction>("addFilesAction")->isEnabled();
    });
    ticker.start();

    QElapsedTimer clock;
    clock.start();
    find<QPushButton>("applyButton")->click();
    ASSERT_TRUE(model->batchRunning());
    auto sent = std::async(std::launch::async,
                           [&] { return SingleInstance::sendToRunning(name, {handedOver}, 20000); });
    ASSERT_TRUE(waitUntil([&] { return !model->batchRunning(); }, 120000));
    const qint64 elapsed = clock.elapsed();
    settle();

    EXPECT_TRUE(sent.get());
    EXPECT_TRUE(handedOverWhileRunning) << "the batch took " << elapsed << " ms";
    EXPECT_GE(turns, 3) << "the batch took " << elapsed << " ms";
    EXPECT_TRUE(editsRefused);
    RecordProperty("batch_ms", int(elapsed));
    RecordProperty("event_loop_turns", turns);
    if (elapsed > 600) {
        EXPECT_TRUE(sawProgress);
    }
    EXPECT_FALSE(find<QProgressBar>("batchProgress")->isVisible());
    EXPECT_TRUE(find<QWidget>("rulesPanel")->isEnabled());
    EXPECT_EQ(model->undoLog().size(), size_t(count));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x-f19999.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("f00000.txt"))));
    // The handed-over file joined the list once the batch was over.
    ASSERT_TRUE(waitUntil([&] { return model->files().size() == size_t(count) + 1; }));
    EXPECT_EQ(model->files().back().url.path(), handedOver);

    // Undo runs the same way.
    find<QPushButton>("undoButton")->click();
    EXPECT_TRUE(model->batchRunning());
    settle();
    EXPECT_TRUE(model->undoLog().empty());
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("f00000.txt"))));
    int left = 0;
    for (QDirIterator it(dir.path(), QDir::Files | QDir::Hidden); it.hasNext(); it.next())
        ++left;
    EXPECT_EQ(left, count);
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2b));
    p.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Base, QColor(0x1c, 0x1c, 0x1c));
    p.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x26));
    p.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    p.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x55));
    p.setColor(QPalette::Midlight, QColor(0x44, 0x44, 0x44));
    p.setColor(QPalette::Highlight, QColor(0x2f, 0x6f, 0xd0));
    p.setColor(QPalette::HighlightedText, Qt::white);
    return p;
}

// The lightest opaque pixel of an icon.
int lightestPixel(const QIcon& icon)
{
    const QImage image = icon.pixmap(16, 16).toImage();
    int lightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 128)
                lightest = qMax(lightest, QColor(image.pixel(x, y)).lightness());
    return lightest;
}

TEST_F(DesktopTest, PaletteChangeWhileRunningReachesTheCardsTheHeaderAndTheGlobe)
{
    addFiles({QStringLiteral("a.txt")});
    QApplication::setPalette(darkPalette());
    settle();

    QWidget* card = find<QWidget>("ruleCard");
    const QImage cardImage = card->grab().toImage();
    const QColor cardFill = cardImage.pixelColor(4, cardImage.height() / 2);
    EXPECT_LT(cardFill.lightness(), 90) << "card stays light";
    // The fields stand out on the card: the card is not their colour.
    EXPECT_GT(qAbs(cardFill.lightness() - darkPalette().color(QPalette::Base).lightness()), 8);

    QHeaderView* header = table()->horizontalHeader();
    const QImage headerImage = header->grab().toImage();
    EXPECT_LT(headerImage.pixelColor(headerImage.width() / 2 + 40, 3).lightness(), 90)
        << "header stays light";

    EXPECT_GT(lightestPixel(find<QToolButton>("languageMenu")->icon()), 160) << "globe is dark on dark";
}

// Every text of the footer and the rules shows whole: a control is at least as wide
// as it asks to be and lies within what the window and the panel show.
void expectNothingClipped(QWidget* window, const char* when)
{
    auto* panel = window->findChild<QScrollArea*>(QStringLiteral("rulesPanel"));
    ASSERT_NE(panel, nullptr);
    auto* footer = window->findChild<QWidget*>(QStringLiteral("footer"));
    ASSERT_NE(footer, nullptr);
    QList<QWidget*> shown;
    for (QWidget* root : {footer, panel->widget()})
        for (QWidget* w : root->findChildren<QWidget*>())
            if (w->isVisible() && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLabel*>(w) ||
                                   qobject_cast<QComboBox*>(w)))
                shown << w;
    ASSERT_FALSE(shown.isEmpty());
    for (QWidget* w : shown) {
        const std::string name =
            w->objectName().toStdString() + " (" + w->metaObject()->className() + ") " + when;
        auto* label = qobject_cast<QLabel*>(w);
        if (label && label->wordWrap()) {
            EXPECT_GE(w->height(), label->heightForWidth(w->width())) << name;
        } else {
            const int wanted =
                qobject_cast<QLabel*>(w) ? w->minimumSizeHint().width() : w->sizeHint().width();
            EXPECT_GE(w->width(), wanted) << name;
        }
        const QRect inWindow(w->mapTo(window, QPoint(0, 0)), w->size());
        EXPECT_LE(inWindow.right(), window->width()) << name;
        if (panel->widget()->isAncestorOf(w)) {
            EXPECT_LE(w->mapTo(panel->viewport(), QPoint(w->width(), 0)).x(), panel->viewport()->width())
                << name;
        }
    }
}

TEST_F(DesktopTest, NothingClipsAtTheMinimumSizeInBothLanguagesAndAtALargerFont)
{
    addFiles({QStringLiteral("a 1.txt"), QStringLiteral("a 2.txt"), QStringLiteral("b.txt")});
    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("a "));
    settle();
    applyAndDismiss();
    ASSERT_TRUE(find<QPushButton>("undoButton")->isVisible());
    // Numbering on: the panel needs its scroll bar at the minimum height.
    find<QCheckBox>("numberingToggle")->click();
    settle();

    const AppLanguage before = Lang::shared().choice();
    const QFont normal = QApplication::font();
    for (const qreal scale : {1.0, 1.3}) {
        QFont f = normal;
        f.setPointSizeF(normal.pointSizeF() * scale);
        QApplication::setFont(f);
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            Lang::shared().setChoice(language);
            settle();
            // The minimum follows the texts once the layouts have run.
            for (int i = 0; i < 3; ++i) {
                QCoreApplication::processEvents();
                window->resize(window->minimumSize());
            }
            settle();
            const std::string when =
                "at " + std::to_string(scale) + "x in " + AppLanguages::rawValue(language).toStdString();
            EXPECT_GE(window->minimumWidth(), 860);
            EXPECT_GE(window->minimumHeight(), 560);
            if (scale == 1.0) {
                EXPECT_EQ(window->minimumSize(), QSize(860, 560)) << when;
            }
            expectNothingClipped(window.get(), when.c_str());
        }
    }
    Lang::shared().setChoice(before);
}

// The status keeps to one line at the narrowest window in both languages, its numbers
// in the locale's digits; what does not fit ends in "…" with the whole in the tooltip.
TEST_F(DesktopTest, StatusLineKeepsToOneLineAtTheMinimumSizeWithGroupedDigits)
{
    auto* footer = find<Footer>("footer");
    auto* label = find<QLabel>("counterLabel");
    auto* problems = find<QPushButton>("problemsButton");
    const AppLanguage before = Lang::shared().choice();
    for (AppLanguage language : {AppLanguage::en, AppLanguage::vi}) {
        Lang::shared().setChoice(language);
        settle();
        QCoreApplication::processEvents();
        window->resize(window->minimumSize());
        const std::string in = "in " + AppLanguages::rawValue(language).toStdString();
        const QString thousands =
            language == AppLanguage::vi ? QStringLiteral("13.439") : QStringLiteral("13,439");

        Footer::State state;
        state.changed = 13439;
        state.total = 20000;
        state.hasFiles = true;
        footer->showState(state);
        QCoreApplication::processEvents();
        settle();
        EXPECT_EQ(window->size(), QSize(860, 560)) << in;
        EXPECT_TRUE(label->isVisible()) << in;
        EXPECT_FALSE(label->wordWrap()) << in;
        EXPECT_LT(label->height(), label->fontMetrics().height() * 2) << in;
        EXPECT_TRUE(label->text().contains(thousands)) << label->text().toStdString() << " " << in;
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << in;
        const bool fits =
            label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
        EXPECT_EQ(label->toolTip(), fits ? QString() : label->text()) << in;
        EXPECT_LE(QRect(label->mapTo(window.get(), QPoint()), label->size()).right(), window->width()) << in;

        state.problems = 13439;
        footer->showState(state);
        QCoreApplication::processEvents();
        settle();
        EXPECT_TRUE(problems->isVisible()) << in;
        EXPECT_TRUE(Mnemonics::plain(problems->text()).contains(thousands)) << in;
        // Whole, or cut with the whole in its tooltip.
        if (problems->width() < problems->sizeHint().width()) {
            EXPECT_TRUE(problems->toolTip().contains(Mnemonics::plain(problems->text()))) << in;
        }
        EXPECT_GE(problems->width(), problems->minimumSizeHint().width()) << in;
        EXPECT_EQ(window->size(), QSize(860, 560)) << in;
    }
    Lang::shared().setChoice(before);
}

// Every text of the table against both of its row colours, the footer's texts against
// the window and the rename button's text against its fill: 4.5:1 at least, light and
// dark. The focus ring of the rename button shows against the window.
TEST_F(DesktopTest, TextsReachAContrastOfFourAndAHalfInLightAndDarkAndRenameShowsItsFocus)
{
    makeFile(QStringLiteral("taken.txt"));
    addFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt")});
    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("b"));
    QTest::keyClicks(find<QLineEdit>("replaceField"), QStringLiteral("d"));
    settle();
    const struct {
        const char* name;
        QPalette palette;
    } palettes[] = {{"light", QApplication::style()->standardPalette()}, {"dark", darkPalette()}};
    for (const auto& p : palettes) {
        QApplication::setPalette(p.palette);
        settle();
        const QPalette pal = table()->palette();
        QAbstractItemModel* rows = table()->model();
        for (int row = 0; row < rows->rowCount(); ++row)
            for (int column : {int(PlanTableModel::currentNameColumn), int(PlanTableModel::newNameColumn),
                               int(PlanTableModel::problemColumn)}) {
                const QVariant fg = rows->index(row, column).data(Qt::ForegroundRole);
                if (!fg.isValid())
                    continue;
                for (QPalette::ColorRole bg : {QPalette::Base, QPalette::AlternateBase})
                    EXPECT_GE(Icons::contrastRatio(fg.value<QColor>(), pal.color(bg)), 4.5)
                        << p.name << " row " << row << " column " << column << " on "
                        << (bg == QPalette::Base ? "base" : "alternate base");
            }
        EXPECT_GE(Icons::contrastRatio(pal.color(QPalette::WindowText), pal.color(QPalette::Window)), 4.5);
        auto* counter = find<QLabel>("counterLabel");
        EXPECT_GE(Icons::contrastRatio(counter->palette().color(QPalette::WindowText),
                                       counter->palette().color(QPalette::Window)),
                  4.5)
            << p.name;
        auto* problems = find<QPushButton>("problemsButton");
        EXPECT_GE(Icons::contrastRatio(problems->palette().color(QPalette::ButtonText),
                                       problems->palette().color(QPalette::Window)),
                  4.5)
            << p.name;

        auto* apply = find<QPushButton>("applyButton");
        static const QRegularExpression colours(
            QStringLiteral(R"(#applyButton \{ background-color: (#\w+); color: (#\w+);)"));
        const QRegularExpressionMatch m = colours.match(apply->styleSheet());
        ASSERT_TRUE(m.hasMatch()) << apply->styleSheet().toStdString();
        EXPECT_GE(Icons::contrastRatio(QColor(m.captured(1)), QColor(m.captured(2))), 4.5) << p.name;
    }
    QApplication::setPalette(QApplication::style()->standardPalette());
    settle();

    // With the problem mended the button can take the focus: its edge changes.
    find<QLineEdit>("replaceField")->setText(QStringLiteral("e"));
    settle();
    auto* apply = find<QPushButton>("applyButton");
    ASSERT_TRUE(apply->isEnabled());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const QImage before = apply->grab().toImage();
    apply->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return apply->hasFocus(); }));
    const QImage after = apply->grab().toImage();
    const QColor edge = after.pixelColor(after.width() / 2, 0);
    EXPECT_NE(before.pixelColor(before.width() / 2, 0), edge);
    EXPECT_GE(Icons::contrastRatio(edge, window->palette().color(QPalette::Window)), 3.0);
}

// File, Edit, Settings and Help on a Linux desktop; the application menu on macOS.
TEST_F(DesktopTest, MenusFollowThePlatformsLayout)
{
    const auto titles = [](QMainWindow* w) {
        QStringList out;
        for (QAction* a : w->menuBar()->actions())
            out << Mnemonics::plain(a->text());
        return out;
    };
    const auto items = [](QMenu* menu) {
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator() && a->isVisible())
                out << Mnemonics::plain(a->text());
        return out;
    };
    EXPECT_EQ(titles(window.get()),
              (QStringList{L(QStringLiteral("Tệp")), L(QStringLiteral("Sửa")), L(QStringLiteral("Cài đặt")),
                           L(QStringLiteral("Trợ giúp"))}));
    EXPECT_EQ(items(find<QMenu>("fileMenu")),
              (QStringList{L(QStringLiteral("Thêm file…")), L(QStringLiteral("Thêm thư mục…")),
                           L(QStringLiteral("Đổi tên")), L(QStringLiteral("Thoát"))}));
    EXPECT_EQ(items(find<QMenu>("editMenu")),
              (QStringList{L(QStringLiteral("Hoàn tác lần đổi tên vừa rồi")),
                           L(QStringLiteral("Lịch sử đổi tên…")), L(QStringLiteral("Xoá danh sách"))}));
    EXPECT_EQ(items(find<QMenu>("settingsMenu")), (QStringList{L(QStringLiteral("Ngôn ngữ"))}));
    // No feed address in this build: no "Check for Updates…" that could only say so.
    EXPECT_EQ(items(find<QMenu>("helpMenu")), (QStringList{L(QStringLiteral("Giới thiệu Nomira"))}));
    EXPECT_FALSE(find<QAction>("checkForUpdatesAction")->isVisible());

    // Rename and Clear List follow the buttons.
    EXPECT_FALSE(find<QAction>("renameAction")->isEnabled());
    EXPECT_FALSE(find<QAction>("clearListAction")->isEnabled());
    addFiles({QStringLiteral("a.txt")});
    QTest::keyClicks(find<QLineEdit>("prefixField"), QStringLiteral("x-"));
    settle();
    EXPECT_TRUE(find<QAction>("clearListAction")->isEnabled());
    find<QAction>("renameAction")->trigger();
    settle();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("x-a.txt"))));

    RenameModel macModel;
    MainWindow mac(macModel, nullptr, MainWindow::MenuLayout::applicationMenu);
    EXPECT_EQ(titles(&mac),
              (QStringList{QStringLiteral("Nomira"), L(QStringLiteral("Tệp")), L(QStringLiteral("Sửa"))}));
    QMenu* app = mac.findChild<QMenu*>(QStringLiteral("applicationMenu"));
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(items(app), (QStringList{L(QStringLiteral("Ngôn ngữ")), L(QStringLiteral("Giới thiệu Nomira")),
                                       L(QStringLiteral("Thoát"))}));
    EXPECT_EQ(mac.findChild<QAction*>(QStringLiteral("aboutAction"))->menuRole(), QAction::AboutRole);
    EXPECT_EQ(mac.findChild<QAction*>(QStringLiteral("quitAction"))->menuRole(), QAction::QuitRole);
}

// Tab goes through the footer as it reads, left to right: the language button between
// Clear List and Rename.
TEST_F(DesktopTest, TabFollowsTheFooterFromLeftToRight)
{
    QList<QWidget*> chain;
    QWidget* w = find<QWidget>("addButton");
    for (int i = 0; i < 200 && !chain.contains(w); ++i, w = w->nextInFocusChain())
        chain << w;
    qsizetype last = -1;
    for (const char* name :
         {"addButton", "clearButton", "undoButton", "languageMenu", "problemsButton", "applyButton"}) {
        const qsizetype at = chain.indexOf(find<QWidget>(name));
        EXPECT_GT(at, last) << name;
        last = at;
    }
}

// The fields' clear buttons show on filled fields only: after a reset and after a
// language switch too. The switch leaves the window's size alone.
TEST_F(DesktopTest, ClearButtonsFollowTheTextAndALanguageSwitchKeepsTheWindowSize)
{
    const auto clearShown = [this](const char* field) {
        auto* button = find<QLineEdit>(field)->findChild<QToolButton*>();
        return button && button->isVisibleTo(find<QLineEdit>(field)) &&
               button->property("opacity").toReal() > 0.5;
    };
    const auto settled = [&](const char* field, bool shown) {
        return waitUntil([&] { return clearShown(field) == shown; });
    };
    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("abc"));
    settle();
    EXPECT_TRUE(settled("findField", true));
    find<QPushButton>("resetButton")->click();
    settle();
    EXPECT_TRUE(find<QLineEdit>("findField")->text().isEmpty());
    EXPECT_TRUE(settled("findField", false));

    QTest::keyClicks(find<QLineEdit>("prefixField"), QStringLiteral("x-"));
    settle();
    window->resize(window->minimumSize());
    settle();
    const QSize size = window->size();
    const AppLanguage before = Lang::shared().choice();
    for (AppLanguage language : {AppLanguage::vi, AppLanguage::en, AppLanguage::vi}) {
        Lang::shared().setChoice(language);
        settle();
        QCoreApplication::processEvents();
        settle();
        EXPECT_EQ(find<QLineEdit>("prefixField")->text(), QStringLiteral("x-"));
        EXPECT_TRUE(settled("prefixField", true)) << AppLanguages::rawValue(language).toStdString();
        EXPECT_TRUE(settled("findField", false)) << AppLanguages::rawValue(language).toStdString();
        EXPECT_EQ(window->size(), size) << AppLanguages::rawValue(language).toStdString();
    }
    Lang::shared().setChoice(before);
}

TEST_F(DesktopTest, DeleteInTheFocusedTableRemovesTheSelectedRows)
{
    addFiles(
        {QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("c.txt"), QStringLiteral("d.txt")});
    QTableView* view = table();
    EXPECT_NE(view->focusPolicy() & Qt::TabFocus, 0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    view->setFocus();
    const auto rowAt = [view](int row) {
        return view->visualRect(view->model()->index(row, PlanTableModel::currentNameColumn)).center();
    };
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rowAt(1));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ControlModifier, rowAt(2));
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    ASSERT_EQ(model->files().size(), 2u);
    EXPECT_EQ(model->files()[0].url.lastPathComponent(), QStringLiteral("a.txt"));
    EXPECT_EQ(model->files()[1].url.lastPathComponent(), QStringLiteral("d.txt"));

    // The row that moved into the place is selected: Delete again goes on down the list.
    QTest::keyClick(view, Qt::Key_Delete);
    settle();
    ASSERT_EQ(model->files().size(), 1u);
    EXPECT_EQ(model->files()[0].url.lastPathComponent(), QStringLiteral("a.txt"));
}

TEST_F(DesktopTest, EveryControlHasAnAccessibleNameAndARowSaysWhyItIsBlocked)
{
    makeFile(QStringLiteral("taken.txt"));
    addFiles({QStringLiteral("a.txt"), QStringLiteral("b.txt")});
    QTest::keyClicks(find<QLineEdit>("findField"), QStringLiteral("a"));
    QTest::keyClicks(find<QLineEdit>("replaceField"), QStringLiteral("taken"));
    settle();

    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(a, nullptr);
        EXPECT_FALSE(a->text(QAccessible::Name).isEmpty())
            << w->objectName().toStdString() << " (" << w->metaObject()->className() << ")";
    }
    EXPECT_EQ(QAccessible::queryAccessibleInterface(table())->text(QAccessible::Name),
              L(QStringLiteral("Danh sách file")));

    QAbstractItemModel* rows = table()->model();
    const QModelIndex blocked = rows->index(0, PlanTableModel::newNameColumn);
    const QString problem = blocked.data(PlanTableModel::ProblemRole).toString();
    ASSERT_FALSE(problem.isEmpty());
    EXPECT_EQ(blocked.data(Qt::AccessibleDescriptionRole).toString(), problem);
    EXPECT_TRUE(blocked.data(Qt::AccessibleTextRole).toString().contains(problem));
    EXPECT_EQ(rows->index(0, PlanTableModel::removeColumn).data(Qt::AccessibleTextRole).toString(),
              L(QStringLiteral("Bỏ khỏi danh sách")));
}

TEST_F(DesktopTest, MenusCarryMnemonicsQuitAndAbout)
{
    auto* about = find<QAction>("aboutAction");
    auto* quit = find<QAction>("quitAction");
    EXPECT_EQ(quit->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    for (const char* name : {"fileMenu", "editMenu", "settingsMenu", "helpMenu"})
        EXPECT_TRUE(find<QMenu>(name)->title().contains(QLatin1Char('&'))) << name;
    EXPECT_TRUE(find<QAction>("addFilesAction")->text().contains(QLatin1Char('&')));

    // No two controls of the window answer the same Alt letter.
    QSet<QChar> letters;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
            text = l->text();
        const qsizetype at = text.indexOf(QLatin1Char('&'));
        if (at < 0 || at + 1 >= text.size() || text.at(at + 1) == QLatin1Char('&'))
            continue;
        const QChar letter = text.at(at + 1).toLower();
        EXPECT_FALSE(letters.contains(letter)) << "Alt+" << QString(letter).toStdString() << " twice";
        letters.insert(letter);
    }
    EXPECT_GE(letters.size(), 10);

    about->trigger();
    auto* box = find<QMessageBox>("aboutBox");
    ASSERT_NE(box, nullptr);
    const QVariantMap info = Bundle::infoDictionary();
    EXPECT_TRUE(box->text().contains(info.value(QStringLiteral("CFBundleShortVersionString")).toString()));
    EXPECT_TRUE(box->text().contains(info.value(QStringLiteral("CFBundleVersion")).toString()));
    EXPECT_TRUE(box->text().contains(QStringLiteral("GPL-3.0-or-later")));
    box->close();

    quit->trigger();
    EXPECT_FALSE(window->isVisible());
}

// Every labelled control of the window, menu titles included, answers its own Alt
// letter in each language; the rename button answers none, so that no stray chord
// renames the list.
TEST_F(DesktopTest, EveryLabelledControlHasItsOwnAltLetterInBothLanguagesAndRenameHasNone)
{
    addFiles({QStringLiteral("a.txt")});
    // A name to fix, so that the footer's link to it wants a key too.
    RenameRules slash;
    slash.suffix = QStringLiteral("/");
    model->setRules(slash);
    const AppLanguage before = Lang::shared().choice();
    // As the window opens; with numbering and the date rule on; and with every row
    // there is (each card's "More" open, a date pattern of the user's own).
    enum class Rows { atOpen, numberingAndDate, every };
    for (const Rows rows : {Rows::atOpen, Rows::numberingAndDate, Rows::every})
        for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
            if (rows != Rows::atOpen && !find<QCheckBox>("numberingToggle")->isChecked()) {
                find<QCheckBox>("numberingToggle")->click();
                find<QCheckBox>("useDateToggle")->click();
            }
            Lang::shared().setChoice(language);
            settle();
            QCoreApplication::processEvents();
            settle();
            if (rows == Rows::every) {
                for (const char* more : {"moreFindButton", "moreAddedTextButton", "moreCaseButton"})
                    if (!find<QToolButton>(more)->isChecked())
                        find<QToolButton>(more)->click();
                auto* format = find<QComboBox>("dateFormatPicker");
                format->setCurrentIndex(format->count() - 1);
                emit format->activated(format->count() - 1);
                settle();
            }
            const std::string in = " in " + AppLanguages::rawValue(language).toStdString() +
                                   (rows == Rows::atOpen  ? ""
                                    : rows == Rows::every ? " with every row"
                                                          : " with more rows");

            auto* apply = find<QPushButton>("applyButton");
            EXPECT_LT(Mnemonics::mnemonicIndex(apply->text()), 0) << "rename answers an Alt letter" << in;
            EXPECT_FALSE(apply->text().isEmpty());

            QMap<QChar, QString> owners;
            const auto claim = [&](const QString& text, const QString& who) {
                const qsizetype at = Mnemonics::mnemonicIndex(text);
                if (at < 0) {
                    ADD_FAILURE() << "no Alt key on " << who.toStdString() << " '" << text.toStdString()
                                  << "'" << in;
                    return;
                }
                const QChar letter = text.at(at + 1).toLower();
                EXPECT_FALSE(owners.contains(letter))
                    << "Alt+" << QString(letter).toStdString() << " on " << owners.value(letter).toStdString()
                    << " and " << who.toStdString() << in;
                owners.insert(letter, who);
            };
            for (QAction* title : window->menuBar()->actions())
                if (title->isVisible())
                    claim(title->text(), QStringLiteral("menu ") + Mnemonics::plain(title->text()));
            // On screen: a hidden control answers no key and gives its letter up.
            for (QWidget* w : window->findChildren<QWidget*>()) {
                if (w == apply || !w->isVisible())
                    continue;
                QString text;
                if (auto* b = qobject_cast<QAbstractButton*>(w))
                    text = b->text();
                else if (auto* l = qobject_cast<QLabel*>(w); l && l->buddy())
                    text = l->text();
                if (!text.isEmpty())
                    claim(text, w->objectName() + QLatin1Char(' ') + Mnemonics::plain(text));
            }
            EXPECT_GE(owners.size(), 20) << in;

            // Within each menu its items answer their own letters.
            QList<QMenu*> menus = window->menuBar()->findChildren<QMenu*>();
            auto* presets = find<QMenu>("presetsMenu");
            emit presets->aboutToShow();
            menus << presets;
            for (QMenu* menu : menus) {
                QSet<QChar> items;
                for (QAction* action : menu->actions()) {
                    if (action->isSeparator() || action->text().isEmpty() || !action->isVisible())
                        continue;
                    const qsizetype at = Mnemonics::mnemonicIndex(action->text());
                    ASSERT_GE(at, 0) << action->text().toStdString() << in;
                    const QChar letter = action->text().at(at + 1).toLower();
                    EXPECT_FALSE(items.contains(letter)) << action->text().toStdString() << in;
                    items.insert(letter);
                }
            }
        }
    Lang::shared().setChoice(before);
}

TEST(MnemonicsTest, MarkingTogetherGivesEveryTextALetterWhereOneAssignmentDoes)
{
    // One by one, "ab" would take a and leave "a" nothing.
    QSet<QChar> taken{QLatin1Char('c')};
    const QStringList marked =
        Mnemonics::markAll({QStringLiteral("abc"), QStringLiteral("a"), QStringLiteral("x")}, taken);
    EXPECT_EQ(marked, (QStringList{QStringLiteral("a&bc"), QStringLiteral("&a"), QStringLiteral("&x")}));
    EXPECT_EQ(taken, (QSet<QChar>{QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('c'), QLatin1Char('x')}));
    EXPECT_EQ(Mnemonics::remark(QStringLiteral("Start at 120"), QStringLiteral("&Start at 12")),
              QStringLiteral("&Start at 120"));
}

// Where a text's own letters are all taken it gets a spare key written after it,
// digits first; the marker reads away, and a changing number keeps the key.
TEST(MnemonicsTest, ATextWithoutAFreeLetterGetsASpareKeyAfterIt)
{
    QSet<QChar> taken{QLatin1Char('a'), QLatin1Char('b'), QLatin1Char('1')};
    const QStringList marked =
        Mnemonics::markAll({QStringLiteral("ab"), QStringLiteral("ba"), QStringLiteral("c")}, taken);
    EXPECT_EQ(marked,
              (QStringList{QStringLiteral("ab (&2)"), QStringLiteral("ba (&3)"), QStringLiteral("&c")}));
    EXPECT_EQ(Mnemonics::plain(marked[0]), QStringLiteral("ab"));
    EXPECT_EQ(Mnemonics::mnemonicIndex(marked[0]), 4);
    EXPECT_EQ(Mnemonics::remark(QStringLiteral("ab 7"), marked[0]), QStringLiteral("ab 7 (&2)"));
    // The digit of "Start at 1" goes when the number changes: the key stays, after it.
    EXPECT_EQ(Mnemonics::remark(QStringLiteral("Start at 2"), QStringLiteral("Start at &1")),
              QStringLiteral("Start at 2 (&1)"));
}

TEST(MnemonicsTest, EachTextTakesAFreeTypeableLetter)
{
    struct Case {
        const char* name;
        QStringList texts;
        QStringList marked;
    };
    const std::vector<Case> cases{
        {"word starts first",
         {QStringLiteral("Thêm file"), QStringLiteral("Tìm")},
         {QStringLiteral("&Thêm file"), QStringLiteral("Tì&m")}},
        {"a later word start before any inner letter",
         {QStringLiteral("Tệp"), QStringLiteral("Thay bằng")},
         {QStringLiteral("&Tệp"), QStringLiteral("Thay &bằng")}},
        {"accented letters are passed over", {QStringLiteral("Đổi tên")}, {QStringLiteral("Đổi &tên")}},
        {"own ampersand doubled", {QStringLiteral("A & B")}, {QStringLiteral("&A && B")}},
        {"nothing free",
         {QStringLiteral("ab"), QStringLiteral("ba"), QStringLiteral("ab")},
         {QStringLiteral("&ab"), QStringLiteral("&ba"), QStringLiteral("ab")}},
    };
    for (const Case& c : cases) {
        QSet<QChar> taken;
        QStringList marked;
        for (const QString& text : c.texts)
            marked << Mnemonics::mark(text, taken);
        EXPECT_EQ(marked, c.marked) << c.name;
        for (int i = 0; i < marked.size(); ++i)
            EXPECT_EQ(Mnemonics::plain(marked[i]), c.texts[i]) << c.name;
    }
}

TEST(QtCatalogueTest, OpenPanelReadsVietnameseWithTheBundledCatalogue)
{
    ASSERT_TRUE(installQtTranslations(*qApp, QStringLiteral("vi")));
    {
        OpenPanel panel(nullptr, QStringLiteral("Chọn file"));
        auto* buttons = panel.findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        EXPECT_EQ(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("Huỷ"));
        auto* lookIn = panel.findChild<QLabel*>(QStringLiteral("lookInLabel"));
        ASSERT_NE(lookIn, nullptr);
        EXPECT_EQ(lookIn->text(), QStringLiteral("Xem trong:"));
    }
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Hoàn tác"));
    for (QTranslator* t : qApp->findChildren<QTranslator*>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Undo"));
    EXPECT_FALSE(installQtTranslations(*qApp, QStringLiteral("en")));
}

TEST(CommandLineTest, HelpAndVersionAnswerAndNetworkLocationsAreRefused)
{
    EXPECT_FALSE(
        CommandLine::information({QStringLiteral("a.jpg"), QStringLiteral("--"), QStringLiteral("--help")}));
    const auto version = CommandLine::information({QStringLiteral("--version")});
    ASSERT_TRUE(version);
    EXPECT_TRUE(version->contains(
        Bundle::infoDictionary().value(QStringLiteral("CFBundleShortVersionString")).toString()));
    ASSERT_TRUE(CommandLine::information({QStringLiteral("x"), QStringLiteral("-h")}));

    const CommandLine::Opened opened =
        CommandLine::split({QStringLiteral("/home/me/a.jpg"), QStringLiteral("sftp://me:secret@host/b.jpg"),
                            QStringLiteral("mtp://Phone/c.jpg")});
    EXPECT_EQ(opened.paths, QStringList{QStringLiteral("/home/me/a.jpg")});
    EXPECT_EQ(opened.refused.size(), 2);
    const QString message = CommandLine::refusedMessage(opened.refused);
    EXPECT_TRUE(message.contains(QStringLiteral("sftp://me@host/b.jpg")));
    EXPECT_FALSE(message.contains(QStringLiteral("secret")));
    EXPECT_TRUE(message.contains(QStringLiteral("mtp://phone/c.jpg")));
}

// The real program prints and ends before it would need a display or another instance.
TEST(CommandLineTest, ProgramPrintsHelpAndVersionWithoutAWindow)
{
    const QString program = TestSupport::binDir() + QStringLiteral("/nomira");
    if (!QFileInfo::exists(program))
        GTEST_SKIP() << "the nomira program is not built";
    for (const auto& [option, expected] : {std::pair{QStringLiteral("--version"), QByteArray("Nomira ")},
                                           std::pair{QStringLiteral("--help"), QByteArray("nomira [")}}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.start(program, {option});
        ASSERT_TRUE(p.waitForFinished(20000)) << option.toStdString();
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0) << option.toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().contains(expected)) << option.toStdString();
    }
}

} // namespace
