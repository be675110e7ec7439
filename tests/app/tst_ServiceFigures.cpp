/*
 * Checks the payroll arithmetic with data-driven Qt tests. ServiceFigures turns a six-digit
 * year-and-month period and a date into an age scaled by 10000 and into service months and years.
 * PayrollPeriod steps, checks and formats such periods, and LoginResult builds the status and
 * caption texts. Each *_data slot fills a table that the slot of the same name reads row by row
 * with QFETCH, so column names and types must match between the two. Periods that are not digits
 * are expected to throw QuorvelError.
 */
#include "app/LoginResult.h"
#include "app/PayrollPeriod.h"
#include "app/ServiceFigures.h"
#include "common/QuorvelError.h"

#include <QTest>

using quorvel::LoginResult;
using quorvel::PayrollPeriod;
using quorvel::QuorvelError;
using quorvel::ServiceFigures;

// The arithmetic behind the service rows and the login's period box.
class TestServiceFigures : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void age_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<QDate>("birth");
        QTest::addColumn<qint64>("scaledAge");
        // (312 + 1) / 12 years: the day of birth does not matter.
        QTest::newRow("May 1990 at May 2016") << "201605" << QDate(1990, 5, 31) << qint64(260833);
        QTest::newRow("born in the period's month") << "201605" << QDate(2016, 5, 1) << qint64(833);
        // 201604 against May 1990 is 311 months, and 311 + 1 = 312 is exactly 26 years, so no
        // fraction is left.
        QTest::newRow("a whole number of years") << "201604" << QDate(1990, 5, 1) << qint64(260000);
        // 201606 gives 313 + 1 = 314 months, and 314 / 12 = 26.16666, so the fourth decimal rounds
        // up to 261667.
        QTest::newRow("rounds up at two thirds") << "201606" << QDate(1990, 5, 1) << qint64(261667);
        // A null date and 30/12/1899 both give 0, so the zero date is taken as no date of birth.
        QTest::newRow("no date of birth") << "201605" << QDate() << qint64(0);
        QTest::newRow("the zero date itself") << "201605" << QDate(1899, 12, 30) << qint64(0);
        // One day later is a real date. (2016 − 1899) × 12 + (5 − 12) = 1397 months, plus one is
        // 1398, and 1398 / 12 = 116.5 years.
        QTest::newRow("the day after the zero date") << "201605" << QDate(1899, 12, 31) << qint64(1165000);
    }
    void age()
    {
        QFETCH(QString, period);
        QFETCH(QDate, birth);
        QFETCH(qint64, scaledAge);
        QCOMPARE(ServiceFigures::CalcAge(period, birth), scaledAge);
    }

    void service_data()
    {
        QTest::addColumn<QDate>("hired");
        QTest::addColumn<qint64>("cutOff");
        // Months of service up to period 201605 are the month difference, plus one when the hire
        // day is on or before the cut-off day or the cut-off is 0. March 2015 to May 2016 is 14,
        // so a hire on the 20th with cut-off 15 gives 14, and a hire on the 10th gives 15.
        QTest::addColumn<qint64>("months");
        // serviceYears is months / 12 rounded to two decimals: 14 / 12 = 1.1667 gives 1.17, and 1
        // / 12 gives 0.08.
        QTest::addColumn<double>("years");
        QTest::newRow("joined after the cut-off day")
            << QDate(2015, 3, 20) << qint64(15) << qint64(14) << 1.17;
        QTest::newRow("joined before the cut-off day")
            << QDate(2015, 3, 10) << qint64(15) << qint64(15) << 1.25;
        QTest::newRow("joined on the cut-off day") << QDate(2015, 3, 15) << qint64(15) << qint64(15) << 1.25;
        QTest::newRow("cut-off 0, late joiner") << QDate(2015, 3, 20) << qint64(0) << qint64(15) << 1.25;
        QTest::newRow("cut-off 0, early joiner") << QDate(2015, 3, 10) << qint64(0) << qint64(15) << 1.25;
        QTest::newRow("joined in the period") << QDate(2016, 5, 2) << qint64(0) << qint64(1) << 0.08;
        // No hire date reads as 30/12/1899: day 30 is past the cut-off, so December 1899 does not count.
        QTest::newRow("no hire date, cut-off 15") << QDate() << qint64(15) << qint64(1397) << 116.42;
        QTest::newRow("no hire date, cut-off 0") << QDate() << qint64(0) << qint64(1398) << 116.5;
        // August 2016 is three months after the period, and the hire month still counts: −3 + 1 =
        // −2 months, or −0.17 years.
        QTest::newRow("hired after the period") << QDate(2016, 8, 1) << qint64(0) << qint64(-2) << -0.17;
    }
    void service()
    {
        QFETCH(QDate, hired);
        QFETCH(qint64, cutOff);
        QFETCH(qint64, months);
        QFETCH(double, years);
        QCOMPARE(ServiceFigures::serviceMonths(QStringLiteral("201605"), hired, cutOff), months);
        // QCOMPARE on doubles compares fuzzily, so a computed 1.17 matches the table's literal.
        QCOMPARE(ServiceFigures::serviceYears(months), years);
    }

    void aPeriodThatIsNotANumberFails()
    {
        // Blanks and letters in a period are rejected by both calculations, not read as zero.
        QVERIFY_THROWS_EXCEPTION(QuorvelError,
                                 ServiceFigures::CalcAge(QStringLiteral("      "), QDate(1990, 5, 1)));
        QVERIFY_THROWS_EXCEPTION(
            QuorvelError, ServiceFigures::serviceMonths(QStringLiteral("2016xx"), QDate(2015, 3, 1), 0));
    }

    void periodSteps_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("months");
        QTest::addColumn<QString>("expected");
        QTest::newRow("December forward") << "201612" << 1 << "201701";
        QTest::newRow("January back") << "201701" << -1 << "201612";
        QTest::newRow("inside a year") << "201605" << 1 << "201606";
        QTest::newRow("to a month below 10") << "201610" << -1 << "201609";
    }
    void periodSteps()
    {
        QFETCH(QString, period);
        QFETCH(int, months);
        QFETCH(QString, expected);
        // Stepping carries across the year in either direction and keeps the month at two digits.
        QCOMPARE(PayrollPeriod::stepped(period, months), expected);
    }

    void stepFailsWithTheConversionErrorWhenNotDigits()
    {
        try {
            PayrollPeriod::stepped(QStringLiteral("2016  "), 1);
            QFAIL("stepping a period without a month did not fail");
        } catch (const QuorvelError& e) {
            // The month is the last two characters of the period, so the error quotes them as they
            // stand, here two blanks.
            QCOMPARE(e.text(), QStringLiteral("'  ' is not a valid integer value"));
        }
    }

    void monthCheck_data()
    {
        QTest::addColumn<QString>("period");
        QTest::addColumn<int>("check");
        using C = PayrollPeriod::MonthCheck;
        // The enum travels through the table as int because the column is declared int.
        QTest::newRow("valid") << "201612" << int(C::Valid);
        QTest::newRow("month 13") << "201613" << int(C::OutOfRange);
        QTest::newRow("month 00") << "201600" << int(C::OutOfRange);
        QTest::newRow("blank month") << "2016  " << int(C::NotANumber);
        // A blank after the digit makes the month unreadable, while a blank before it, as in the
        // next row, is accepted.
        QTest::newRow("half a month") << "20161 " << int(C::NotANumber);
        QTest::newRow("leading blank") << "2016 1" << int(C::Valid);
    }
    void monthCheck()
    {
        QFETCH(QString, period);
        QFETCH(int, check);
        QCOMPARE(int(PayrollPeriod::checkMonth(period)), check);
    }

    void periodOfADate()
    {
        QCOMPARE(PayrollPeriod::ofDate(QDate(2016, 5, 25)), QStringLiteral("201605"));
        QCOMPARE(PayrollPeriod::ofDate(QDate(2016, 12, 1)), QStringLiteral("201612"));
    }

    void statusTextHasNoBlankBetweenPeriodAndCycle()
    {
        const LoginResult result =
            LoginResult::make(QStringLiteral("ADMIN"), QStringLiteral("201605"), QStringLiteral("E"),
                              QStringLiteral("Demo Sdn Bhd"), QStringLiteral("F"), QStringLiteral("F"));
        // Period and cycle are joined with no blank between them, and the company name goes in
        // brackets after the program name.
        QCOMPARE(result.periodStatus, QStringLiteral("Period: 201605E"));
        QCOMPARE(result.caption, QStringLiteral("Quorvel [Demo Sdn Bhd]"));
    }
};

// No widgets are made, so no GUI is needed. The moc include supplies the Q_OBJECT code for a class
// defined in a .cpp file.
QTEST_GUILESS_MAIN(TestServiceFigures)
#include "tst_ServiceFigures.moc"
