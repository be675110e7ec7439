#pragma once

#include "app/CompanyList.h"

#include <QAbstractTableModel>

namespace quorvel {

// The company grid's rows: code, name and staff number, read-only.
class CompanyListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { CodeColumn, NameColumn, StaffColumn, ColumnCount };
    // The columns' widths in characters.
    static int widthInCharacters(int column);

    using QAbstractTableModel::QAbstractTableModel;

    void setCompanies(QList<CompanyList::Company> companies);
    const QList<CompanyList::Company>& companies() const { return m_companies; }
    // The first row whose code begins with the text (case-insensitive); -1 when none does.
    int rowStartingWith(const QString& text) const;
    int rowOfCode(const QString& code) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QList<CompanyList::Company> m_companies;
};

} // namespace quorvel
