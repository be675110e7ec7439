/*
 * Runs the listing statement for one user and turns each result row into a SendListingRow, keeping
 * the statement's company-then-employee order.
 */
#include "dispatch/reports/SendListingQuery.h"

#include "data/Query.h"

namespace quorvel::dispatch {

const QStringList& SendListingQuery::statementLines()
{
    // A function-local static, built on the first call and shared by every later one.
    static const QStringList lines{
        QStringLiteral("SELECT EMPLOYEE.EMP_NO,EMP_NAME,EMAIL_AC_NO,COMPANY_CODE FROM EMPLOYEE,EMPSERV "),
        QStringLiteral("WHERE EMPLOYEE.EMP_NO=EMPSERV.EMP_NO AND EMPSERV.USERID=:USERID AND EMPSTATUS='I' "),
        QStringLiteral("ORDER BY COMPANY_CODE,EMPLOYEE.EMP_NO"),
    };
    return lines;
}

QList<SendListingRow> SendListingQuery::read(data::Query& query, const QString& userId)
{
    // The query is shared with the dispatch window, so whatever statement it last ran is closed
    // before its SQL and parameter are replaced.
    query.close();
    query.setSql(statementLines());
    query.setParam(QStringLiteral("USERID"), userId);
    query.open();
    QList<SendListingRow> rows;
    for (; !query.eof(); query.next()) {
        QString companyCode = query.asString(QStringLiteral("COMPANY_CODE"));
        // Nearly every row has the same code: they share one copy instead of a string each.
        if (!rows.isEmpty() && rows.constLast().companyCode == companyCode)
            companyCode = rows.constLast().companyCode;
        rows.append({query.asString(QStringLiteral("EMP_NO")), query.asString(QStringLiteral("EMP_NAME")),
                     query.asString(QStringLiteral("EMAIL_AC_NO")), std::move(companyCode)});
    }
    // Releases the capacity that grew while appending, since the rows are kept for the whole
    // listing.
    rows.squeeze();
    return rows;
}

} // namespace quorvel::dispatch
