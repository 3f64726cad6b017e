// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PreviewTable.h"

#include "app/Icons.h"
#include "app/PlanTableModel.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace
{
constexpr int removeColumnWidth = 28;
constexpr int iconSize = 16;
constexpr int cellMargin = 8;
} // namespace

QRect PreviewDelegate::buttonRect(const QRect& cell)
{
    QRect r(0, 0, iconSize, iconSize);
    r.moveCenter(cell.center());
    return r;
}

void PreviewDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Names keep both ends (the number and the extension); a reason reads from its start.
    option->textElideMode =
        index.column() == PlanTableModel::problemColumn ? Qt::ElideRight : Qt::ElideMiddle;
    option->decorationSize = QSize(14, 14);
    // The selected rows show as selected; the focus frame of one cell means nothing here.
    option->state &= ~QStyle::State_HasFocus;
}

void PreviewDelegate::paintCell(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const
{
    // The view has drawn the row's background; the name keeps a margin from the edge.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.rect.adjust(cellMargin, 0, -4, 0);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
}

void PreviewDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const
{
    if (index.column() != PlanTableModel::removeColumn) {
        paintCell(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Background only (alternating rows), then our button.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    const bool hovered = option.state & QStyle::State_MouseOver;
    painter->save();
    painter->setOpacity(hovered ? 1.0 : 0.7);
    Icons::icon(Icons::Symbol::remove).paint(painter, buttonRect(option.rect));
    painter->restore();
}

bool PreviewDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                  const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (index.column() == PlanTableModel::removeColumn && event->type() == QEvent::MouseButtonRelease) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton && option.rect.contains(mouse->position().toPoint())) {
            emit removeClicked(index);
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

PreviewTable::PreviewTable(PlanTableModel* model, QWidget* parent) : QTableView(parent), m_model(model)
{
    setModel(model);
    // Connected after the selection model, which clears itself on the same reset.
    connect(model, &QAbstractItemModel::modelReset, this, &PreviewTable::reselect);
    connect(model, &QAbstractItemModel::modelReset, this, &PreviewTable::showProblemColumn);
    connect(model, &QAbstractItemModel::dataChanged, this, &PreviewTable::showProblemColumn);
    auto* delegate = new PreviewDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &PreviewDelegate::removeClicked, this, [this](const QModelIndex& index) {
        const QString path = index.data(PlanTableModel::UrlRole).toString();
        if (!path.isEmpty())
            emit removeRequested(FileUrl::fromPath(path));
    });

    // Rows can be selected from the keyboard or the mouse and removed with Delete.
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setTabKeyNavigation(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);

    // Every row is one line high: a fixed section size lets the header place 100,000
    // rows without measuring any of them.
    QHeaderView* rows = verticalHeader();
    rows->setVisible(false);
    rows->setMinimumSectionSize(1);
    rows->setDefaultSectionSize(fontMetrics().height() + 10);
    rows->setSectionResizeMode(QHeaderView::Fixed);

    QHeaderView* columns = horizontalHeader();
    columns->setSectionsClickable(false);
    columns->setHighlightSections(false);
    columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    columns->setMinimumSectionSize(removeColumnWidth);
    columns->setSectionResizeMode(PlanTableModel::currentNameColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(PlanTableModel::newNameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(PlanTableModel::problemColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(PlanTableModel::removeColumn, QHeaderView::Fixed);
    columns->resizeSection(PlanTableModel::removeColumn, removeColumnWidth);
    connect(columns, &QHeaderView::sectionResized, this, [this](int section) {
        if (!m_fitting && section == PlanTableModel::currentNameColumn)
            m_userSizedColumns = true;
    });
    applyPalette();
    showProblemColumn();
}

void PreviewTable::showProblemColumn()
{
    const bool shown = m_model->problemCount() > 0;
    if (isColumnHidden(PlanTableModel::problemColumn) != shown)
        return;
    setColumnHidden(PlanTableModel::problemColumn, !shown);
    fitColumns();
}

bool PreviewTable::selectProblem(bool forward)
{
    const std::vector<RenamePlan::Item>& items = m_model->plan().items;
    const int count = static_cast<int>(items.size());
    if (m_model->problemCount() == 0 || count == 0)
        return false;
    // From the selected row on; with none selected, from the top (or the bottom).
    const QModelIndex at = currentIndex();
    const bool onRow = at.isValid() && selectionModel()->isRowSelected(at.row(), {});
    const int current = onRow ? at.row() : (forward ? -1 : count);
    for (int step = 1; step <= count; ++step) {
        const int row = ((forward ? current + step : current - step) % count + count) % count;
        if (!items[static_cast<size_t>(row)].hasProblem())
            continue;
        // The new name's cell carries the problem for a screen reader.
        const QModelIndex index = m_model->index(row, PlanTableModel::newNameColumn);
        selectionModel()->setCurrentIndex(index,
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(index);
        setFocus(Qt::ShortcutFocusReason);
        return true;
    }
    return false;
}

void PreviewTable::applyPalette()
{
    // Colours written out: a style sheet reads palette roles once and keeps them.
    horizontalHeader()->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none;"
                       " border-bottom: 1px solid %3; padding: 4px 4px 4px 8px; }")
            .arg(palette().color(QPalette::Window).name(), palette().color(QPalette::WindowText).name(),
                 palette().color(QPalette::Mid).name()));
    m_model->setPalette(palette(), font());
}

void PreviewTable::fitColumns()
{
    if (m_userSizedColumns)
        return;
    // Until the user drags the divider, the two name columns share the width evenly,
    // and with the problem column shown the three do.
    m_fitting = true;
    const int parts = isColumnHidden(PlanTableModel::problemColumn) ? 2 : 3;
    const int share = qMax(120, (viewport()->width() - removeColumnWidth) / parts);
    horizontalHeader()->resizeSection(PlanTableModel::currentNameColumn, share);
    if (parts == 3)
        horizontalHeader()->resizeSection(PlanTableModel::problemColumn, share);
    m_fitting = false;
}

std::vector<FileUrl> PreviewTable::selectedUrls() const
{
    std::vector<FileUrl> urls;
    for (const QModelIndex& index : selectionModel()->selectedRows()) {
        const QString path = index.data(PlanTableModel::UrlRole).toString();
        if (!path.isEmpty())
            urls.push_back(FileUrl::fromPath(path));
    }
    return urls;
}

void PreviewTable::keyPressEvent(QKeyEvent* event)
{
    if ((event->matches(QKeySequence::Delete) || event->key() == Qt::Key_Backspace) &&
        selectionModel()->hasSelection()) {
        const int row = selectionModel()->selectedRows().constFirst().row();
        for (const FileUrl& url : selectedUrls())
            emit removeRequested(url);
        // The row that moved up into the place is selected next, for the next Delete.
        m_reselectRow = row;
        return;
    }
    QTableView::keyPressEvent(event);
}

void PreviewTable::reselect()
{
    const int wanted = std::exchange(m_reselectRow, -1);
    if (wanted < 0 || model()->rowCount() == 0)
        return;
    const QModelIndex index =
        model()->index(qMin(wanted, model()->rowCount() - 1), PlanTableModel::currentNameColumn);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void PreviewTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    fitColumns();
}

void PreviewTable::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::FontChange)
        applyPalette();
}
