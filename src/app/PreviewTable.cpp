#include "app/PreviewTable.h"

#include "app/Icons.h"
#include "app/PlanTableModel.h"

#include <QApplication>
#include <QHeaderView>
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
    option->textElideMode = Qt::ElideMiddle;
    option->decorationSize = QSize(14, 14);
    // No selection in this table: never draw focus or selection state.
    option->state &= ~(QStyle::State_HasFocus | QStyle::State_Selected);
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
    auto* delegate = new PreviewDelegate(this);
    setItemDelegate(delegate);
    connect(delegate, &PreviewDelegate::removeClicked, this, [this](const QModelIndex& index) {
        const QString path = index.data(PlanTableModel::UrlRole).toString();
        if (!path.isEmpty())
            emit removeRequested(FileUrl::fromPath(path));
    });

    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSortingEnabled(false);
    setShowGrid(false);
    setAlternatingRowColors(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideMiddle);
    setFrameShape(QFrame::NoFrame);
    setFocusPolicy(Qt::NoFocus);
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
    columns->setStyleSheet(
        QStringLiteral("QHeaderView::section { background: palette(window); border: none;"
                       " border-bottom: 1px solid palette(midlight); padding: 4px 4px 4px 8px; }"));
    columns->setMinimumSectionSize(removeColumnWidth);
    columns->setSectionResizeMode(PlanTableModel::currentNameColumn, QHeaderView::Interactive);
    columns->setSectionResizeMode(PlanTableModel::newNameColumn, QHeaderView::Stretch);
    columns->setSectionResizeMode(PlanTableModel::removeColumn, QHeaderView::Fixed);
    columns->resizeSection(PlanTableModel::removeColumn, removeColumnWidth);
    connect(columns, &QHeaderView::sectionResized, this, [this](int section) {
        if (!m_fitting && section == PlanTableModel::currentNameColumn)
            m_userSizedColumns = true;
    });
    applyPalette();
}

void PreviewTable::applyPalette()
{
    m_model->setPalette(palette().color(QPalette::Text), palette().color(QPalette::Base), font());
}

void PreviewTable::fitColumns()
{
    if (m_userSizedColumns)
        return;
    // Until the user drags the divider, the two name columns share the width evenly.
    m_fitting = true;
    horizontalHeader()->resizeSection(PlanTableModel::currentNameColumn,
                                      qMax(120, (viewport()->width() - removeColumnWidth) / 2));
    m_fitting = false;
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
