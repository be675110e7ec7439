/*
 * Turns a period and an employee's dates into the scaled age, the service months and the service
 * years.
 */
#include "app/ServiceFigures.h"

#include "app/PayrollPeriod.h"
#include "data/Record.h"

#include <cmath>

namespace quorvel {

qint64 ServiceFigures::CalcAge(const QString& period, const QDate& dateOfBirth)
{
    if (!dateOfBirth.isValid() || dateOfBirth <= data::Record::zeroDate())
        return 0;
    const qint64 p = PayrollPeriod::monthIndex(period);
    const qint64 b = qint64(dateOfBirth.year()) * 12 + dateOfBirth.month();
    // Example: period "202406" with a birth in March 1990 gives P − B = 411, then 4,120,000 ÷ 12 =
    // 343,333.33, rounded to 343333.
    return std::llround(double((p - b) * scale + scale) / 12.0);
}

qint64 ServiceFigures::serviceMonths(const QString& period, const QDate& hiredDate, qint64 cutOffDay)
{
    const QDate hired = hiredDate.isValid() ? hiredDate : data::Record::zeroDate();
    const qint64 p = PayrollPeriod::monthIndex(period);
    const qint64 h = qint64(hired.year()) * 12 + hired.month();
    // Example: hired 20 March 2024 with period "202406" gives 3 months at cut-off 15, and 4 months
    // at cut-off 0 or 25.
    if (cutOffDay > 0 && hired.day() > cutOffDay)
        return p - h;
    return p - h + 1;
}

double ServiceFigures::serviceYears(qint64 months)
{
    // Rounds through two-decimal text: 41 months gives 3.4166…, then "3.42", then 3.42.
    return QString::number(double(months) / 12.0, 'f', 2).toDouble();
}

} // namespace quorvel
