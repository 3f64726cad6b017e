// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/LanguageMenu.h"

#include "app/Icons.h"

#include <QActionGroup>
#include <QEvent>

namespace
{

// The three choices as checkable entries of one exclusive group; picking one runs the
// switch, also when it already carries the check mark.
QActionGroup* addChoices(QMenu* menu, QObject* owner)
{
    auto* group = new QActionGroup(owner);
    group->setExclusive(true);
    for (AppLanguage language : AppLanguages::allCases) {
        QAction* action = menu->addAction(QString());
        action->setObjectName(QStringLiteral("language-") + AppLanguages::rawValue(language));
        action->setCheckable(true);
        action->setData(AppLanguages::rawValue(language));
        group->addAction(action);
        QObject::connect(action, &QAction::triggered, owner,
                         [language] { Lang::shared().setChoice(language); });
    }
    return group;
}

void retitleChoices(QActionGroup* group)
{
    const AppLanguage choice = Lang::shared().choice();
    for (QAction* action : group->actions()) {
        const auto language = AppLanguages::fromRawValue(action->data().toString());
        if (!language)
            continue;
        action->setText(AppLanguages::title(*language));
        action->setChecked(*language == choice);
    }
}

QString noteText()
{
#ifdef Q_OS_MACOS
    return L(QStringLiteral("Menu và hộp thoại của macOS đổi ngôn ngữ sau khi mở lại app."));
#else
    return L(QStringLiteral("Menu và hộp thoại của hệ thống đổi ngôn ngữ sau khi mở lại app."));
#endif
}

} // namespace

LanguageMenu::LanguageMenu(QWidget* parent) : QToolButton(parent)
{
    setObjectName(QStringLiteral("languageMenu"));
    setAutoRaise(true);
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setIcon(Icons::tinted(Icons::Symbol::globe, palette().color(QPalette::ButtonText)));

    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("languageMenuPopup"));
    m_choices = addChoices(menu, this);
    menu->addSeparator();
    m_note = menu->addAction(QString());
    m_note->setObjectName(QStringLiteral("languageNote"));
    m_note->setEnabled(false);
    setMenu(menu);

    connect(&Lang::shared(), &Lang::changed, this, &LanguageMenu::retitle);
    retitle();
}

void LanguageMenu::changeEvent(QEvent* event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setIcon(Icons::tinted(Icons::Symbol::globe, palette().color(QPalette::ButtonText)));
}

void LanguageMenu::retitle()
{
    // The label names the language in force, so that "system" shows what it became.
    setText(Lang::shared().code() == QLatin1String("vi") ? QStringLiteral("Tiếng Việt")
                                                         : QStringLiteral("English"));
    setToolTip(L(QStringLiteral("Ngôn ngữ")));
    // A screen reader says what the button is for, then the language it shows.
    setAccessibleName(L(QStringLiteral("Ngôn ngữ")));
    setAccessibleDescription(text());
    m_note->setText(noteText());
    retitleChoices(m_choices);
}

LanguageCommands::LanguageCommands(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("languageCommands"));
#ifdef Q_OS_MACOS
    menuAction()->setMenuRole(QAction::ApplicationSpecificRole);
#endif
    m_choices = addChoices(this, this);
    connect(&Lang::shared(), &Lang::changed, this, &LanguageCommands::retitle);
    retitle();
}

void LanguageCommands::retitle()
{
    setTitle(L(QStringLiteral("Ngôn ngữ")));
    retitleChoices(m_choices);
}
