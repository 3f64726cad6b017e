// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/RenamePlan.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>

// The preview rows. Holds one plan, handed in whole once per change of the renaming
// model; no cell ever reads the renaming model itself, so painting a screenful of a
// 100,000-row list costs a screenful of lookups.
class PlanTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { currentNameColumn = 0, newNameColumn = 1, removeColumn = 2, columnCount_ = 3 };
    enum Role { ChangedRole = Qt::UserRole + 1, ProblemRole, UrlRole };

    explicit PlanTableModel(QObject* parent = nullptr);

    // Takes the new plan. Rows that keep their files are updated in place so that the
    // view keeps its scroll position; anything else resets the view.
    void setPlan(RenamePlan plan);
    const RenamePlan& plan() const { return m_plan; }

    // The colours and font of the cells, taken from the view's palette.
    void setPalette(const QColor& text, const QColor& base, const QFont& font);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // Header texts follow the interface language.
    void retitle();

private:
    RenamePlan m_plan;
    QColor m_text = Qt::black;
    QColor m_secondary = Qt::gray;
    QFont m_regular;
    QFont m_medium;
};
