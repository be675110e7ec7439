/*
 * Loads each employee with more than one payslip row for the period and cycle into a count map
 * once, at construction, so count() answers without going back to the database; text() builds the
 * line a run reports for such an employee.
 */
#include "dispatch/run/DuplicatePayslips.h"

#include "data/Query.h"

namespace quorvel::dispatch {

DuplicatePayslips::DuplicatePayslips(data::Connection& company, const QString& period, const QString& cycle)
{
    data::Query query(company);
    query.setSql({QStringLiteral("select tpayslip.empcode, count(*) as payslips"),
                  QStringLiteral("from \"tpayslip.adt\" tpayslip"),
                  QStringLiteral("where (tpayslip.period=:period) and (tpayslip.cycle=:cycle)"),
                  QStringLiteral("group by tpayslip.empcode"), QStringLiteral("having count(*) > 1")});
    query.setParam(QStringLiteral("period"), period);
    query.setParam(QStringLiteral("cycle"), cycle);
    query.open();
    // The having clause returns only employees with two rows or more, so any employee missing from
    // the map reads as 0 through QHash::value.
    for (; !query.eof(); query.next())
        m_counts.insert(query.asString(QStringLiteral("empcode")),
                        int(query.asInteger(QStringLiteral("payslips"))));
}

QString DuplicatePayslips::text(const QString& employeeNumber, int count, const QString& period,
                                const QString& cycle)
{
    return QStringLiteral("%1 has %2 payslips for %3 %4; nothing was sent to %1")
        .arg(employeeNumber, QString::number(count), period, cycle);
}

} // namespace quorvel::dispatch
