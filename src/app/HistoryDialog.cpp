// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/HistoryDialog.h"

#include "files/History.h"
#include "language/Lang.h"
#include "model/RenameModel.h"
#include "platform/FileUrl.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace
{

constexpr int idRole = Qt::UserRole;

QString stateText(const RenameEngine::History::Entry& entry)
{
    if (entry.undone)
        return L(QStringLiteral("đã hoàn tác"));
    if (entry.partlyUndone())
        return L(QStringLiteral("đã hoàn tác một phần"));
    return {};
}

QString folderText(const RenameEngine::History::Entry& entry)
{
    if (entry.folders.isEmpty())
        return {};
    QString text = NativePath::displayed(entry.folders.front());
    if (entry.folders.size() > 1)
        text += u' ' + LN(QStringLiteral("(và %d thư mục khác)"), entry.folders.size() - 1);
    return text;
}

} // namespace

HistoryDialog::HistoryDialog(RenameModel& model, QWidget* parent) : QDialog(parent), m_model(model)
{
    setObjectName(QStringLiteral("historyDialog"));
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("historyList"));
    m_list->setColumnCount(4);
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAllColumnsShowFocus(true);
    m_list->header()->setStretchLastSection(false);
    m_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("historyNote"));
    m_note->setWordWrap(true);
    m_note->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* buttons = new QDialogButtonBox(this);
    m_undo = buttons->addButton(QString(), QDialogButtonBox::ActionRole);
    m_undo->setObjectName(QStringLiteral("historyUndoButton"));
    m_close = buttons->addButton(QDialogButtonBox::Close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_note);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_undo, &QPushButton::clicked, this, &HistoryDialog::undoChosen);
    connect(m_list, &QTreeWidget::currentItemChanged, this, &HistoryDialog::updateButtons);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, &HistoryDialog::undoChosen);
    connect(&m_model, &RenameModel::historyChanged, this, &HistoryDialog::reload);
    connect(&m_model, &RenameModel::batchRunningChanged, this, [this] {
        updateButtons();
        // The outcome of this dialog's undo, in the words the window uses too.
        if (!m_model.batchRunning() && std::exchange(m_awaitingUndo, false) && m_model.message())
            m_note->setText(*m_model.message());
    });
    connect(&Lang::shared(), &Lang::changed, this, [this] {
        retitle();
        reload();
    });
    retitle();
    reload();
    resize(760, 420);
}

void HistoryDialog::reload()
{
    const QString chosen =
        m_list->currentItem() ? m_list->currentItem()->data(0, idRole).toString() : QString();
    const RenameEngine::History::Listing listing = RenameEngine::History::list();
    m_list->clear();
    QTreeWidgetItem* current = nullptr;
    for (const RenameEngine::History::Entry& entry : listing.entries) {
        auto* item = new QTreeWidgetItem(m_list);
        item->setText(0, entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        item->setText(1, folderText(entry));
        item->setToolTip(1, entry.folders.join(u'\n'));
        item->setText(2, LN(QStringLiteral("%d file"), entry.count));
        item->setTextAlignment(2, Qt::AlignRight | Qt::AlignVCenter);
        item->setText(3, stateText(entry));
        item->setData(0, idRole, entry.id);
        item->setData(0, idRole + 1, !entry.undone);
        if (entry.id == chosen || (!current && chosen.isEmpty() && !entry.undone))
            current = item;
    }
    // The newest batch not undone is chosen at once: after a restart it is one click away.
    if (current)
        m_list->setCurrentItem(current);
    if (!m_awaitingUndo)
        m_note->setText(listing.problems.join(u'\n'));
    updateButtons();
}

void HistoryDialog::updateButtons()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    m_undo->setEnabled(item && item->data(0, idRole + 1).toBool() && !m_model.batchRunning());
}

void HistoryDialog::undoChosen()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->data(0, idRole + 1).toBool() || m_model.batchRunning())
        return;
    m_awaitingUndo = true;
    m_note->clear();
    m_model.startUndoFromHistory(item->data(0, idRole).toString());
}

void HistoryDialog::retitle()
{
    setWindowTitle(L(QStringLiteral("Lịch sử đổi tên")));
    m_list->setHeaderLabels({L(QStringLiteral("Thời gian")), L(QStringLiteral("Thư mục")),
                             L(QStringLiteral("Số file")), L(QStringLiteral("Trạng thái"))});
    m_undo->setText(L(QStringLiteral("Hoàn tác lần này")));
    m_close->setText(L(QStringLiteral("Đóng")));
}
