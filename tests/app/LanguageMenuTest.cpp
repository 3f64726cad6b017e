// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LanguageMenu.h"
#include "../language/LangSupport.h"

#include <QAction>
#include <QSignalSpy>

namespace
{

class LanguageMenuTest : public LanguageTest
{
protected:
    void SetUp() override
    {
        LanguageTest::SetUp();
        writeTable(QStringLiteral("en"),
                   "\"Ngôn ngữ\" = \"Language\";\n\"Theo hệ thống\" = \"System Language\";\n"
                   "\"Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app.\" = \"Note.\";\n"
                   "\"Menu và hộp thoại của macOS đổi ngôn ngữ sau khi mở lại app.\" = \"Note.\";\n");
        setSystemLanguage("vi_VN");
        Lang::shared().startUp();
    }

    static QStringList titles(const QList<QAction*>& actions)
    {
        QStringList out;
        for (QAction* action : actions)
            out << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return out;
    }

    static QString checked(const QWidget& menu)
    {
        for (QAction* action : menu.findChildren<QAction*>()) {
            if (action->isCheckable() && action->isChecked())
                return action->objectName();
        }
        return {};
    }

    static QAction* entry(const QWidget& widget, const char* raw)
    {
        return widget.findChild<QAction*>(QStringLiteral("language-") + QString::fromLatin1(raw));
    }
};

TEST_F(LanguageMenuTest, FooterButtonShowsTheLanguageInForceAndTheChoices)
{
    LanguageMenu button;
    EXPECT_EQ(button.text(), QStringLiteral("Tiếng Việt"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Ngôn ngữ"));
    EXPECT_TRUE(button.autoRaise());
    EXPECT_EQ(button.popupMode(), QToolButton::InstantPopup);
    EXPECT_FALSE(button.icon().isNull());
    ASSERT_NE(button.menu(), nullptr);
    const QList<QAction*> actions = button.menu()->actions();
    ASSERT_EQ(actions.size(), 5);
    EXPECT_EQ(titles(actions).mid(0, 4),
              (QStringList{QStringLiteral("Theo hệ thống"), QStringLiteral("Tiếng Việt"),
                           QStringLiteral("English"), QStringLiteral("---")}));
    EXPECT_FALSE(actions[4]->isEnabled());
    EXPECT_TRUE(actions[4]->text().startsWith(QStringLiteral("Menu và hộp thoại của ")));
    EXPECT_EQ(checked(*button.menu()), QStringLiteral("language-system"));

    // A French system resolves to English: the label names the language in force,
    // while the check stays on "system".
    setSystemLanguage("fr");
    entry(*button.menu(), "system")->trigger();
    EXPECT_EQ(button.text(), QStringLiteral("English"));
    EXPECT_EQ(checked(*button.menu()), QStringLiteral("language-system"));
    EXPECT_EQ(entry(*button.menu(), "system")->text(), QStringLiteral("System Language"));
}

TEST_F(LanguageMenuTest, PickingAnEntryRetitlesBothMenusAtOnce)
{
    LanguageMenu button;
    LanguageCommands commands;
    EXPECT_EQ(commands.title(), QStringLiteral("Ngôn ngữ"));
    EXPECT_EQ(titles(commands.actions()),
              (QStringList{QStringLiteral("Theo hệ thống"), QStringLiteral("Tiếng Việt"),
                           QStringLiteral("English")}));

    entry(*button.menu(), "en")->trigger();
    EXPECT_EQ(Lang::shared().choice(), AppLanguage::en);
    EXPECT_EQ(button.text(), QStringLiteral("English"));
    EXPECT_EQ(button.toolTip(), QStringLiteral("Language"));
    EXPECT_EQ(button.menu()->actions().at(4)->text(), QStringLiteral("Note."));
    EXPECT_EQ(commands.title(), QStringLiteral("Language"));
    EXPECT_EQ(checked(commands), QStringLiteral("language-en"));
    EXPECT_EQ(entry(commands, "vi")->text(), QStringLiteral("Tiếng Việt"));

    entry(commands, "vi")->trigger();
    EXPECT_EQ(button.text(), QStringLiteral("Tiếng Việt"));
    EXPECT_EQ(checked(*button.menu()), QStringLiteral("language-vi"));
    EXPECT_EQ(commands.title(), QStringLiteral("Ngôn ngữ"));
}

TEST_F(LanguageMenuTest, PickingTheCheckedEntryRunsTheSwitchAgain)
{
    LanguageCommands commands;
    entry(commands, "en")->trigger();
    QSettings().remove(QStringLiteral("OlvoLanguage"));
    QSignalSpy spy(&Lang::shared(), &Lang::changed);
    entry(commands, "en")->trigger();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(QSettings().value(QStringLiteral("OlvoLanguage")).toString(), QStringLiteral("en"));
    EXPECT_EQ(checked(commands), QStringLiteral("language-en"));
}

} // namespace
