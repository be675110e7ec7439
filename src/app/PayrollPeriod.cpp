/*
 * Reads and builds "YYYYMM" period texts. Every reading of a year or month goes through toInteger,
 * so a part that is not a number raises QuorvelError at the point of use.
 */
#include "app/PayrollPeriod.h"

#include "common/QuorvelError.h"

namespace quorvel {

QString PayrollPeriod::of(int year, int month)
{
    return QString::number(year) + QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
}

QString PayrollPeriod::ofDate(const QDate& date)
{
    return of(date.year(), date.month());
}

int PayrollPeriod::toInteger(const QString& text)
{
    qsizetype i = 0;
    // Only leading blanks are skipped here. Example: " 7" gives 7, while "7 " and "" throw.
    while (i < text.size() && text[i] == QLatin1Char(' '))
        ++i;
    bool ok = false;
    const QString rest = text.mid(i);
    const int value = rest.toInt(&ok, 10);
    // toInt accepts surrounding blanks; trailing ones are not a number to the payroll programs.
    if (!ok || rest.isEmpty() || rest.back().isSpace())
        throw QuorvelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

int PayrollPeriod::year(const QString& period)
{
    return toInteger(period.left(4));
}

int PayrollPeriod::month(const QString& period)
{
    return toInteger(period.mid(4, 2));
}

qint64 PayrollPeriod::monthIndex(const QString& period)
{
    // Counted in 64 bits; "202406" gives 2024 × 12 + 6 = 24294.
    return qint64(year(period)) * 12 + month(period);
}

QString PayrollPeriod::stepped(const QString& period, int months)
{
    int m = month(period);
    int y = year(period);
    m += months;
    // Example: "202411" stepped by 3 gives month 14, normalised to "202502"; "202401" stepped by
    // −1 gives month 0, normalised to "202312".
    while (m > 12) {
        m -= 12;
        ++y;
    }
    while (m < 1) {
        m += 12;
        --y;
    }
    return of(y, m);
}

PayrollPeriod::MonthCheck PayrollPeriod::checkMonth(const QString& period)
{
    int m = 0;
    try {
        m = month(period);
    } catch (const QuorvelError&) {
        return MonthCheck::NotANumber;
    }
    // A month of 0 or above 12 is OutOfRange; only a failed conversion gives NotANumber.
    return (m == 0 || m > 12) ? MonthCheck::OutOfRange : MonthCheck::Valid;
}

} // namespace quorvel
