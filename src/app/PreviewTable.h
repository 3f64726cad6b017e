// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/FileUrl.h"

#include <QStyledItemDelegate>
#include <QTableView>

class PlanTableModel;

// Paints the cells of the preview, and the remove button of each row without a widget
// per row: the button is drawn by the delegate and its click is taken from the view's
// mouse events.
class PreviewDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

    static QRect buttonRect(const QRect& cell);

signals:
    void removeClicked(const QModelIndex& index);

protected:
    void paintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The table of current and new names, one row per plan item.
class PreviewTable : public QTableView
{
    Q_OBJECT
public:
    explicit PreviewTable(PlanTableModel* model, QWidget* parent = nullptr);

    std::vector<FileUrl> selectedUrls() const;

    // Selects the next row with a problem after the current one (or the one before),
    // round the end of the list, and takes the focus so that the row is announced.
    // False when no row has a problem.
    bool selectProblem(bool forward);

signals:
    void removeRequested(const FileUrl& url);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void applyPalette();
    void reselect();
    void fitColumns();
    void showProblemColumn();

    PlanTableModel* m_model;
    bool m_userSizedColumns = false;
    bool m_fitting = false;
    int m_reselectRow = -1;
};
