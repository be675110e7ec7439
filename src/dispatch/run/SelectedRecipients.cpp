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
    : m_hasStoredPdf(payslipTableHasDocuments(company)), m_query(company), m_selection(std::move(selection))
{
    m_query.setSql({
        m_hasStoredPdf ? QStringLiteral("select employee.emp_no, employee.emp_name, tpayslip.tpayslip")
                       : QStringLiteral("select employee.emp_no, employee.emp_name"),
        QStringLiteral("from \"employee.adt\" employee, \"tpayslip.adt\" tpayslip"),
        QStringLiteral("where (employee.emp_no=tpayslip.empcode)"),
        QStringLiteral("and (tpayslip.period=:period) and (tpayslip.cycle=:cycle)"),
        QStringLiteral("and (employee.emp_no=:emp_no)"),
    });
    m_query.setParam(QStringLiteral("period"), period);
    m_query.setParam(QStringLiteral("cycle"), cycle);
}

std::optional<DispatchRecipientRow> SelectedRecipients::read(const QString& employeeNumber)
{
    m_query.close();
    m_query.setParam(QStringLiteral("emp_no"), employeeNumber);
    m_query.open();
    if (m_query.eof())
        return std::nullopt;
    DispatchRecipientRow row;
    row.employeeNumber = m_query.asString(QStringLiteral("emp_no"));
    row.name = m_query.asString(QStringLiteral("emp_name"));
    if (m_hasStoredPdf)
        row.storedPdf = m_query.record().asBytes(QStringLiteral("tpayslip"));
    m_query.close();
    return row;
}

} // namespace quorvel::dispatch
