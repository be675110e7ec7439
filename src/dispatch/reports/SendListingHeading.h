#pragma once

#include <QLocale>
#include <QString>

namespace quorvel::dispatch {

// The second line of the send listing. The dispatch commands choose the heading text before each run; the
// listing adds the period part: a blank, the payroll month as "MMM YYYY", a blank and "successful send out
// employee listing". The payslip heading ends with a blank of its own, so that heading reads
// "Quorvel for the month  Jun 2011 successful send out employee listing" with two blanks before the month;
// offices compare printed listings by eye, so the double blank stays.
class SendListingHeading {
public:
    static QString payslipRun() { return QStringLiteral("Quorvel for the month "); }
    static QString passwordRun() { return QStringLiteral("Password Report"); }
    // What the listing says before any command chose a heading (the e-leave run keeps whatever is set).
    static QString initial() { return QStringLiteral("Quorvel for the month"); }

    // The month is abbreviated in the locale's words. Raises QuorvelError when the period is not "YYYYMM".
    static QString periodPart(const QString& period, const QLocale& locale);
    static QString text(const QString& headingText, const QString& period, const QLocale& locale);
};

} // namespace quorvel::dispatch
