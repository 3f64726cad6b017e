// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QPointer>

class QAction;
class QMessageBox;
class QWidget;
class UpdateChecker;

// The menu command that runs a manual update check. Its title follows the interface
// language. On macOS it belongs to the application menu, after the about item; on
// Linux and Windows beside the language entries.
QAction* makeCheckForUpdatesAction(QObject* parent);
QAction* makeCheckForUpdatesAction(UpdateChecker& checker, QObject* parent);

// Binds the checker to a window: its periodic checks start when the window first
// shows, and the outcome of a manual check appears in an alert until dismissed.
// The returned object is owned by the window.
class UpdateAlert;
UpdateAlert* attachUpdateAlert(QWidget* window);
UpdateAlert* attachUpdateAlert(QWidget* window, UpdateChecker& checker);

class UpdateAlert : public QObject
{
    Q_OBJECT
public:
    UpdateAlert(QWidget* window, UpdateChecker& checker);

    // The alert on screen, if any (tests).
    QMessageBox* box() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void sync();
    void dismissed();

    QWidget* m_window;
    UpdateChecker& m_checker;
    QPointer<QMessageBox> m_box;
};
