#pragma once

#include <QHash>
#include <QString>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// The employees for whom the payslip table holds more than one row of a period and cycle. Payroll
// recomputations leave such rows behind; which one is right cannot be told, so a run sends such an
// employee nothing rather than guess (or send each).
class DuplicatePayslips {
public:
    DuplicatePayslips(data::Connection& company, const QString& period, const QString& cycle);

    // The number of payslip rows of the employee when there is more than one, else 0.
    int count(const QString& employeeNumber) const { return m_counts.value(employeeNumber); }
    bool isEmpty() const { return m_counts.isEmpty(); }

    // "A-0002 has 2 payslips for 202612 E; nothing was sent to A-0002"
    static QString text(const QString& employeeNumber, int count, const QString& period,
                        const QString& cycle);

private:
    QHash<QString, int> m_counts;
};

} // namespace quorvel::dispatch
