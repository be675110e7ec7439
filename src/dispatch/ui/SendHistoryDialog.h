#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;
class QLabel;

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch::ui {

// "Send History": the company's send journal, read-only, newest first, narrowed by period and employee.
class SendHistoryDialog final : public QDialog {
    Q_OBJECT
public:
    SendHistoryDialog(data::Connection& company, const QString& period, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QLineEdit* periodFilter() const { return m_period; }
    QLineEdit* employeeFilter() const { return m_employee; }
    // Reads the journal again with the filters as they stand.
    void refresh();

private:
    data::Connection& m_company;
    QLineEdit* m_period;
    QLineEdit* m_employee;
    QTableWidget* m_table;
    QLabel* m_count;
};

} // namespace quorvel::dispatch::ui
