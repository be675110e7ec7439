#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// The statements of the recipient list, line by line. The payroll office's support staff compare them
// with what the old client sent, so every blank and line break is kept as it has always been; change
// them only together with the tests that pin them down.
//
// Every statement names the parameters userid, period and cycle, and the tables as
// "employee.adt" employee, "empserv.adt" empserv and "tpayslip.adt" tpayslip, which the preset query
// clauses rely on.
class RecipientStatement {
public:
    // The list as the window opens it: the standing restriction only, in employee-number order. The
    // stored document column is named only when the payslip table has it.
    static QStringList defaultLoad(bool pdfPayslipField, const QString& cQueryStr);

    // The list reloaded in ascending order of an employee field. The field name becomes part of the
    // statement, so anything but a plain column name is refused with QuorvelError.
    static QStringList sort(bool pdfPayslipField, const QString& cQueryStr, const QString& fieldName);

    // The list narrowed by a preset query's clause, in name order. It always names the stored document
    // column, so it fails on a payslip table without one.
    static QStringList select(const QString& presetClause, const QString& cQueryStr);

    // One payslip's stored document, fetched on its own when it is needed rather than kept with the list.
    static QStringList storedPayslip();

    // What the operator sees when a narrowed list cannot be opened: the database's message, the
    // character U+03F5, then the statement as it was sent (its lines joined by CR LF).
    static QString selectErrorText(const QString& message, const QStringList& statement);

    // True for a name made of ASCII letters, digits and underscores that does not start with a digit.
    static bool isPlainFieldName(const QString& name);
};

} // namespace quorvel::dispatch
