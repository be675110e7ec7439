#pragma once

#include <QDate>
#include <QString>

namespace quorvel::data {

// The date conversions of the preset query conditions. Stored dates are read day first, the way the
// payroll office types them, whatever the machine's locale; statements get them month first, which is
// how the payroll SQL dialect reads date literals.
class PresetQueryDates {
public:
    // "15/03/2015" (day and month may have one digit). Raises "'%s' is not a valid date" otherwise.
    static QDate readDayFirst(const QString& text);
    // "03/15/2015": two-digit month, two-digit day, four-digit year.
    static QString monthFirst(const QDate& date);
    // The 1st of the month of a payroll period "YYYYMM". Raises "'%s' is not a valid integer value" when
    // the year or month digits are no number.
    static QDate firstOfPeriod(const QString& period);
};

} // namespace quorvel::data
