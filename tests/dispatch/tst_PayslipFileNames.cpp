/*
 * Checks the file names built for each employee's payslip. KeepAlphaNumeric reduces an employee
 * number to ASCII letters and digits, and PayslipFileNames joins the result with the folder, the
 * pay period and a timestamp into the work, attachment and preview paths. The cases show that a
 * stripped number cannot lead outside the folder, that timestamp fields are padded, and that the
 * folder is joined exactly as given.
 */
#include "dispatch/documents/KeepAlphaNumeric.h"
#include "dispatch/documents/PayslipFileNames.h"

#include <QDir>
#include <QTest>

using quorvel::dispatch::KeepAlphaNumeric;
using quorvel::dispatch::PayslipFileNames;

namespace {

// Fixed clock for the work-file timestamp, which is written as two-digit year, month, day, hour,
// minute and second.
const QDateTime July3rd2011 = QDateTime(QDate(2011, 7, 3), QTime(14, 5, 9));

// Expected path: folder, one platform separator, then the name, with no clean-up of the folder.
QString inFolder(const QString& folder, const QString& name)
{
    return folder + QDir::separator() + name;
}

} // namespace

class TestPayslipFileNames : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keepAlphaNumeric_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("kept");
        QTest::newRow("employee number") << QStringLiteral("A-0017") << QStringLiteral("A0017");
        // Nothing kept gives an empty result, not an error.
        QTest::newRow("punctuation only") << QStringLiteral("-./ _#") << QString();
        QTest::newRow("blanks and path characters") << QStringLiteral(" ../x\\y:z ") << QStringLiteral("xyz");
        // Only ASCII letters and digits survive; every non-ASCII character is dropped even where
        // Unicode counts it as a letter or digit, leaving s, 0 and 9.
        QTest::newRow("non-ASCII letters and digits")
            << QStringLiteral("\u00C5s-\u00F60\u0661\uFF21\u4E2D9") << QStringLiteral("s09");
        QTest::newRow("all kinds kept in order") << QStringLiteral("zA09aZ") << QStringLiteral("zA09aZ");
        // A null string gives an empty result.
        QTest::newRow("empty") << QString() << QString();
    }
    void keepAlphaNumeric()
    {
        QFETCH(QString, text);
        QFETCH(QString, kept);
        QCOMPARE(KeepAlphaNumeric(text), kept);
    }

    void names_data()
    {
        QTest::addColumn<QString>("employeeNumber");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("work");
        QTest::addColumn<QString>("attachment");
        QTest::addColumn<QString>("preview");
        // Work file is the kept number, an underscore and the timestamp; attachment is the kept
        // number, _payadvice_ and the period; preview is the kept number, py and the period.
        QTest::newRow("worked example")
            << QStringLiteral("A-0017") << QStringLiteral("201106")
            << QStringLiteral("A0017_110703140509.pdf") << QStringLiteral("A0017_payadvice_201106.pdf")
            << QStringLiteral("A0017py201106.pdf");
        // With nothing kept the names still form, beginning with the underscore or the "py"
        // prefix.
        QTest::newRow("punctuation only")
            << QStringLiteral("--/--") << QStringLiteral("202612") << QStringLiteral("_110703140509.pdf")
            << QStringLiteral("_payadvice_202612.pdf") << QStringLiteral("py202612.pdf");
        QTest::newRow("non-ASCII letters dropped")
            << QStringLiteral("J\u00DCRG-7") << QStringLiteral("202611")
            << QStringLiteral("JRG7_110703140509.pdf") << QStringLiteral("JRG7_payadvice_202611.pdf")
            << QStringLiteral("JRG7py202611.pdf");
        // Dots and slashes are removed, so every name stays directly inside the folder.
        QTest::newRow("path characters cannot leave the folder")
            << QStringLiteral("../../etc/x") << QStringLiteral("202612")
            << QStringLiteral("etcx_110703140509.pdf") << QStringLiteral("etcx_payadvice_202612.pdf")
            << QStringLiteral("etcxpy202612.pdf");
    }
    void names()
    {
        QFETCH(QString, employeeNumber);
        QFETCH(QString, period);
        QFETCH(QString, work);
        QFETCH(QString, attachment);
        QFETCH(QString, preview);
        const QString folder = QStringLiteral("/var/quorvel/TEMP");
        const PayslipFileNames names(folder, employeeNumber, period, July3rd2011);
        QCOMPARE(names.workFile(), inFolder(folder, work));
        QCOMPARE(names.attachmentFile(), inFolder(folder, attachment));
        // previewFile is static and takes no clock.
        QCOMPARE(PayslipFileNames::previewFile(folder, employeeNumber, period), inFolder(folder, preview));
    }

    // The time has two-digit fields throughout and a 24-hour clock.
    void timeFieldsArePadded()
    {
        // Hour 23, minute 4 and second 5 become 230405: a 24-hour clock with every field
        // zero-padded.
        const PayslipFileNames names(QStringLiteral("W"), QStringLiteral("B-1"), QStringLiteral("202601"),
                                     QDateTime(QDate(2009, 1, 2), QTime(23, 4, 5)));
        QCOMPARE(names.workFile(), inFolder(QStringLiteral("W"), QStringLiteral("B1_090102230405.pdf")));
    }

    // Two employees in the same second are told apart by their numbers alone.
    void sameSecondDiffersByEmployeeOnly()
    {
        const PayslipFileNames first(QStringLiteral("W"), QStringLiteral("A-0001"), QStringLiteral("202612"),
                                     July3rd2011);
        const PayslipFileNames second(QStringLiteral("W"), QStringLiteral("A-0002"), QStringLiteral("202612"),
                                      July3rd2011);
        // Swapping the kept number in the first name gives exactly the second name, so nothing
        // else in the name differs.
        QCOMPARE(QString(first.workFile()).replace(QStringLiteral("A0001"), QStringLiteral("A0002")),
                 second.workFile());
        QVERIFY(first.workFile() != second.workFile());
    }

    // The folder is joined as written: no separator is removed, none but the one is added.
    void folderIsJoinedAsWritten()
    {
        // The trailing slash is kept, so the result holds two separators in a row where the
        // separator is a slash.
        const QString folder = QStringLiteral("/tmp/work/");
        const PayslipFileNames names(folder, QStringLiteral("A-1"), QStringLiteral("202612"), July3rd2011);
        QCOMPARE(names.attachmentFile(),
                 folder + QDir::separator() + QStringLiteral("A1_payadvice_202612.pdf"));
    }
};

QTEST_GUILESS_MAIN(TestPayslipFileNames)
#include "tst_PayslipFileNames.moc"
