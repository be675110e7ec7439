#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::data {
class DisplayUpdates;
}

namespace quorvel::dispatch {

// One row of the recipient list as a dispatch run needs it.
struct DispatchRecipientRow {
    QString employeeNumber; // the row's emp_no
    QString name;           // the row's EMP_NAME
    // `tpayslip`; absent when the payslip table has no such column. Read for one employee at a time, so a
    // run over thousands of employees never holds their documents all at once.
    std::optional<QByteArray> storedPdf;
};

// The recipient list and its selection, as the dispatch window (or the command line) offers them to a
// dispatch run.
class DispatchRecipients {
public:
    // Whether a read fetches the stored payslip PDF: a run that draws its payslips or sends password
    // notices never looks at it, and fetching it (a document per employee, decrypted) is not free.
    enum class StoredPdf { Read, Skip };

    virtual ~DispatchRecipients() = default;

    // The selection list, in its order: the employee number of each selected row.
    virtual QStringList selectedEmployees() const = 0;
    // Reads the row of an employee without moving the list; nothing when the list has no such row.
    virtual std::optional<DispatchRecipientRow> read(const QString& employeeNumber, StoredPdf storedPdf) = 0;
    // Makes the employee's row the current row of the list.
    virtual void moveTo(const QString& employeeNumber) = 0;
    // Every run, preview and reload empties the selection list.
    virtual void clearSelection() = 0;
    // Suspended for the whole run, so moving between rows does not redraw the grid.
    virtual data::DisplayUpdates& displayUpdates() = 0;
    // The employee table's record filter, switched off when a run ends.
    virtual void switchRecordFilterOff() = 0;
};

} // namespace quorvel::dispatch
