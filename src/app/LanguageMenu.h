// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "language/Lang.h"

#include <QMenu>
#include <QToolButton>

class QActionGroup;

// The footer's language button: the globe with the name of the language in force,
// and a menu of the three choices, a separator and a note that the system's own
// menus and dialogs follow only after a restart.
class LanguageMenu : public QToolButton
{
    Q_OBJECT
public:
    explicit LanguageMenu(QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retitle();

    QActionGroup* m_choices = nullptr;
    QAction* m_note = nullptr;
};

// The "Ngôn ngữ" submenu of the menu bar: the three choices, the current one checked.
// On macOS it asks to be placed in the application menu.
class LanguageCommands : public QMenu
{
    Q_OBJECT
public:
    explicit LanguageCommands(QWidget* parent = nullptr);

private:
    void retitle();

    QActionGroup* m_choices = nullptr;
};
