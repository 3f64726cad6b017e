// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QStringList>
#include <functional>

// The application object: it also receives the files that macOS asks Nomira to open
// (Finder's "Open With", a drop on the Dock icon) and hands them on in one list.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // Called on the main thread, in a later turn, with every path delivered together.
    void setOpenHandler(std::function<void(const QStringList&)> handler);

protected:
    bool event(QEvent* event) override;

private:
    void flushOpened();

    std::function<void(const QStringList&)> m_openHandler;
    QStringList m_opened;
    bool m_flushPending = false;
};
