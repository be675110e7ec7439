/*
 * Composes the listing's second line by appending a period part, derived from a "YYYYMM" text, to
 * the heading text a command chose.
 */
#include "dispatch/reports/SendListingHeading.h"

#include "common/QuorvelError.h"

#include <QDate>
#include <algorithm>

namespace quorvel::dispatch {

namespace {

QDate firstDayOf(const QString& period)
{
    // Exactly six ASCII digits pass; "2011-6" or "201106 " return an invalid date.
    if (period.size() != 6 || !std::all_of(period.cbegin(), period.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        })) {
        return {};
    }
    // "201106" gives year 2011 and month 6, so 1 June 2011. A month outside 1 to 12, as in
    // "201113", yields an invalid QDate that periodPart rejects as well.
    return QDate(QStringView(period).left(4).toInt(), QStringView(period).mid(4).toInt(), 1);
}

} // namespace

QString SendListingHeading::periodPart(const QString& period, const QLocale& locale)
{
    const QDate firstDay = firstDayOf(period);
    if (!firstDay.isValid()) {
        throw QuorvelError(
            QStringLiteral("The send listing cannot name the payroll month: the period \"%1\" is not of the "
                           "form YYYYMM.")
                .arg(period));
    }
    // In an English locale "201106" gives " Jun 2011 successful send out employee listing".
    return QLatin1Char(' ') + locale.toString(firstDay, QStringLiteral("MMM yyyy")) +
           QStringLiteral(" successful send out employee listing");
}

QString SendListingHeading::text(const QString& headingText, const QString& period, const QLocale& locale)
{
    return headingText + periodPart(period, locale);
}

} // namespace quorvel::dispatch
