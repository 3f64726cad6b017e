// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/Application.h"

#include <QFileOpenEvent>
#include <QTimer>

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

void Application::setOpenHandler(std::function<void(const QStringList&)> handler)
{
    m_openHandler = std::move(handler);
    if (!m_opened.isEmpty())
        flushOpened();
}

bool Application::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        // Finder delivers the items of one "Open" one event at a time: gather those of
        // this turn into one addition.
        const QString path = static_cast<QFileOpenEvent*>(event)->file();
        if (!path.isEmpty()) {
            m_opened << path;
            if (!m_flushPending) {
                m_flushPending = true;
                QTimer::singleShot(0, this, &Application::flushOpened);
            }
        }
        return true;
    }
    return QApplication::event(event);
}

void Application::flushOpened()
{
    m_flushPending = false;
    if (!m_openHandler || m_opened.isEmpty())
        return;
    const QStringList paths = std::exchange(m_opened, {});
    m_openHandler(paths);
}
