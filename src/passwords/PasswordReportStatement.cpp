/*
 * Assembles the listing SQL from a fixed join of employee, empserv and tpayslip, the caller's
 * clause and an ORDER BY on EMP_NAME. setParams binds the three named parameters of that SQL, and
 * encryptedTables names the tables that take the table password.
 */
#include "passwords/PasswordReportStatement.h"

#include "data/Query.h"

namespace quorvel::passwords {

QStringList PasswordReportStatement::lines(const QString& clause)
{
    // The clause is appended right after "(tpayslip.cycle=:cycle)", so a non-empty clause has to
    // start with its own connector such as " and ..."; an empty one leaves the cycle test followed
    // directly by the ORDER BY.
    return {
        QStringLiteral("select employee.emp_no,employee.emp_name,employee.e_pass from \"employee.adt\" "
                       "employee,\"empserv.adt\" empserv,\"tpayslip.adt\" tpayslip where (employee.emp_no = "
                       "empSERV.emp_no) and (EMPSERV.userid = :userid) and ") +
        QStringLiteral("(employee.emp_no=tpayslip.empcode) and (tpayslip.period=:period) and "
                       "(tpayslip.cycle=:cycle)") +
        clause + QStringLiteral(" Order by employee.\"EMP_NAME\"")};
}

void PasswordReportStatement::setParams(data::Query& query, const QString& userId, const QString& period,
                                        const QString& cycle)
{
    query.setParam(QStringLiteral("userid"), userId);
    query.setParam(QStringLiteral("period"), period);
    query.setParam(QStringLiteral("cycle"), cycle);
}

QStringList PasswordReportStatement::encryptedTables()
{
    // The names match the statement's from list, in lower case.
    return {QStringLiteral("employee.adt"), QStringLiteral("tpayslip.adt"), QStringLiteral("empserv.adt")};
}

} // namespace quorvel::passwords
