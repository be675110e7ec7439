#pragma once

#include "data/DisplayUpdates.h"
#include "dispatch/reports/PayslipPreviewSelection.h"
#include "dispatch/run/DispatchRecipients.h"

namespace quorvel::dispatch {

class DispatchSession;

// The dispatch window's recipient list and selection list as a dispatch run and "Payslip Preview" take
// them: the window and the command line both work on the rows the operator (or the options) selected,
// within the user's scope.
class RecipientListSelection final : public DispatchRecipients, public PayslipPreviewSelection {
public:
    explicit RecipientListSelection(DispatchSession& session) : m_session(session) {}

    QStringList selectedEmployees() const override;
    std::optional<DispatchRecipientRow> read(const QString& employeeNumber, StoredPdf storedPdf) override;
    void moveTo(const QString& employeeNumber) override;
    void clearSelection() override;
    data::DisplayUpdates& displayUpdates() override { return m_displayUpdates; }
    void switchRecordFilterOff() override;

    std::vector<int> selectedRows() const override;
    void setCurrentRow(int row) override;
    QString empNo(int row) const override;
    std::optional<QByteArray> storedPayslip(int row) override;

private:
    // The row of an employee without moving the list; -1 when there is none.
    int rowOf(const QString& employeeNumber) const;

    DispatchSession& m_session;
    data::DisplayUpdates m_displayUpdates;
};

} // namespace quorvel::dispatch
