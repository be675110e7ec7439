/*
 * Gathers the send listing's content and hands it to a viewer, or turns its rows into plain text
 * for the command line. The heading text starts as SendListingHeading::initial() and is kept from
 * run to run until setHeadingText replaces it.
 */
#include "dispatch/reports/SendListing.h"

#include "dispatch/reports/SendListingHeading.h"
#include "dispatch/reports/SendListingQuery.h"
#include "dispatch/reports/SendListingViewer.h"

namespace quorvel::dispatch {

SendListing::SendListing(data::Query& query) : m_query(query), m_headingText(SendListingHeading::initial()) {}

SendListingContent SendListing::prepare(const Context& context, const QDateTime& printTime,
                                        const QLocale& locale)
{
    SendListingContent content;
    content.companyName = context.companyName;
    // A period that is not "YYYYMM" raises QuorvelError here, before the listing query below is
    // read.
    content.heading = SendListingHeading::text(m_headingText, context.period, locale);
    content.userId = context.userId;
    content.printTime = printTime;
    content.locale = locale;
    content.rows = SendListingQuery::read(m_query, context.userId);
    return content;
}

void SendListing::print(const Context& context, SendListingViewer& viewer)
{
    // prepare() takes the time and locale as parameters, so other callers can fix them; here they
    // are the current moment and the system's.
    viewer.show(prepare(context, QDateTime::currentDateTime(), QLocale::system()));
}

QStringList SendListing::textColumns()
{
    return {QStringLiteral("EMP_NO"), QStringLiteral("EMP_NAME"), QStringLiteral("EMAIL_AC_NO")};
}

QList<QStringList> SendListing::textRows(const QList<SendListingRow>& rows)
{
    QList<QStringList> text;
    text.reserve(rows.size());
    for (const SendListingRow& row : rows)
        text.append(textRow(row));
    return text;
}

QStringList SendListing::textRow(const SendListingRow& row)
{
    // The company code is left out, matching the three names of textColumns() in the same order.
    return {row.empNo, row.empName, row.email};
}

} // namespace quorvel::dispatch
