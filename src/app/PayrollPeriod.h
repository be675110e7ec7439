#pragma once

#include <QDate>
#include <QString>

namespace quorvel {

// A payroll period is the text "YYYYMM": characters 1 to 4 are the year, 5 to 6 the month. The text is
// whatever the operator typed, so every reading converts on the spot and fails the way the payroll
// programs do when a part is not a number.
class PayrollPeriod {
public:
    enum class MonthCheck { Valid, OutOfRange, NotANumber };

    // The year in decimal followed by the two-digit month.
    static QString ofDate(const QDate& date);
    static QString of(int year, int month);

    // Throw QuorvelError "'xx' is not a valid integer value" when the part is not a number.
    static int year(const QString& period);
    static int month(const QString& period);
    // year × 12 + month: periods as a count of months, for differences.
    static qint64 monthIndex(const QString& period);

    // The period a number of months later (negative: earlier), crossing years as needed.
    static QString stepped(const QString& period, int months);

    static MonthCheck checkMonth(const QString& period);

    // Reads an integer the way the payroll programs do: leading blanks and a sign allowed, nothing after.
    static int toInteger(const QString& text);
};

} // namespace quorvel
