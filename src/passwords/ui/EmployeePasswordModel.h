#pragma once

#include <QAbstractTableModel>
#include <QStringList>
#include <functional>
#include <vector>

namespace quorvel::data {
class Table;
}

namespace quorvel::passwords::ui {

// The Change Password grid: the employee table's rows as the table shows them (filtered, in name
// order), with the check-box column "Selected" and the editable password. The selection list is the
// grid's only selection state; it holds each employee once, in the order the rows were ticked.
class EmployeePasswordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { SelectedColumn, EmpNoColumn, EmpNameColumn, PasswordColumn, ColumnCount };

    // Field name and width in characters of each column, in grid order.
    static QString fieldOf(int column);
    static int widthOf(int column);

    // Called with the employee number and the typed text when a password cell is edited; false refuses
    // the text, and the cell keeps what it showed.
    using PasswordTyped = std::function<bool(const QString& empNo, const QString& password)>;

    explicit EmployeePasswordModel(QObject* parent = nullptr);

    void setPasswordTyped(PasswordTyped handler) { m_passwordTyped = std::move(handler); }

    // Reads the rows the table shows now. Ticked employees no longer shown leave the selection list.
    void reload(data::Table& employees);

    const QString& empNo(int row) const { return m_rows.at(size_t(row)).empNo; }
    const QString& password(int row) const { return m_rows.at(size_t(row)).password; }
    int rowOf(const QString& empNo) const;

    const QStringList& selection() const { return m_selection; }
    // How many of the ticked rows (of every row when none is ticked) have the employee's identity-card
    // number as password, and how many rows that was counted over.
    std::pair<int, int> identityCardPasswords() const;
    bool isSelected(int row) const;
    void setSelected(int row, bool selected);
    void selectAll();
    void clearSelection();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    struct Row {
        QString empNo;
        QString name;
        QString password;
        QString identityCard; // NEW_IC; empty when the table has no such field
    };
    void selectionChanged();

    std::vector<Row> m_rows;
    QStringList m_selection;
    PasswordTyped m_passwordTyped;
};

} // namespace quorvel::passwords::ui
