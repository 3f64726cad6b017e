// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PlanTableModel.h"

#include "app/Icons.h"
#include "language/Lang.h"
#include "platform/FileUrl.h"

#include <QFontDatabase>
#include <QFontInfo>

PlanTableModel::PlanTableModel(QObject* parent) : QAbstractTableModel(parent)
{
    setPalette(QPalette(), QFont());
}

QString PlanTableModel::problemText(const RenamePlan::Item& item)
{
    return Problems::text(item.problem, item.refusedBy).value_or(QString());
}

// DejaVu and many Linux fonts have no medium face and draw it regular; the changed
// names then take the next heavier face so that they still stand out.
static bool hasMediumFace(const QFont& font)
{
    const QString family = QFontInfo(font).family();
    const QStringList styles = QFontDatabase::styles(family);
    for (const QString& style : styles) {
        const int weight = QFontDatabase::weight(family, style);
        if (weight >= QFont::Medium && weight < QFont::Bold)
            return true;
    }
    return false;
}

// Where the row's date came from, and whose name a companion follows: a second line
// of the current name's tooltip, so that a screenshot named after its file date does
// not pass for a photo named after the moment it was taken.
static QString photoNote(const RenamePlan& plan, const RenamePlan::Item& item)
{
    QString note;
    switch (item.file.dateSource) {
    case DateSource::exif:
        note = L(QStringLiteral("Ngày chụp trong Exif"));
        break;
    case DateSource::video:
        note = L(QStringLiteral("Ngày quay của video"));
        break;
    case DateSource::file:
        note = L(QStringLiteral("Ngày của file (không có ngày chụp)"));
        break;
    case DateSource::none:
        break;
    }
    if (item.follows >= 0 && size_t(item.follows) < plan.items.size()) {
        const QString lead =
            NativePath::displayed(plan.items[size_t(item.follows)].file.url.lastPathComponent());
        note += (note.isEmpty() ? QString() : QStringLiteral("\n")) +
                L(QStringLiteral("Theo tên của %@"), {lead});
    }
    return note;
}

// Whether the new plan lists the same files in the same order, and how many of its
// items have a problem: one pass over a list that may hold 100,000 items.
static bool sameRows(const RenamePlan& old, const RenamePlan& plan, qsizetype* problems)
{
    const bool sameSize = old.items.size() == plan.items.size();
    bool same = sameSize;
    *problems = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (plan.items[i].hasProblem())
            ++*problems;
        if (same && !(old.items[i].file.url == plan.items[i].file.url))
            same = false;
    }
    return same;
}

void PlanTableModel::setPlan(RenamePlan plan)
{
    if (sameRows(m_plan, plan, &m_problemCount)) {
        m_plan = std::move(plan);
        if (!m_plan.items.empty())
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
        return;
    }
    beginResetModel();
    m_plan = std::move(plan);
    endResetModel();
}

void PlanTableModel::setPalette(const QPalette& palette, const QFont& font)
{
    const QList<QColor> rows{palette.color(QPalette::Base), palette.color(QPalette::AlternateBase)};
    m_text = Icons::readable(palette.color(QPalette::Text), rows);
    m_secondary = Icons::readable(Icons::secondaryText(m_text, rows.first()), rows);
    m_warning = Icons::readable(Icons::warningColor(), rows);
    m_regular = font;
    m_medium = font;
    m_medium.setWeight(hasMediumFace(font) ? QFont::Medium : QFont::DemiBold);
    if (!m_plan.items.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount_ - 1));
}

int PlanTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_plan.items.size());
}

int PlanTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columnCount_;
}

QVariant PlanTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const RenamePlan::Item& item = m_plan.items[static_cast<size_t>(index.row())];
    // Looked up as the row is shown, in the language of the moment.
    const std::optional<QString> problem = Problems::text(item.problem, item.refusedBy);
    switch (role) {
    case ChangedRole:
        return item.changed();
    case ProblemRole:
        return problem ? QVariant(*problem) : QVariant();
    case UrlRole:
        return item.file.url.path();
    default:
        break;
    }
    switch (index.column()) {
    case currentNameColumn:
        switch (role) {
        case Qt::DisplayRole:
            return NativePath::displayed(item.file.url.lastPathComponent());
        case Qt::ToolTipRole: {
            const QString note = photoNote(m_plan, item);
            const QString name = NativePath::displayed(item.file.url.lastPathComponent());
            return note.isEmpty() ? name : name + u'\n' + note;
        }
        case Qt::ForegroundRole:
            return item.changed() ? m_secondary : m_text;
        default:
            return {};
        }
    case newNameColumn:
        switch (role) {
        case Qt::DisplayRole:
            return NativePath::displayed(item.newName);
        case Qt::ToolTipRole:
            if (problem)
                return *problem;
            if (item.follows >= 0)
                return NativePath::displayed(item.newName) + u'\n' + photoNote(m_plan, item);
            return NativePath::displayed(item.newName);
        // A screen reader hears why a row is blocked with its new name, not only in
        // a tooltip that it never shows.
        case Qt::AccessibleTextRole:
            return problem ? NativePath::displayed(item.newName) + QStringLiteral(" — ") + *problem
                           : NativePath::displayed(item.newName);
        case Qt::AccessibleDescriptionRole:
            return problem ? QVariant(*problem) : QVariant();
        case Qt::DecorationRole:
            return problem ? QVariant(Icons::icon(Icons::Symbol::warning)) : QVariant();
        case Qt::ForegroundRole:
            if (problem)
                return m_warning;
            return item.changed() ? m_text : m_secondary;
        case Qt::FontRole:
            return item.changed() ? m_medium : m_regular;
        default:
            return {};
        }
    // The reason in words, readable without a mouse or a screen reader.
    case problemColumn:
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole:
        case Qt::AccessibleTextRole:
            return problemText(item);
        case Qt::ForegroundRole:
            return m_warning;
        default:
            return {};
        }
    case removeColumn:
        if (role == Qt::ToolTipRole || role == Qt::AccessibleTextRole)
            return L(QStringLiteral("Bỏ khỏi danh sách"));
        return {};
    default:
        return {};
    }
}

QVariant PlanTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (section == removeColumn && role == Qt::AccessibleTextRole)
        return L(QStringLiteral("Bỏ khỏi danh sách"));
    if (role != Qt::DisplayRole)
        return {};
    switch (section) {
    case currentNameColumn:
        return L(QStringLiteral("Tên hiện tại"));
    case newNameColumn:
        return L(QStringLiteral("Tên mới"));
    case problemColumn:
        return L(QStringLiteral("Cần sửa"));
    default:
        return QString();
    }
}

Qt::ItemFlags PlanTableModel::flags(const QModelIndex& index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

void PlanTableModel::retitle()
{
    emit headerDataChanged(Qt::Horizontal, 0, columnCount_ - 1);
}
