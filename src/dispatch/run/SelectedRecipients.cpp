/*
 * Reads recipient rows for a run without a window straight from the employee and payslip tables.
 * The constructor checks once whether the payslip table has its stored-PDF column. It then
 * prepares two queries bound to the period and cycle: one that also reads the PDF when that column
 * exists, and one that never does. read() picks one of them per call, binds the employee number,
 * and returns a row or nothing.
 */
#include "dispatch/run/SelectedRecipients.h"

#include "data/Connection.h"

namespace quorvel::dispatch {

namespace {

bool payslipTableHasDocuments(data::Connection& company)
{
    // As the dispatch window decides it: whether the payslip table has the TPAYSLIP column at all.
    for (const QString& column : company.engine().columns(QStringLiteral("TPAYSLIP")))
        if (column.compare(QLatin1String("TPAYSLIP"), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

SelectedRecipients::SelectedRecipients(data::Connection& company, const QString& period, const QString& cycle,
                                       QStringList selection)
    : m_hasStoredPdf(payslipTableHasDocuments(company)), m_query(company), m_queryWithoutPdf(company),
      m_selection(std::move(selection))
{
    // Period and cycle are bound once here; read() only changes emp_no.
    const auto prepare = [&](data::Query& query, bool withPdf) {
        query.setSql({
            withPdf ? QStringLiteral("select employee.emp_no, employee.emp_name, tpayslip.tpayslip")
                    : QStringLiteral("select employee.emp_no, employee.emp_name"),
            QStringLiteral("from \"employee.adt\" employee, \"tpayslip.adt\" tpayslip"),
            QStringLiteral("where (employee.emp_no=tpayslip.empcode)"),
            QStringLiteral("and (tpayslip.period=:period) and (tpayslip.cycle=:cycle)"),
            QStringLiteral("and (employee.emp_no=:emp_no)"),
        });
        query.setParam(QStringLiteral("period"), period);
        query.setParam(QStringLiteral("cycle"), cycle);
    };
    // Without the column, both queries get the same SQL; the second still serves calls that do not
    // want the PDF.
    prepare(m_query, m_hasStoredPdf);
    prepare(m_queryWithoutPdf, false);
}

std::optional<DispatchRecipientRow> SelectedRecipients::read(const QString& employeeNumber,
                                                             StoredPdf storedPdf)
{
    // The PDF is read only when the table has the column and the caller asks for it.
    const bool withPdf = m_hasStoredPdf && storedPdf == StoredPdf::Read;
    data::Query& query = withPdf ? m_query : m_queryWithoutPdf;
    // Closing first makes the next open run with the new employee number rather than reuse the
    // previous result.
    query.close();
    query.setParam(QStringLiteral("emp_no"), employeeNumber);
    query.open();
    // The join needs both an employee row and a payslip of this period and cycle; either one
    // missing gives no row.
    if (query.eof())
        return std::nullopt;
    DispatchRecipientRow row;
    row.employeeNumber = query.asString(QStringLiteral("emp_no"));
    row.name = query.asString(QStringLiteral("emp_name"));
    if (withPdf)
        row.storedPdf = query.record().asBytes(QStringLiteral("tpayslip"));
    // Closing after reading keeps the query from staying open between calls.
    query.close();
    return row;
}

} // namespace quorvel::dispatch
