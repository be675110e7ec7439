/*
 * Reads day-first dates and YYYYMM periods strictly, throwing QuorvelError on anything else, and
 * writes dates month first for statements.
 */
#include "data/PresetQueryDates.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::data {

namespace {

int readInteger(const QString& text)
{
    static const QRegularExpression integer(QStringLiteral("^[ \\t]*[+-]?[0-9]+$"));
    bool ok = false;
    // Leading blanks and a sign are allowed but trailing blanks are not. A text that fails the
    // pattern leaves ok false and throws.
    const int value = integer.match(text).hasMatch() ? text.trimmed().toInt(&ok) : 0;
    if (!ok)
        throw QuorvelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

} // namespace

QDate PresetQueryDates::readDayFirst(const QString& text)
{
    static const QRegularExpression dayFirst(
        QStringLiteral("^[ \\t]*([0-9]{1,2})/([0-9]{1,2})/([0-9]{4})[ \\t]*$"));
    const QRegularExpressionMatch match = dayFirst.match(text);
    const QDate date = match.hasMatch() ? QDate(match.captured(3).toInt(), match.captured(2).toInt(),
                                                match.captured(1).toInt())
                                        : QDate();
    // A pattern match is not enough: "31/02/2015" matches but gives an invalid QDate, so it
    // throws.
    if (!date.isValid())
        throw QuorvelError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

QString PresetQueryDates::monthFirst(const QDate& date)
{
    return date.toString(QStringLiteral("MM/dd/yyyy"));
}

QDate PresetQueryDates::firstOfPeriod(const QString& period)
{
    // Example: "201503" gives year 2015 and month 3, which is 1 March 2015; a month of "13" makes
    // the date invalid and throws.
    const int year = readInteger(period.left(4));
    const int month = readInteger(period.mid(4, 2));
    const QDate first(year, month, 1);
    // Years below 1 are refused even where QDate would accept them.
    if (year < 1 || !first.isValid())
        throw QuorvelError(QStringLiteral("'%1' is not a valid payroll period (YYYYMM)").arg(period));
    return first;
}

} // namespace quorvel::data
