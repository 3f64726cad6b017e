// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/FileArea.h"

#include "platform/FileUrl.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QUrl>

namespace
{

// Drawn over the file area's children (the table paints its own background), and
// transparent to the mouse so drags still reach the area.
class Highlight : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor accent = palette().color(QPalette::Highlight);
        accent.setAlphaF(0.08f);
        p.fillRect(rect(), accent);
        QColor edge = palette().color(QPalette::Highlight);
        edge.setAlphaF(0.5f);
        p.setPen(QPen(edge, 2));
        p.drawRect(rect().adjusted(1, 1, -1, -1));
    }
};

bool carriesFiles(const QMimeData* mime)
{
    if (!mime || !mime->hasUrls())
        return false;
    const QList<QUrl> urls = mime->urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile())
            return true;
    return false;
}

} // namespace

FileArea::FileArea(Adder adder, QWidget* parent) : QWidget(parent), m_adder(std::move(adder))
{
    setAcceptDrops(true);
    m_highlight = new Highlight(this);
    m_highlight->setObjectName(QStringLiteral("dropHighlight"));
    m_highlight->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_highlight->hide();
}

void FileArea::setDropTargeted(bool targeted)
{
    if (m_dropTargeted == targeted)
        return;
    m_dropTargeted = targeted;
    m_highlight->setGeometry(rect());
    m_highlight->setVisible(targeted);
    m_highlight->raise();
}

void FileArea::dragEnterEvent(QDragEnterEvent* event)
{
    if (!carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    setDropTargeted(true);
}

void FileArea::dragMoveEvent(QDragMoveEvent* event)
{
    if (carriesFiles(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void FileArea::dragLeaveEvent(QDragLeaveEvent* event)
{
    setDropTargeted(false);
    event->accept();
}

void FileArea::dropEvent(QDropEvent* event)
{
    setDropTargeted(false);
    if (!carriesFiles(event->mimeData())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // One addition per dropped item, each in its own later turn, so the drag source is
    // answered at once and a folder's collection starts without holding the drop.
    QPointer<FileArea> self(this);
    const QList<QUrl> urls = event->mimeData()->urls();
    for (const QUrl& url : urls) {
        // The URL's bytes, not toLocalFile(): a name that is not UTF-8 must reach the
        // very file dropped.
        const std::optional<QString> path = NativePath::localPathOf(url);
        if (!path)
            continue;
        const FileUrl file = FileUrl::fromPath(*path);
        QTimer::singleShot(0, this, [self, file] {
            if (self && self->m_adder)
                self->m_adder({file});
        });
    }
}

void FileArea::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_highlight->setGeometry(rect());
}

void FileArea::childEvent(QChildEvent* event)
{
    QWidget::childEvent(event);
    if (event->added() && m_highlight && m_dropTargeted)
        m_highlight->raise();
}
