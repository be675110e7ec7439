#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableWidget;
class QLabel;

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch::ui {

// "Send History": the company's send journal, read-only, newest first, with the employees' names,
// narrowed by period, cycle and a part of the employee's number or name; "Show sent copy" opens the
// message viewer on the copy a row's message left in the mail store.
class SendHistoryDialog final : public QDialog {
    Q_OBJECT
public:
    // Opens the viewer on the stored copy of the message with this Message-ID (and says so when there
    // is none).
    using SentCopyViewer = std::function<void(const QString& messageId)>;

    SendHistoryDialog(data::Connection& company, const QString& period, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    QLineEdit* periodFilter() const { return m_period; }
    QLineEdit* cycleFilter() const { return m_cycle; }
    QLineEdit* employeeFilter() const { return m_employee; }
    QPushButton* showSentCopyButton() const { return m_showCopy; }
    void setSentCopyViewer(SentCopyViewer viewer) { m_viewer = std::move(viewer); }

    // The columns, in order.
    enum Column { Time, Employee, Name, Kind, Outcome, Address, Period, Cycle, User, Answer, ColumnCount };

    // Reads the journal again with the filters as they stand.
    void refresh();
    // "Show sent copy" for the selected row.
    void showSentCopy();

private:
    void selectionChanged();
    QString selectedMessageId() const;

    data::Connection& m_company;
    QLineEdit* m_period;
    QLineEdit* m_cycle;
    QLineEdit* m_employee;
    QTableWidget* m_table;
    QPushButton* m_showCopy;
    QLabel* m_count;
    SentCopyViewer m_viewer;
};

} // namespace quorvel::dispatch::ui
