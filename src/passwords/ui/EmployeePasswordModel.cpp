/*
 * Shows the employee table's rows as a four-column grid (tick box, employee number, name,
 * password) and keeps the list of ticked employee numbers beside those rows. reload() copies the
 * rows from the table and trims the ticked list to the rows still shown. Ticks and password edits
 * arrive through setData(), which hands a typed password to a handler before showing it. Selection
 * changes repaint through dataChanged, and identityCardPasswords() counts the passwords that equal
 * the identity card number, over the ticked rows or over all rows.
 */
#include "passwords/ui/EmployeePasswordModel.h"

#include "common/IdentityCardPassword.h"
#include "data/Table.h"

#include <QBrush>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>

namespace quorvel::passwords::ui {

namespace {

struct ColumnSpec {
    const char* field;
    int width;
};

// Indexed by the Column enum, so the entries must stay in that enum's order; widths are counted in
// characters.
constexpr ColumnSpec columns[EmployeePasswordModel::ColumnCount] = {
    {"Selected", 12}, {"EMP_NO", 12}, {"EMP_NAME", 40}, {"E_PASS", 16}};

} // namespace

QString EmployeePasswordModel::fieldOf(int column)
{
    // An out-of-range column gives an empty name, for example headerData for section 4.
    return column >= 0 && column < ColumnCount ? QLatin1String(columns[column].field) : QString();
}

int EmployeePasswordModel::widthOf(int column)
{
    return column >= 0 && column < ColumnCount ? columns[column].width : 0;
}

EmployeePasswordModel::EmployeePasswordModel(QObject* parent) : QAbstractTableModel(parent) {}

void EmployeePasswordModel::reload(data::Table& employees)
{
    beginResetModel();
    m_rows.clear();
    // If reading fails midway, the rows are only partly loaded, so the ticked list is cleared and
    // the reset is still ended before rethrowing. This keeps the view's begin and end calls
    // paired.
    try {
        const QString identityCard = QStringLiteral("NEW_IC");
        const bool hasIdentityCard = employees.hasField(identityCard);
        for (employees.first(); !employees.eof(); employees.next())
            m_rows.push_back({employees.asString(QStringLiteral("EMP_NO")),
                              employees.asString(QStringLiteral("EMP_NAME")),
                              employees.asString(QStringLiteral("E_PASS")),
                              hasIdentityCard ? employees.asString(identityCard) : QString()});
    } catch (...) {
        m_selection.clear();
        endResetModel();
        throw;
    }
    // Ticked employees who are still shown keep their tick, in their original order; ticks on A, B
    // and C, with B no longer shown, leave A and C.
    m_selection.removeIf([this](const QString& empNo) { return rowOf(empNo) < 0; });
    endResetModel();
}

int EmployeePasswordModel::rowOf(const QString& empNo) const
{
    // A linear search in which the first row with that number wins; -1 means the employee is not
    // shown.
    for (size_t row = 0; row < m_rows.size(); ++row) {
        if (m_rows[row].empNo == empNo)
            return int(row);
    }
    return -1;
}

bool EmployeePasswordModel::isSelected(int row) const
{
    return row >= 0 && size_t(row) < m_rows.size() && m_selection.contains(m_rows[size_t(row)].empNo);
}

void EmployeePasswordModel::setSelected(int row, bool selected)
{
    // An unchanged tick returns early, which keeps each employee in the list only once and spares
    // a repaint.
    if (row < 0 || size_t(row) >= m_rows.size() || isSelected(row) == selected)
        return;
    if (selected)
        m_selection << m_rows[size_t(row)].empNo;
    else
        m_selection.removeAll(m_rows[size_t(row)].empNo);
    Q_EMIT dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void EmployeePasswordModel::selectAll()
{
    // Cleared first, so that the list holds each shown employee once, in row order.
    m_selection.clear();
    for (const Row& row : m_rows)
        m_selection << row.empNo;
    selectionChanged();
}

void EmployeePasswordModel::clearSelection()
{
    m_selection.clear();
    selectionChanged();
}

std::pair<int, int> EmployeePasswordModel::identityCardPasswords() const
{
    // A set makes each lookup constant-time; searching the list for every row would cost rows
    // times ticks.
    const QSet<QString> ticked(m_selection.cbegin(), m_selection.cend()); // a company may tick 30,000
    int matching = 0;
    int counted = 0;
    for (const Row& row : m_rows) {
        // With nothing ticked, every row counts: 10 listed and none ticked gives counted 10, while
        // 3 ticked gives counted 3.
        if (!ticked.isEmpty() && !ticked.contains(row.empNo))
            continue;
        ++counted;
        matching += IdentityCardPassword::matches(row.password, row.identityCard) ? 1 : 0;
    }
    return {matching, counted};
}

void EmployeePasswordModel::selectionChanged()
{
    // An empty grid has no valid index to bound the range, so nothing is signalled.
    if (!m_rows.empty())
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

int EmployeePasswordModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int EmployeePasswordModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant EmployeePasswordModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        if (column == EmpNoColumn)
            return row.empNo;
        if (column == EmpNameColumn)
            return row.name;
        if (column == PasswordColumn)
            return row.password;
        return {};
    case Qt::CheckStateRole:
        if (column == SelectedColumn)
            return isSelected(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::BackgroundRole:
        // The tick column keeps the button colour. The other cells of ticked rows turn yellow,
        // with black text set below so they stay readable whatever the palette.
        if (column == SelectedColumn)
            return QGuiApplication::palette().brush(QPalette::Button);
        if (isSelected(index.row()))
            return QBrush(Qt::yellow);
        return {};
    case Qt::ForegroundRole:
        if (column != SelectedColumn && isSelected(index.row()))
            return QBrush(Qt::black);
        return {};
    default:
        return {};
    }
}

QVariant EmployeePasswordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole)
        return fieldOf(section);
    if (role == Qt::FontRole) {
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    return {};
}

Qt::ItemFlags EmployeePasswordModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == SelectedColumn)
        flags |= Qt::ItemIsUserCheckable;
    if (index.column() == PasswordColumn)
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool EmployeePasswordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || size_t(index.row()) >= m_rows.size())
        return false;
    if (index.column() == SelectedColumn && role == Qt::CheckStateRole) {
        setSelected(index.row(), value.toInt() == Qt::Checked);
        return true;
    }
    if (index.column() == PasswordColumn && role == Qt::EditRole) {
        Row& row = m_rows[size_t(index.row())];
        const QString typed = value.toString();
        // Unchanged text is accepted without calling the handler, so just leaving an editor
        // creates no pending write.
        if (typed == row.password)
            return true;
        // A refusal leaves row.password as it was, and the cell shows its old text. The model only
        // updates its own copy; writing is the handler's job.
        if (m_passwordTyped && !m_passwordTyped(row.empNo, typed))
            return false;
        row.password = typed;
        Q_EMIT dataChanged(index, index);
        return true;
    }
    return false;
}

} // namespace quorvel::passwords::ui
