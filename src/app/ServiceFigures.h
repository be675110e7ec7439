#pragma once

#include <QDate>
#include <QString>

namespace quorvel {

// The age and length-of-service figures written to each employee's service row. The payroll programs
// work these out in integers scaled by 10000 so that reports and preset filters agree to the digit.
class ServiceFigures {
public:
    static constexpr qint64 scale = 10000;

    // Age in years at the period, scaled by 10000: ((P − B) × 10000 + 10000) ÷ 12, rounded, where P and
    // B count months; the day of birth does not matter. 0 for a birth date not after the zero date.
    static qint64 CalcAge(const QString& period, const QDate& dateOfBirth);

    // Whole months of service up to and including the period. The month of hire does not count when
    // the employee joined after the cut-off day (cut-off 0: it always counts). A missing hire date
    // reads as the zero date, 30 December 1899.
    static qint64 serviceMonths(const QString& period, const QDate& hiredDate, qint64 cutOffDay);

    // months ÷ 12, rounded to two decimals as the stored field holds it.
    static double serviceYears(qint64 months);
};

} // namespace quorvel
