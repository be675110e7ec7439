/*
 * Builds the recipient list's statements as lists of lines. The three list statements share one
 * join of employee, service and payslip rows and the same conditions on user, period, cycle and a
 * non-null e-mail address. They differ in the columns named and the ordering. The standing
 * restriction and any preset clause are inserted verbatim after the fixed conditions and before
 * the ordering. The remaining functions give the single-payslip document fetch, the error text for
 * a refused statement and the check on sort field names.
 */
#include "dispatch/session/RecipientStatement.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::dispatch {

namespace {

// The aliases employee, empserv and tpayslip declared here are the names that the join conditions
// and the inserted clauses refer to.
const QString fromTables =
    QStringLiteral("from \"employee.adt\" employee, \"empserv.adt\" empserv, \"tpayslip.adt\" tpayslip");

} // namespace

QStringList RecipientStatement::defaultLoad(bool pdfPayslipField, const QString& cQueryStr)
{
    // The two variants differ only by tpayslip.tpayslip at the end of the column list, so a table
    // without that column can still be read.
    return {pdfPayslipField
                ? QStringLiteral("select new_ic,emp_name,employee.emp_no, employee.email_ac_no, "
                                 "tpayslip.period, tpayslip.payslip, tpayslip.cycle, tpayslip.tpayslip")
                : QStringLiteral("select new_ic,emp_name,employee.emp_no, employee.email_ac_no, "
                                 "tpayslip.period, tpayslip.payslip, tpayslip.cycle"),
            fromTables,
            QStringLiteral("where (employee.emp_no=empserv.emp_no) and "),
            QStringLiteral("(employee.emp_no=tpayslip.empcode) and "),
            QStringLiteral("(empserv.userid=:userid) and "),
            QStringLiteral("(tpayslip.period=:period) and "),
            QStringLiteral("(tpayslip.cycle=:cycle)  "),
            QStringLiteral("and  employee.email_ac_no is not null"),
            cQueryStr,
            QStringLiteral("order by"),
            QStringLiteral("employee.emp_no")};
}

QStringList RecipientStatement::sort(bool pdfPayslipField, const QString& cQueryStr, const QString& fieldName)
{
    // The check runs before anything is built because fieldName is appended to the ordering as
    // given. For example, "EMP_NAME" becomes "employee.EMP_NAME", while "EMP_NAME desc" or "1"
    // throws.
    if (!isPlainFieldName(fieldName))
        throw QuorvelError(
            QStringLiteral("Cannot sort the recipient list by '%1': not a field name").arg(fieldName));
    return {pdfPayslipField
                ? QStringLiteral("select employee.emp_name,employee.emp_no, employee.email_ac_no, "
                                 "tpayslip.period, tpayslip.payslip, tpayslip.cycle, tpayslip.tpayslip, "
                                 "new_ic")
                : QStringLiteral("select employee.emp_name,employee.emp_no, employee.email_ac_no, "
                                 "tpayslip.period, tpayslip.payslip, tpayslip.cycle , new_ic "),
            fromTables,
            QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
            QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
            QStringLiteral("(empserv.userid=:userid) and"),
            QStringLiteral("(tpayslip.period=:period) and"),
            QStringLiteral("(tpayslip.cycle=:cycle) and"),
            QStringLiteral(" employee.email_ac_no is not null"),
            cQueryStr,
            QStringLiteral("order by "),
            QStringLiteral("employee.") + fieldName};
}

QStringList RecipientStatement::select(const QString& presetClause, const QString& cQueryStr)
{
    // The preset clause comes before the standing restriction, and this function checks neither of
    // them.
    return {QStringLiteral(
                "select emp_name,employee.emp_no, new_ic,employee.email_ac_no,tpayslip.period,tpayslip , "
                "payslip,tpayslip.cycle"),
            fromTables,
            QStringLiteral("where (employee.emp_no=empserv.emp_no) and"),
            QStringLiteral("(employee.emp_no=tpayslip.empcode) and"),
            QStringLiteral("(empserv.userid=:userid) and"),
            QStringLiteral("(tpayslip.period=:period) and"),
            QStringLiteral("(tpayslip.cycle=:cycle) and"),
            QStringLiteral("(employee.email_ac_no is not null)"),
            presetClause,
            cQueryStr,
            QStringLiteral("order by "),
            QStringLiteral("employee.EMP_NAME")};
}

QStringList RecipientStatement::storedPayslip()
{
    // Keyed by employee code, period and cycle alone; it joins no other table and reads only the
    // document column.
    return {QStringLiteral("select tpayslip.tpayslip"), QStringLiteral("from \"tpayslip.adt\" tpayslip"),
            QStringLiteral("where (tpayslip.empcode=:emp_no) and (tpayslip.period=:period) and "
                           "(tpayslip.cycle=:cycle)")};
}

QString RecipientStatement::selectErrorText(const QString& message, const QStringList& statement)
{
    // For example, the message "bad column" and the lines {"select a", "from b"} give "bad
    // column", then U+03F5, then "select a\r\nfrom b".
    return message + QChar(0x03F5) + statement.join(QStringLiteral("\r\n"));
}

bool RecipientStatement::isPlainFieldName(const QString& name)
{
    // The pattern is compiled once and anchored at both ends, so the whole name must match and an
    // empty name fails.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    return plain.match(name).hasMatch();
}

} // namespace quorvel::dispatch
