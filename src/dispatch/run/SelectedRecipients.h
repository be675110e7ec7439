#pragma once

#include "data/DisplayUpdates.h"
#include "data/Query.h"
#include "dispatch/run/DispatchRecipients.h"

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// A selection of employees by number, read straight from the company's payslip and employee tables: the
// recipient list of a run that has no window, such as the command line's, the tests' and the benchmark's.
// A row exists for an employee with a payslip of the period and cycle.
class SelectedRecipients final : public DispatchRecipients {
public:
    SelectedRecipients(data::Connection& company, const QString& period, const QString& cycle,
                       QStringList selection);

    QStringList selectedEmployees() const override { return m_selection; }
    std::optional<DispatchRecipientRow> read(const QString& employeeNumber, StoredPdf storedPdf) override;
    // No window follows the run: nothing to move.
    void moveTo(const QString&) override {}
    void clearSelection() override { m_selection.clear(); }
    data::DisplayUpdates& displayUpdates() override { return m_displayUpdates; }
    void switchRecordFilterOff() override {}

private:
    bool m_hasStoredPdf;
    data::Query m_query; // with the stored payslip PDF when the table has them
    data::Query m_queryWithoutPdf;
    QStringList m_selection;
    data::DisplayUpdates m_displayUpdates;
};

} // namespace quorvel::dispatch
