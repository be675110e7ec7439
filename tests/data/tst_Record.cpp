/*
 * Tests Record: field lookup ignores case and throws DbError for an unknown field, the static
 * converters turn a QVariant into text, number and date, and a non-numeric value raises an error
 * that names both the field and the value.
 */
#include "data/DbError.h"
#include "data/Record.h"

#include <QTest>

using quorvel::data::DbError;
using quorvel::data::Record;

class TestRecord : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fieldNamesAreCaseInsensitive()
    {
        const Record record({QStringLiteral("EMP_NO")}, {QStringLiteral("A-0001")});
        QCOMPARE(record.asString(QStringLiteral("emp_no")), QStringLiteral("A-0001"));
        QVERIFY_THROWS_EXCEPTION(DbError, record.asString(QStringLiteral("EMP_NAME")));
    }

    void conversions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("number");
        QTest::addColumn<QDate>("date");
        // A null value gives empty text, zero and a fixed base date rather than an invalid QDate.
        QTest::newRow("null") << QVariant() << QString() << 0.0 << QDate(1899, 12, 30);
        QTest::newRow("iso date text") << QVariant(QStringLiteral("2016-05-25"))
                                       << QStringLiteral("2016-05-25") << -1.0 << QDate(2016, 5, 25);
        // A date value comes back as text day first, with slashes.
        QTest::newRow("date") << QVariant(QDate(1990, 5, 1)) << QStringLiteral("01/05/1990") << -1.0
                              << QDate(1990, 5, 1);
        QTest::newRow("number text") << QVariant(QStringLiteral("1.25")) << QStringLiteral("1.25") << 1.25
                                     << QDate();
        QTest::newRow("integer") << QVariant(qint64(15)) << QStringLiteral("15") << 15.0 << QDate();
    }
    void conversions()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QFETCH(double, number);
        QFETCH(QDate, date);
        QCOMPARE(Record::toText(value), text);
        // -1 marks a row without a number check, and an invalid QDate marks one without a date
        // check.
        if (number >= 0)
            QCOMPARE(Record::toNumber(value), number);
        if (date.isValid())
            QCOMPARE(Record::toDate(value), date);
    }

    void badNumberNamesTheField()
    {
        try {
            // The second argument names the field, so the error can say which column held 'abc'.
            Record::toNumber(QStringLiteral("abc"), QStringLiteral("AGE"));
            QFAIL("no error");
        } catch (const DbError& e) {
            QVERIFY(e.text().contains(QLatin1String("AGE")));
            QVERIFY(e.text().contains(QLatin1String("'abc'")));
        }
    }
};

QTEST_GUILESS_MAIN(TestRecord)
#include "tst_Record.moc"
