/*
 * Reads an employee's payslip text through one prepared query. The statement is set once in the
 * constructor. Each read() closes the query, binds the user, period, cycle and employee number,
 * reopens it and takes the first row.
 */
#include "dispatch/documents/PayslipQuery.h"

namespace quorvel::dispatch {

const QStringList& PayslipQuery::statementLines()
{
    // Built on the first call and shared by every later one; read() binds the four named
    // parameters.
    static const QStringList lines{
        QStringLiteral("select employee.emp_no, tpayslip.payslip"),
        QStringLiteral("from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip"),
        QStringLiteral("where (employee.emp_no=empserv.emp_no)"),
        QStringLiteral("and (employee.emp_no=tpayslip.empcode) "),
        QStringLiteral("and (empserv.userid=:userid) "),
        QStringLiteral("and (tpayslip.period=:period) "),
        QStringLiteral("and (tpayslip.cycle=:cycle)"),
        QStringLiteral("and (employee.emp_no=:emp_no)"),
    };
    return lines;
}

PayslipQuery::PayslipQuery(data::Connection& connection) : m_query(connection)
{
    m_query.setSql(statementLines());
}

QString PayslipQuery::read(const QString& userId, const QString& period, const QString& cycle,
                           const QString& employeeNumber)
{
    // Closing first lets the same query be bound again for the next employee while it is still
    // open from the last read.
    m_query.close();
    m_query.setParam(QStringLiteral("userid"), userId);
    m_query.setParam(QStringLiteral("period"), period);
    m_query.setParam(QStringLiteral("cycle"), cycle);
    m_query.setParam(QStringLiteral("emp_no"), employeeNumber);
    m_query.open();
    // Only the first row is used; no row gives an empty text.
    return m_query.eof() ? QString() : m_query.asString(QStringLiteral("payslip"));
}

} // namespace quorvel::dispatch
