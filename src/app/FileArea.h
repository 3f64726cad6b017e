// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QWidget>
#include <functional>
#include <vector>

// The left side of the window: the drop target for files and folders from the file
// manager. It takes file URLs only and highlights while such a drag is over it; each
// dropped item is handed on by itself, in a later turn of the event loop.
class FileArea : public QWidget
{
    Q_OBJECT
public:
    using Adder = std::function<void(const std::vector<FileUrl>&)>;

    explicit FileArea(Adder adder, QWidget* parent = nullptr);

    // Tests count the calls through this seam.
    void setAdder(Adder adder) { m_adder = std::move(adder); }
    bool dropTargeted() const { return m_dropTargeted; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    void setDropTargeted(bool targeted);

    Adder m_adder;
    bool m_dropTargeted = false;
    QWidget* m_highlight = nullptr;
};
