/*
 * Drives the quorvel-cli passwords command against a demo site and checks what it did by reading
 * the employee table directly. Each test takes a snapshot of every employee's E_PASS and MESSAGE1
 * with passwords() before and after a run, and changed() compares the two snapshots so a test can
 * assert exactly which employees were touched. The tool helper adds the same company, user, period
 * and cycle options to every call. listed() drops the summary line of standard output so the
 * remaining lines can be compared with the expected employee numbers. The site is created once in
 * initTestCase and not rebuilt between tests, which is why assertions compare snapshots rather
 * than fixed values.
 */
#include "app/DemoPayroll.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

namespace {

// One employee's two password fields as read from the table. A default-constructed value, with
// both fields empty, is what QMap::value returns for an employee missing from a snapshot.
struct EmployeePasswords {
    QString password; // E_PASS
    QString message1; // MESSAGE1
};

// Returns what pdftotext writes to standard output ("-" as its output target), waiting at most 30
// seconds. If the tool fails or cannot start, the result is an empty string, so the later contains
// checks fail instead of the test crashing.
QString pdfText(const QString& file)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

// quorvel-cli passwords: the Change Password dialog's Reset, the bulk generation and the password report.
class TestPasswordsCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Holds the report PDFs. QTemporaryDir removes the folder and its contents when the test
    // object is destroyed.
    QTemporaryDir m_outDir;

    // The caller's arguments go right after the command name "passwords", so an action word such
    // as reset or report comes first, and the fixed login options follow them. The password
    // defaults to the one the login accepts; badCallsChangeNothing passes "wrong" to get status 4.
    Run tool(const QStringList& arguments, const QByteArray& password = "admin123")
    {
        // The object lives until tool returns, so it covers the whole runTool call.
        const PasswordVariable variable(QString::fromUtf8(password));
        return runTool(
            QStringList{QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("passwords")} + arguments +
            QStringList{QStringLiteral("--company"), QStringLiteral("DEMO"), QStringLiteral("--user"),
                        QStringLiteral("ADMIN"), QStringLiteral("--period"), QStringLiteral("202612"),
                        QStringLiteral("--cycle"), QStringLiteral("E")});
    }

    // Every employee's password fields as the database holds them now.
    QMap<QString, EmployeePasswords> passwords() const
    {
        // Read first because its settings supply the table password that enableEncryption needs.
        const Installation installation = m_site->installation();
        data::Connection connection;
        m_site->connectCompany(connection);
        data::Table employees(connection, QStringLiteral("employee.ADT"));
        employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
        employees.open();
        // Called after open() and before any row is read, with the table password from the
        // installation settings.
        employees.enableEncryption(installation.settings().tablePassword);
        QMap<QString, EmployeePasswords> result;
        // Adds one entry per row, keyed by EMP_NO. QMap keeps its keys sorted, and changed()
        // returns employee numbers in that order.
        for (employees.first(); !employees.eof(); employees.next())
            result.insert(employees.asString(QStringLiteral("EMP_NO")),
                          {employees.asString(QStringLiteral("E_PASS")),
                           employees.asString(QStringLiteral("MESSAGE1"))});
        return result;
    }

    // The employees whose password fields differ between the two snapshots.
    static QStringList changed(const QMap<QString, EmployeePasswords>& before,
                               const QMap<QString, EmployeePasswords>& after)
    {
        // Only the after snapshot is walked, so an employee present only in before is never
        // reported. An employee present only in after is compared against empty fields, so it
        // counts as changed unless both its fields are empty. The result is in sorted key order.
        QStringList numbers;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            const EmployeePasswords old = before.value(it.key());
            if (old.password != it->password || old.message1 != it->message1)
                numbers << it.key();
        }
        return numbers;
    }

    // Splits the output into non-empty lines and drops the first one. For example, "Reset the
    // password of 2 employee(s)\nA-0002\nA-0001\n" gives {A-0002, A-0001}, in the order the tool
    // printed them.
    static QStringList listed(const QString& out)
    {
        QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!lines.isEmpty())
            lines.removeFirst(); // "Reset the password of N employee(s)"
        return lines;
    }

private Q_SLOTS:
    // The output folder must exist before any report is written. One DemoSite then serves every
    // test in the class.
    void initTestCase()
    {
        QVERIFY(m_outDir.isValid());
        m_site = std::make_unique<DemoSite>();
    }

    // The options follow "reset". The expected list is both the printed order and the set of
    // employees whose fields must change. toIdentityCard tells whether the new password must equal
    // the employee's identity card (--nric) or only be non-empty and different (--generate).
    void resetChangesTheChosenEmployeesOnly_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("toIdentityCard");
        const QString emp = QStringLiteral("--emp");
        QTest::newRow("nric, two employees")
            << QStringList{QStringLiteral("--nric"), emp, QStringLiteral("A-0002"), emp,
                           QStringLiteral("A-0001")}
            << QStringList{QStringLiteral("A-0002"), QStringLiteral("A-0001")} << true;
        // The same --emp given twice must count once, both in the printed list and among the
        // changed employees.
        QTest::newRow("generated, one employee given twice")
            << QStringList{QStringLiteral("--generate"), emp, QStringLiteral("A-0010"), emp,
                           QStringLiteral("A-0010")}
            << QStringList{QStringLiteral("A-0010")} << false;
        // TERM: leaving between the 1st and the 28th of the month, which is A-0007 alone.
        QTest::newRow("nric, preset query")
            << QStringList{QStringLiteral("--nric"), QStringLiteral("--query"), QStringLiteral("TERM")}
            << QStringList{QStringLiteral("A-0007")} << true;
    }

    // The printed list must keep the order the employees were given in. The changed set is
    // compared after sorting.
    void resetChangesTheChosenEmployeesOnly()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, expected);
        QFETCH(bool, toIdentityCard);
        const auto before = passwords();
        const Run run = tool(QStringList{QStringLiteral("reset")} + options);
        QCOMPARE(run.status, 0);
        QCOMPARE(listed(run.out), expected);
        const auto after = passwords();
        // changed() returns keys in map order, so the expected list is sorted first; for the first
        // row, {A-0002, A-0001} becomes {A-0001, A-0002}.
        QStringList sortedExpected = expected;
        sortedExpected.sort();
        QCOMPARE(changed(before, after), sortedExpected);
        for (const QString& empNo : expected) {
            // The last four characters of the employee number give the demo employee's index; for
            // example, A-0002 gives company prefix A and number 2.
            const DemoPayroll::Employee e =
                DemoPayroll::employee(QStringLiteral("A"), empNo.right(4).toInt());
            const QString now = after.value(empNo).password;
            if (toIdentityCard)
                QCOMPARE(now, e.identityCard);
            else
                QVERIFY(!now.isEmpty() && now != before.value(empNo).password);
            // Without --message1, a reset must leave MESSAGE1 as it was.
            QCOMPARE(after.value(empNo).message1, before.value(empNo).message1);
            // Without --show, the new password must not appear anywhere in the output.
            QVERIFY2(!run.out.contains(now), "a password was printed without --show");
        }
    }

    // With --message1, the new password is copied into MESSAGE1. With --show, each line is the
    // employee number, a tab and the new password, in the order the --emp options were given.
    void showPrintsTheNewPasswordsAndMessage1TakesThem()
    {
        const Run run = tool({QStringLiteral("reset"), QStringLiteral("--generate"),
                              QStringLiteral("--message1"), QStringLiteral("--show"), QStringLiteral("--emp"),
                              QStringLiteral("A-0011"), QStringLiteral("--emp"), QStringLiteral("A-0012")});
        QCOMPARE(run.status, 0);
        const auto after = passwords();
        QCOMPARE(listed(run.out),
                 (QStringList{QStringLiteral("A-0011\t") + after.value(QStringLiteral("A-0011")).password,
                              QStringLiteral("A-0012\t") + after.value(QStringLiteral("A-0012")).password}));
        for (const char* empNo : {"A-0011", "A-0012"})
            QCOMPARE(after.value(QLatin1String(empNo)).message1, after.value(QLatin1String(empNo)).password);
        // Two generated passwords must not be the same.
        QVERIFY(after.value(QStringLiteral("A-0011")).password !=
                after.value(QStringLiteral("A-0012")).password);
    }

    // present and absent are strings searched for in the extracted PDF text. They include the
    // heading of the chosen query as well as employee numbers.
    void reportListsTheEmployeesOfTheQuery_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        // Without an e-mail address (A-0003) an employee is still on the report; A-0006 is paid in M only.
        QTest::newRow("all") << QStringList{}
                             << QStringList{QStringLiteral("A-0001"), QStringLiteral("A-0003"),
                                            QStringLiteral("A-0040"), QStringLiteral("All employees")}
                             << QStringList{QStringLiteral("A-0006")};
        QTest::newRow("TERM") << QStringList{QStringLiteral("--query"), QStringLiteral("TERM")}
                              << QStringList{QStringLiteral("A-0007"), QStringLiteral("Leaving this month")}
                              << QStringList{QStringLiteral("A-0001"), QStringLiteral("A-0005")};
    }

    void reportListsTheEmployeesOfTheQuery()
    {
        QFETCH(QStringList, options);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        // The data tag names the file, so each row writes its own report: report-all.pdf and
        // report-TERM.pdf.
        const QString file = m_outDir.filePath(QStringLiteral("report-%1.pdf").arg(QTest::currentDataTag()));
        const Run run = tool(QStringList{QStringLiteral("report"), QStringLiteral("--out"), file} + options);
        QCOMPARE(run.status, 0);
        // It holds every password in the clear: owner-only, as a payslip.
        QCOMPARE(QFile::permissions(file) & ~(QFile::ReadUser | QFile::WriteUser),
                 QFile::ReadOwner | QFile::WriteOwner);
        // Every check below works on the extracted text, so this test depends on pdftotext being
        // installed.
        const QString text = pdfText(file);
        QVERIFY2(text.contains(QStringLiteral("Quorvel Password Report")), qPrintable(text));
        for (const QString& item : present)
            QVERIFY2(text.contains(item), qPrintable(item));
        for (const QString& item : absent)
            QVERIFY2(!text.contains(item), qPrintable(item));
    }

    // Status 2 is for usage errors, 4 for a refused login and 1 for errors about the data itself.
    // An empty message matches any error output, because QString::contains of an empty string is
    // true.
    void badCallsChangeNothing_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString reset = QStringLiteral("reset");
        const QString emp = QStringLiteral("--emp");
        const QByteArray admin = "admin123";
        QTest::newRow("no action") << QStringList{} << admin << 2 << QStringLiteral("give one action");
        QTest::newRow("unknown action") << QStringList{QStringLiteral("rotate")} << admin << 2
                                        << QStringLiteral("unknown action 'rotate'");
        QTest::newRow("reset to nothing") << QStringList{reset, emp, QStringLiteral("A-0001")} << admin << 2
                                          << QStringLiteral("either --nric or --generate");
        QTest::newRow("reset to both")
            << QStringList{reset, QStringLiteral("--nric"), QStringLiteral("--generate"), emp,
                           QStringLiteral("A-0001")}
            << admin << 2 << QStringLiteral("either --nric or --generate");
        QTest::newRow("reset nobody") << QStringList{reset, QStringLiteral("--nric")} << admin << 2
                                      << QStringLiteral("either --emp NO");
        QTest::newRow("reset employees and query") << QStringList{reset,
                                                                  QStringLiteral("--nric"),
                                                                  emp,
                                                                  QStringLiteral("A-0001"),
                                                                  QStringLiteral("--query"),
                                                                  QStringLiteral("ALL")}
                                                   << admin << 2 << QStringLiteral("either --emp NO");
        QTest::newRow("report without file")
            << QStringList{QStringLiteral("report")} << admin << 2 << QStringLiteral("--out is required");
        // Without --yes, generate-all must refuse and quote its warning.
        QTest::newRow("generate-all unconfirmed")
            << QStringList{QStringLiteral("generate-all")} << admin << 2
            << QStringLiteral("overwrites the password of every employee");
        QTest::newRow("refused login")
            << QStringList{reset, QStringLiteral("--nric"), emp, QStringLiteral("A-0001")}
            << QByteArray("wrong") << 4 << QString();
        QTest::newRow("refused login, generate-all")
            << QStringList{QStringLiteral("generate-all"), QStringLiteral("--yes")} << QByteArray("wrong")
            << 4 << QString();
        // A-0001 is valid and Z-1 is not. The call must fail as a whole, so A-0001 must not be
        // reset either.
        QTest::newRow("unknown employee")
            << QStringList{reset, QStringLiteral("--nric"), emp, QStringLiteral("A-0001"),
                           emp,   QStringLiteral("Z-1")}
            << admin << 1 << QStringLiteral("There is no employee \"Z-1\"");
        // A-0003 exists but is refused by reset because it is not in the Change Password list.
        QTest::newRow("employee outside the list")
            << QStringList{reset, QStringLiteral("--nric"), emp, QStringLiteral("A-0003")} << admin << 1
            << QStringLiteral("not in the Change Password list");
        QTest::newRow("unknown query")
            << QStringList{reset, QStringLiteral("--nric"), QStringLiteral("--query"), QStringLiteral("NOPE")}
            << admin << 1 << QStringLiteral("no preset query NOPE");
    }

    // Whatever the failure, no employee's password fields may differ afterwards.
    void badCallsChangeNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        const auto before = passwords();
        const Run run = tool(arguments, password);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QCOMPARE(changed(before, passwords()), QStringList());
    }

    // Expects the demo company to hold 40 employees. Every one of them must end up with a password
    // made only of digits that differs from the previous one.
    void generateAllGivesEveryEmployeeANumericPassword()
    {
        const auto before = passwords();
        const Run run = tool({QStringLiteral("generate-all"), QStringLiteral("--yes")});
        QCOMPARE(run.status, 0);
        QVERIFY2(run.out.contains(QStringLiteral("40 employee(s)")), qPrintable(run.out));
        const auto after = passwords();
        QCOMPARE(after.size(), 40);
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        int changedCount = 0;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(digits.match(it->password).hasMatch(), qPrintable(it.key()));
            // A password of one or two digits may appear in the output by chance, for example "40"
            // in the "40 employee(s)" summary, so only passwords of three or more digits must be
            // absent from it.
            QVERIFY2(!run.out.contains(it->password) || it->password.size() < 3, "a password was printed");
            // The bool comparison adds 1 for a changed password and 0 otherwise.
            changedCount += it->password != before.value(it.key()).password;
        }
        QCOMPARE(changedCount, 40);
    }
};

QTEST_MAIN(TestPasswordsCommand)
#include "tst_PasswordsCommand.moc"
