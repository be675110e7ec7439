#pragma once

#include "data/Query.h"

#include <QStringList>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// `pysQuery`: reads one employee's payslip text for the period and cycle, within the user's service rows.
// It stays open with the last employee's parameters after a run.
class PayslipQuery {
public:
    // The statement as the payroll dialect runs it, one entry per line (trailing blanks belong to it).
    static const QStringList& statementLines();

    explicit PayslipQuery(data::Connection& connection);

    // Closes, sets the parameters, opens, and returns the PAYSLIP text of the first row; an employee
    // without a payslip row gets an empty text.
    QString read(const QString& userId, const QString& period, const QString& cycle,
                 const QString& employeeNumber);

    data::Query& query() { return m_query; }

private:
    data::Query m_query;
};

} // namespace quorvel::dispatch
