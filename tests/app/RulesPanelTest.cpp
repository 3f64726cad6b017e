// SPDX-License-Identifier: GPL-3.0-or-later
// The rules panel inside the real window: each control writes the model at once, the
// conditional rows come and go with their conditions, and the form follows the language.
#include "WindowTestSupport.h"

#include "app/Mnemonics.h"
#include "language/Lang.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace
{

// Operates the rules panel through its named widgets and reads the result back from the model, and
// in places goes the other way, from the model to the form. The helpers imitate a user's pick or
// click closely enough for the panel to react as it would to real input. Rows that depend on a
// toggle are checked by visibility, while their values are checked in the model, which keeps them
// when the row is hidden. Tests that change the language put it back at the end, because that
// choice is shared by the whole process.
class RulesPanelTest : public WindowTest
{
protected:
    QComboBox* picker(const char* name) { return find<QComboBox>(name); }

    void choose(const char* name, const QString& shown)
    {
        QComboBox* box = picker(name);
        const int i = box->findText(shown);
        // A fatal assertion leaves only this helper, not the calling test, so the test goes on
        // with the picker unchanged.
        ASSERT_GE(i, 0) << name << " has no " << shown.toStdString();
        box->setCurrentIndex(i);
        // setCurrentIndex() does not send activated() by itself, so a panel that listens for the
        // user's pick would miss the change.
        emit box->activated(i); // what a pick from the pop-up sends
    }

    void toggle(const char* name)
    {
        // Clicks near the top left corner, where the box is drawn. The middle of a wide check box
        // can lie beyond its text, where a click does nothing.
        QTest::mouseClick(find<QCheckBox>(name), Qt::LeftButton, {}, QPoint(6, 6));
    }

    QStringList shownNumberingRows()
    {
        // The names come in the order of this list, not of the layout, so callers compare against
        // the same fixed order.
        QStringList shown;
        for (const char* name :
             {"numberPositionPicker", "numberStartStepper", "numberDigitsPicker", "numberSeparatorPicker"})
            if (find<QWidget>(name)->isVisible())
                shown << QString::fromLatin1(name);
        return shown;
    }
};

TEST_F(RulesPanelTest, NumberingRowsAppearWithTheToggleAndKeepTheirValuesWhileHidden)
{
    EXPECT_TRUE(shownNumberingRows().isEmpty());
    toggle("numberingToggle");
    EXPECT_TRUE(model->rules().numbering);
    EXPECT_EQ(shownNumberingRows(),
              (QStringList{QStringLiteral("numberPositionPicker"), QStringLiteral("numberStartStepper"),
                           QStringLiteral("numberDigitsPicker"), QStringLiteral("numberSeparatorPicker")}));

    choose("numberPositionPicker", title(NumberPosition::replace));
    EXPECT_EQ(model->rules().numberPosition, NumberPosition::replace);
    // With the number in place of the name, the separator row goes away, which leaves three of the
    // four rows.
    EXPECT_FALSE(find<QWidget>("numberSeparatorPicker")->isVisible());

    choose("numberDigitsPicker", QStringLiteral("001, 002, 003"));
    // Off and on again: the position and the three digits must come back from the model, not from
    // the defaults.
    toggle("numberingToggle");
    EXPECT_TRUE(shownNumberingRows().isEmpty());
    toggle("numberingToggle");
    EXPECT_EQ(model->rules().numberPosition, NumberPosition::replace);
    EXPECT_EQ(model->rules().numberDigits, 3);
    EXPECT_EQ(picker("numberPositionPicker")->currentText(), title(NumberPosition::replace));
    // Still three, because the restored position keeps the separator hidden.
    EXPECT_EQ(shownNumberingRows().size(), 3);
}

TEST_F(RulesPanelTest, PickersStoreTheirTaggedValues)
{
    toggle("numberingToggle");
    struct Case {
        const char* picker;
        QString shown;
        std::function<bool(const RenameRules&)> stored;
    };
    // What is shown and what is stored differ: "01, 02, 03" means 2 digits, "Không có" an empty
    // separator and "Khoảng trắng" a single space.
    const std::vector<Case> cases{
        {"numberDigitsPicker", QStringLiteral("01, 02, 03"),
         [](const RenameRules& r) { return r.numberDigits == 2; }},
        {"numberSeparatorPicker", L(QStringLiteral("Không có")),
         [](const RenameRules& r) { return r.numberSeparator.isEmpty(); }},
        {"numberSeparatorPicker", L(QStringLiteral("Khoảng trắng")),
         [](const RenameRules& r) { return r.numberSeparator == QStringLiteral(" "); }},
        {"numberSeparatorPicker", QStringLiteral("_"),
         [](const RenameRules& r) { return r.numberSeparator == QStringLiteral("_"); }},
        {"caseStylePicker", title(CaseStyle::title),
         [](const RenameRules& r) { return r.caseStyle == CaseStyle::title; }},
        {"spacesPicker", title(SpaceStyle::underscore),
         [](const RenameRules& r) { return r.spaces == SpaceStyle::underscore; }},
    };
    // All cases run in one window and their rules add up, so each checks just the field its picker
    // writes.
    for (const Case& c : cases) {
        choose(c.picker, c.shown);
        EXPECT_TRUE(c.stored(model->rules())) << c.picker << " " << c.shown.toStdString();
    }

    // The date pattern picker is there only with names by date; its examples are not
    // translated.
    EXPECT_FALSE(find<QWidget>("dateFormatPicker")->isVisible());
    toggle("useDateToggle");
    ASSERT_TRUE(find<QWidget>("dateFormatPicker")->isVisible());
    // The choice reads as an example date, but the model gets the pattern behind it, "dd-MM-yyyy".
    choose("dateFormatPicker", QStringLiteral("20-11-2026"));
    EXPECT_EQ(model->rules().dateFormat, QStringLiteral("dd-MM-yyyy"));

    // A stored value that matches no choice selects nothing.
    RenameRules odd = model->rules();
    // Set straight in the model, since no pick could produce these values. The form must show them
    // as they are and not snap to the nearest choice.
    odd.numberDigits = 7;
    odd.dateFormat = QStringLiteral("yyyy");
    model->setRules(odd);
    EXPECT_EQ(picker("numberDigitsPicker")->currentIndex(), -1);
    // A date pattern of no choice is a custom one.
    EXPECT_EQ(picker("dateFormatPicker")->currentText(), L(QStringLiteral("Tuỳ chỉnh…")));
}

TEST_F(RulesPanelTest, StartStepperStopsAtItsEndsAndNamesTheStartInItsLabel)
{
    toggle("numberingToggle");
    auto* stepper = find<QSpinBox>("numberStartStepper");
    auto* label = find<QLabel>("numberStartLabel");
    EXPECT_EQ(Mnemonics::plain(label->text()), L(QStringLiteral("Bắt đầu từ %d"), {1}));
    // The start is 1, so the first step reaches 0 and the second must stay there. The label
    // follows the value.
    stepper->stepDown();
    stepper->stepDown();
    EXPECT_EQ(model->rules().numberStart, 0);
    EXPECT_EQ(Mnemonics::plain(label->text()), L(QStringLiteral("Bắt đầu từ %d"), {0}));
    stepper->setValue(99999);
    // 99999 is the upper end, so this step changes nothing.
    stepper->stepUp();
    EXPECT_EQ(model->rules().numberStart, 99999);
}

TEST_F(RulesPanelTest, ResetRestoresTheRulesButNotTheOrder)
{
    QTest::keyClicks(find<QLineEdit>("prefixField"), QStringLiteral("trip "));
    toggle("removeAccentsToggle");
    toggle("numberingToggle");
    choose("orderPicker", title(SortOrder::date));
    ASSERT_EQ(model->order(), SortOrder::date);
    // Makes sure there is something to reset; without it the checks below could pass on rules that
    // never changed.
    ASSERT_FALSE(model->rules() == RenameRules());

    QTest::mouseClick(find<QPushButton>("resetButton"), Qt::LeftButton);
    EXPECT_TRUE(model->rules() == RenameRules());
    // The order is kept in the model beside the rules, so a reset leaves it at the user's pick.
    EXPECT_EQ(model->order(), SortOrder::date);
    EXPECT_TRUE(find<QLineEdit>("prefixField")->text().isEmpty());
    EXPECT_FALSE(find<QCheckBox>("numberingToggle")->isChecked());
    EXPECT_FALSE(find<QWidget>("numberPositionPicker")->isVisible());
}

TEST_F(RulesPanelTest, LanguageSwitchRebuildsTheForm)
{
    const AppLanguage before = Lang::shared().choice();
    Lang::shared().setChoice(AppLanguage::vi);
    settle();
    QCoreApplication::processEvents();
    // Kept only to tell the old form from the new one. Its widgets must not be used after the
    // switch, so each check below looks them up again.
    QWidget* form = find<QWidget>("rulesForm");
    EXPECT_EQ(Mnemonics::plain(find<QCheckBox>("numberingToggle")->text()), QStringLiteral("Thêm số thứ tự"));

    Lang::shared().setChoice(AppLanguage::en);
    // The rebuild does not have to happen inside setChoice(), so the test waits until another form
    // is found under the same name.
    ASSERT_TRUE(waitUntil([&] { return window->findChild<QWidget*>(QStringLiteral("rulesForm")) != form; }));
    EXPECT_EQ(Mnemonics::plain(find<QCheckBox>("numberingToggle")->text()),
              L(QStringLiteral("Thêm số thứ tự")));
    // L() alone proves little, as it would also match if it gave the Vietnamese text back. This
    // shows that the text really changed.
    EXPECT_NE(Mnemonics::plain(find<QCheckBox>("numberingToggle")->text()), QStringLiteral("Thêm số thứ tự"));
    EXPECT_EQ(find<QComboBox>("dateFormatPicker")->itemText(2), QStringLiteral("20-11-2026"));
    Lang::shared().setChoice(before);
}

} // namespace

namespace
{

TEST_F(RulesPanelTest, TheMoreRulesOpenAndNothingClipsAtTheMinimumSizeInEitherLanguage)
{
    const AppLanguage before = Lang::shared().choice();
    for (AppLanguage language : {AppLanguage::vi, AppLanguage::en}) {
        Lang::shared().setChoice(language);
        settle();
        QCoreApplication::processEvents();
        // Done after the language is set, since the minimum size may differ with the length of the
        // texts.
        window->resize(window->minimumSize());
        // Numbering has to be on for its step row to be among the rows checked.
        toggle("numberingToggle");
        for (const char* more : {"moreFindButton", "moreAddedTextButton", "moreCaseButton"})
            find<QToolButton>(more)->click();
        settle();
        // The keys follow the rows shown in a later turn, and the layout the keys.
        QCoreApplication::processEvents();
        EXPECT_TRUE(find<QWidget>("findScopePicker")->isVisible());
        EXPECT_TRUE(find<QWidget>("insertField")->isVisible());
        EXPECT_TRUE(find<QWidget>("numberStepStepper")->isVisible());
        EXPECT_TRUE(find<QWidget>("newExtensionField")->isVisible());
        QWidget* form = find<QWidget>("rulesForm");
        for (QWidget* w : form->findChildren<QWidget*>()) {
            // Only visible labels, buttons and combo boxes are measured, the widgets whose text
            // would be cut off when they are too narrow.
            if (!w->isVisible() || !(qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
                                     qobject_cast<QComboBox*>(w)))
                continue;
            // A wrapping label can take another line instead of more width.
            if (auto* label = qobject_cast<QLabel*>(w); label && label->wordWrap())
                continue;
            EXPECT_GE(w->width(), w->minimumSizeHint().width())
                << w->objectName().toStdString() << " " << int(language);
        }
        // Turns numbering off again, so that the toggle in the next round switches it on and not
        // off. The clicks below close the "More" rows for the same reason.
        model->resetRules();
        for (const char* more : {"moreFindButton", "moreAddedTextButton", "moreCaseButton"})
            find<QToolButton>(more)->click();
        settle();
    }
    Lang::shared().setChoice(before);
}

TEST_F(RulesPanelTest, NewRuleControlsWriteTheModelAndAnInvalidPatternIsShownUnderTheField)
{
    toggle("regexToggle");
    EXPECT_TRUE(model->rules().useRegex);
    // The group is never closed. The message must contain a 2, which is where this two-character
    // pattern ends.
    find<QLineEdit>("findField")->setText(QStringLiteral("(a"));
    settle();
    auto* problem = find<QLabel>("findProblemLabel");
    EXPECT_TRUE(problem->isVisible());
    EXPECT_TRUE(problem->text().contains(QStringLiteral("2")));
    find<QLineEdit>("findField")->setText(QStringLiteral("(a)"));
    settle();
    EXPECT_FALSE(problem->isVisible());

    find<QToolButton>("moreFindButton")->click();
    choose("findScopePicker", title(FindScope::both));
    EXPECT_EQ(model->rules().findScope, FindScope::both);

    find<QToolButton>("moreAddedTextButton")->click();
    find<QLineEdit>("insertField")->setText(QStringLiteral("X"));
    find<QSpinBox>("insertAtOffset")->setValue(2);
    choose("insertAtFrom", L(QStringLiteral("từ cuối")));
    EXPECT_EQ(model->rules().insertText, QStringLiteral("X"));
    // The spin box and the picker write one value between them: offset 2, counted from the end.
    EXPECT_TRUE((model->rules().insertAt == TextPosition{2, true}));
    find<QSpinBox>("deleteCountStepper")->setValue(3);
    EXPECT_EQ(model->rules().deleteCount, 3);

    find<QToolButton>("moreCaseButton")->click();
    find<QLineEdit>("newExtensionField")->setText(QStringLiteral("png"));
    EXPECT_EQ(model->rules().newExtension, QStringLiteral("png"));
    toggle("removeExtensionToggle");
    EXPECT_TRUE(model->rules().removeExtension);

    toggle("numberingToggle");
    find<QSpinBox>("numberStepStepper")->setValue(5);
    toggle("numberPerFolderToggle");
    EXPECT_EQ(model->rules().numberStep, 5);
    EXPECT_TRUE(model->rules().numberPerFolder);

    // This flag belongs to the model and not to its rules, so the reset below does not count it
    // and the test turns it off itself.
    toggle("subFoldersToggle");
    EXPECT_TRUE(model->includesSubFolders());
    model->resetRules();
    EXPECT_TRUE(model->rules() == RenameRules{});
    model->setIncludesSubFolders(false);
}

// The date card and the numbering card show one rule, numbering only where names
// collide: either box turns it on and both follow; one of them is on screen at a time.
TEST_F(RulesPanelTest, OneDuplicateRuleInTwoCardsAndACustomDatePattern)
{
    // First the box in the date card, then the one in the numbering card.
    const auto shown = [this] {
        return std::pair(find<QCheckBox>("fixDuplicatesDateToggle")->isVisible(),
                         find<QCheckBox>("fixDuplicatesNumberingToggle")->isVisible());
    };
    EXPECT_EQ(shown(), std::pair(false, true));
    toggle("useDateToggle");
    EXPECT_EQ(shown(), std::pair(true, false));
    find<QCheckBox>("fixDuplicatesDateToggle")->click();
    EXPECT_TRUE(model->rules().fixDuplicates);
    // Turns the rule off again, so that the next click on this box switches it on.
    find<QCheckBox>("fixDuplicatesDateToggle")->click();
    toggle("numberingToggle");
    // Names by date are still on here: with both on, the numbering card is the one that shows the
    // box.
    EXPECT_EQ(shown(), std::pair(false, true));
    // The box is hidden now. click() works on it all the same, where a mouse click needs a visible
    // widget, and its twin has to follow.
    find<QCheckBox>("fixDuplicatesDateToggle")->click();
    EXPECT_TRUE(model->rules().fixDuplicates);
    EXPECT_TRUE(find<QCheckBox>("fixDuplicatesNumberingToggle")->isChecked());
    find<QCheckBox>("fixDuplicatesNumberingToggle")->click();
    EXPECT_FALSE(model->rules().fixDuplicates);
    EXPECT_FALSE(find<QCheckBox>("fixDuplicatesDateToggle")->isChecked());
    find<QCheckBox>("companionsToggle")->click();
    EXPECT_TRUE(model->rules().companions);

    auto* field = find<QLineEdit>("datePatternField");
    auto* example = find<QLabel>("dateExampleLabel");
    EXPECT_FALSE(field->isVisible());
    choose("dateFormatPicker", L(QStringLiteral("Tuỳ chỉnh…")));
    ASSERT_TRUE(field->isVisible());
    // Choosing "Custom…" fills the field with a working pattern to start from.
    EXPECT_EQ(field->text(), QStringLiteral("yyyy-MM-dd HH.mm.ss"));
    // The examples all use one moment, 20 November 2026 at 08:30, so "yy/MM" reads 26/11. The text
    // in single quotes is literal and holds no date part, which would give every file the same
    // name.
    const struct {
        const char* pattern;
        QString note;
        bool problem;
    } cases[] = {
        {"yyyy_MM_dd", L(QStringLiteral("Ví dụ: %@"), {QStringLiteral("2026_11_20")}), false},
        {"", L(QStringLiteral("Mẫu ngày trống")), true},
        {"'photo'", L(QStringLiteral("Mẫu không có phần ngày giờ: mọi file sẽ trùng tên")), true},
        {"HH:mm", L(QStringLiteral("Tên không được có dấu / hoặc :")) + QStringLiteral(" — 08:30"), true},
        {"yy/MM", L(QStringLiteral("Tên không được có dấu / hoặc :")) + QStringLiteral(" — 26/11"), true},
    };
    for (const auto& c : cases) {
        field->setText(QString::fromUtf8(c.pattern));
        // A pattern with a problem still reaches the model as typed; the label only tells of it.
        EXPECT_EQ(model->rules().dateFormat, QString::fromUtf8(c.pattern));
        EXPECT_EQ(example->text(), c.note) << c.pattern;
        // The label carries its state in a property, so an example and a warning can be told apart
        // without reading the translated text.
        EXPECT_EQ(example->property("problem").toBool(), c.problem) << c.pattern;
    }
    // A pattern of the user's own stays under "Custom…".
    EXPECT_EQ(picker("dateFormatPicker")->currentText(), L(QStringLiteral("Tuỳ chỉnh…")));
}

} // namespace

namespace
{

// The rows behind an open "More" have no keys of their own: its key leads into them.
TEST_F(RulesPanelTest, TheKeyOfAnOpenMoreLeadsIntoItsRows)
{
    // hasFocus() is true only in the active window, so the check at the end depends on this.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    auto* more = find<QToolButton>("moreAddedTextButton");
    more->click();
    settle();
    QCoreApplication::processEvents();
    const qsizetype at = Mnemonics::mnemonicIndex(more->text());
    ASSERT_GE(at, 0) << more->text().toStdString();
    // The index is that of the mark, and the letter stands right after it: in "&More" the mark is
    // at 0 and M at 1. Qt's key codes for letters are those of the capitals, hence toUpper().
    const QChar key = more->text().at(at + 1).toUpper();
    QTest::keyClick(window.get(), Qt::Key(key.unicode()), Qt::AltModifier);
    // The button was already open, so its key must move the focus into the rows and not close
    // them.
    EXPECT_TRUE(more->isChecked());
    EXPECT_TRUE(find<QWidget>("insertField")->hasFocus());
}

} // namespace
