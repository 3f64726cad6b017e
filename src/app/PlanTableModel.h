// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPalette>

// The preview rows. Holds one plan, handed in whole once per change of the renaming
// model; no cell ever reads the renaming model itself, so painting a screenful of a
// 100,000-row list costs a screenful of lookups.
class PlanTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The problem column is shown only while some row has a problem.
    enum Column {
        currentNameColumn = 0,
        newNameColumn = 1,
        problemColumn = 2,
        removeColumn = 3,
        columnCount_ = 4
    };
    enum Role { ChangedRole = Qt::UserRole + 1, ProblemRole, UrlRole };

    explicit PlanTableModel(QObject* parent = nullptr);

    // Takes the new plan. Rows that keep their files are updated in place so that the
    // view keeps its scroll position; anything else resets the view.
    void setPlan(RenamePlan plan);
    const RenamePlan& plan() const { return m_plan; }
    qsizetype problemCount() const { return m_problemCount; }

    // Why the item cannot be renamed, in the interface language; empty when it can.
    static QString problemText(const RenamePlan::Item& item);

    // The colours and font of the cells, taken from the view's palette: every text
    // keeps a contrast of 4.5:1 with the rows' backgrounds, plain and alternate.
    void setPalette(const QPalette& palette, const QFont& font);
    QColor secondaryColor() const { return m_secondary; }
    QColor warningColor() const { return m_warning; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Header texts follow the interface language.
    void retitle();

private:
    RenamePlan m_plan;
    qsizetype m_problemCount = 0;
    QColor m_text = Qt::black;
    QColor m_secondary = Qt::gray;
    QColor m_warning = Qt::darkYellow;
    QFont m_regular;
    QFont m_medium;
};
