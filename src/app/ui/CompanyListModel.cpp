/*
 * Serves a read-only list of companies to a Qt table view. setCompanies replaces the whole list
 * inside a model reset. data and headerData map the three columns to code, name and staff number.
 * The two lookups scan the list in order and return the first matching row or -1, which turns a
 * typed prefix or a code into a grid row.
 */
#include "app/ui/CompanyListModel.h"

namespace quorvel {

int CompanyListModel::widthInCharacters(int column)
{
    // Any other column, ColumnCount included, gets width 0.
    switch (column) {
    case CodeColumn:
        return 15;
    case NameColumn:
        return 45;
    case StaffColumn:
        return 9;
    default:
        return 0;
    }
}

void CompanyListModel::setCompanies(QList<CompanyList::Company> companies)
{
    // The reset makes attached views drop their indexes into the old list and read every row
    // again.
    beginResetModel();
    m_companies = std::move(companies);
    endResetModel();
}

int CompanyListModel::rowStartingWith(const QString& text) const
{
    for (int i = 0; i < m_companies.size(); ++i) {
        // Only codes are searched, in list order: "ab" finds the first code beginning "AB", "Ab"
        // or "ab".
        if (m_companies[i].code.startsWith(text, Qt::CaseInsensitive))
            return i;
    }
    return -1;
}

int CompanyListModel::rowOfCode(const QString& code) const
{
    for (int i = 0; i < m_companies.size(); ++i) {
        // An exact, case-sensitive match, unlike rowStartingWith.
        if (m_companies[i].code == code)
            return i;
    }
    return -1;
}

int CompanyListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: only the root has rows.
    return parent.isValid() ? 0 : int(m_companies.size());
}

int CompanyListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant CompanyListModel::data(const QModelIndex& index, int role) const
{
    // A row past the end of the list gets an empty variant.
    if (!index.isValid() || index.row() >= m_companies.size())
        return {};
    const CompanyList::Company& company = m_companies[index.row()];
    if (role == Qt::DisplayRole) {
        switch (index.column()) {
        case CodeColumn:
            return company.code;
        case NameColumn:
            return company.name;
        case StaffColumn:
            return QString::number(company.staff);
        default:
            return {};
        }
    }
    if (role == Qt::TextAlignmentRole && index.column() == StaffColumn)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant CompanyListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case CodeColumn:
        return QStringLiteral("Code");
    case NameColumn:
        return QStringLiteral("Company");
    case StaffColumn:
        return QStringLiteral("Staff No.");
    default:
        return {};
    }
}

} // namespace quorvel
