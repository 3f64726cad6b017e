// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UpdateAlert.h"

#include "language/Lang.h"
#include "update/Updater.h"

#include <QAction>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

QAction* makeCheckForUpdatesAction(QObject* parent)
{
    return makeCheckForUpdatesAction(UpdateChecker::shared(), parent);
}

QAction* makeCheckForUpdatesAction(UpdateChecker& checker, QObject* parent)
{
    auto* action = new QAction(L(QStringLiteral("Kiểm tra cập nhật…")), parent);
    action->setObjectName(QStringLiteral("checkForUpdatesAction"));
#ifdef Q_OS_MACOS
    action->setMenuRole(QAction::ApplicationSpecificRole);
#else
    action->setMenuRole(QAction::NoRole);
#endif
    // A build without a feed address leaves updates to whoever installed it (a
    // distribution's packages): it offers no check that could only say so.
    action->setVisible(checker.feedURL().has_value());
    QObject::connect(&Lang::shared(), &Lang::changed, action,
                     [action] { action->setText(L(QStringLiteral("Kiểm tra cập nhật…"))); });
    // The check only starts here; its outcome arrives later through the checker.
    QObject::connect(action, &QAction::triggered, &checker, [&checker] { checker.check(true); });
    return action;
}

UpdateAlert* attachUpdateAlert(QWidget* window)
{
    return attachUpdateAlert(window, UpdateChecker::shared());
}

UpdateAlert* attachUpdateAlert(QWidget* window, UpdateChecker& checker)
{
    return new UpdateAlert(window, checker);
}

UpdateAlert::UpdateAlert(QWidget* window, UpdateChecker& checker)
    : QObject(window), m_window(window), m_checker(checker)
{
    window->installEventFilter(this);
    connect(&m_checker, &UpdateChecker::messageChanged, this, &UpdateAlert::sync);
    if (window->isVisible())
        m_checker.start();
    sync();
}

QMessageBox* UpdateAlert::box() const
{
    return m_box;
}

bool UpdateAlert::eventFilter(QObject* watched, QEvent* event)
{
    // Every appearance asks; the checker starts its schedule only once.
    if (watched == m_window && event->type() == QEvent::Show)
        m_checker.start();
    return QObject::eventFilter(watched, event);
}

void UpdateAlert::sync()
{
    const auto& message = m_checker.message();
    if (!message) {
        if (m_box) {
            QMessageBox* box = std::exchange(m_box, nullptr);
            box->close();
        }
        return;
    }
    if (!m_box) {
        m_box = new QMessageBox(m_window);
        m_box->setObjectName(QStringLiteral("updateAlert"));
        m_box->setAttribute(Qt::WA_DeleteOnClose);
        m_box->setIcon(QMessageBox::Information);
        // "OK" is the same word in both languages and is never looked up.
        QPushButton* ok = m_box->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
        m_box->setDefaultButton(ok);
        m_box->setEscapeButton(ok);
        connect(m_box, &QMessageBox::finished, this, [this, box = m_box.data()] {
            if (m_box == box)
                dismissed();
        });
    }
    // A newer outcome replaces the one still waiting.
    m_box->setWindowTitle(L(QStringLiteral("Cập nhật")));
    m_box->setText(*message);
    if (!m_box->isVisible())
        m_box->open();
}

void UpdateAlert::dismissed()
{
    m_box = nullptr;
    if (m_checker.message())
        m_checker.setMessage(std::nullopt);
}
