/*
 * Serves the recipient grid's cells straight from the recipient list and turns the list's signals
 * into model signals. A reload, bracketed by aboutToReload and reloaded, becomes one model reset.
 * While it runs, m_resetting makes the model report no rows and ignore row-change notices, because
 * the reset redraws everything anyway. A changed mark repaints one row; a reset selection repaints
 * every row.
 */
#include "dispatch/ui/RecipientModel.h"

#include "dispatch/session/RecipientList.h"

#include <QBrush>
#include <QGuiApplication>
#include <QPalette>

namespace quorvel::dispatch {

RecipientModel::RecipientModel(RecipientList& list, QObject* parent)
    : QAbstractTableModel(parent), m_list(list)
{
    connect(&m_list, &RecipientList::aboutToReload, this, [this] {
        // Set before beginResetModel, so any view query made during the reset already sees zero
        // rows, not a list halfway through reloading.
        m_resetting = true;
        beginResetModel();
    });
    connect(&m_list, &RecipientList::reloaded, this, [this] {
        endResetModel();
        m_resetting = false;
    });
    connect(&m_list, &RecipientList::rowSelectionChanged, this, &RecipientModel::rowChanged);
    connect(&m_list, &RecipientList::selectionReset, this, &RecipientModel::allRowsChanged);
}

int RecipientModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || m_resetting ? 0 : m_list.rowCount();
}

int RecipientModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(RecipientList::gridColumns().size());
}

QString RecipientModel::fieldOf(int column)
{
    const auto& columns = RecipientList::gridColumns();
    return column >= 0 && column < columns.size() ? columns[column].field : QString();
}

QVariant RecipientModel::data(const QModelIndex& index, int role) const
{
    // A row beyond the list's current length has no data, rather than being read from a list that
    // no longer holds it.
    if (!index.isValid() || index.row() >= m_list.rowCount())
        return {};
    const int row = index.row();
    const bool selected = m_list.isSelected(row);
    if (index.column() == 0) {
        if (role == Qt::CheckStateRole)
            return selected ? Qt::Checked : Qt::Unchecked;
        // The check column is drawn in the button colour, which sets it apart like a title; it
        // carries no text.
        if (role == Qt::BackgroundRole)
            return QGuiApplication::palette().brush(QPalette::Button);
        return {};
    }
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case 1:
            return m_list.empNo(row);
        case 2:
            return m_list.email(row);
        case 3:
            return m_list.name(row);
        default:
            return {};
        }
    case Qt::BackgroundRole:
        // Marked rows get a yellow background with black text, so the text stays readable whatever
        // the palette's own text colour is.
        return selected ? QVariant(QBrush(Qt::yellow)) : QVariant();
    case Qt::ForegroundRole:
        return selected ? QVariant(QBrush(Qt::black)) : QVariant();
    default:
        return {};
    }
}

QVariant RecipientModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (role) {
    case Qt::DisplayRole:
        return RecipientList::gridColumns()[section].title;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

Qt::ItemFlags RecipientModel::flags(const QModelIndex& index) const
{
    // Clicks are the grid's to interpret (toggle, Shift range); the check box is never edited directly.
    return index.isValid() ? Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void RecipientModel::rowChanged(int row)
{
    if (m_resetting || row < 0 || row >= m_list.rowCount())
        return;
    // Covers every column of the row: for row 5 of four columns, index(5,0) to index(5,3) is
    // repainted.
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void RecipientModel::allRowsChanged()
{
    if (m_resetting || m_list.rowCount() == 0)
        return;
    Q_EMIT dataChanged(index(0, 0), index(m_list.rowCount() - 1, columnCount() - 1));
}

} // namespace quorvel::dispatch
