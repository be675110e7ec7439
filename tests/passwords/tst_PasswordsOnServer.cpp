// QUORVEL_NEEDS_POSTGRES
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordReport.h"
#include "passwords/PasswordReset.h"
#include "support/DemoCompany.h"
#include "support/ScriptedOperator.h"

#include <QTest>
#include <memory>

using namespace quorvel::passwords;
using quorvel::test::DemoCompany;
using quorvel::test::ScriptedOperator;

// The password commands on company data behind a dictionary, where no table password is given.
class TestPasswordsOnServer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // The connection must be a dictionary one, otherwise these tests would not exercise the
        // path that takes no table password.
        m_company = std::make_unique<DemoCompany>(true);
        QVERIFY(m_company->connection().isDictionary());
    }
    void cleanupTestCase() { m_company.reset(); }

    void resetToIdentityCardRefusesOneTooLong()
    {
        // Gives A-0002 an identity-card number longer than a password can hold, so its reset is
        // refused while the other two go through.
        m_company->setField(QStringLiteral("A-0002"), QStringLiteral("NEW_IC"),
                            QStringLiteral("750602-14-56789012"));
        const auto before = m_company->passwords();
        EmployeePasswordTable employees(m_company->connection(), QStringLiteral("not used on a dictionary"));
        ScriptedOperator op;

        const QStringList written =
            PasswordReset(employees, op)
                .reset({QStringLiteral("A-0001"), QStringLiteral("A-0002"), QStringLiteral("A-0003")},
                       {true, false, true});

        // reset returns only the numbers it actually wrote, so A-0002 is missing from the list.
        QCOMPARE(written, QStringList({QStringLiteral("A-0001"), QStringLiteral("A-0003")}));
        const auto after = m_company->passwords();
        for (const QString& empNo : written) {
            const QString ic = m_company->field(empNo, QStringLiteral("NEW_IC"));
            // Each written employee gets the identity-card number as both password and Message 1.
            QCOMPARE(after[empNo].ePass, ic);
            QCOMPARE(after[empNo].message1, ic);
        }
        // A-0002's whole password record stays as it was, and the one message the operator sees
        // names it.
        QCOMPARE(after[QStringLiteral("A-0002")], before[QStringLiteral("A-0002")]);
        QCOMPARE(op.shown().size(), 1);
        QVERIFY(op.shown().constFirst().contains(QLatin1String("A-0002")));
    }

    void reportListsThePersonalQuery()
    {
        // An empty table password, as the dictionary connection needs none.
        const PasswordReport report(m_company->connection(), QString(),
                                    {QStringLiteral("CLERK"), QStringLiteral("202612"), QStringLiteral("E"),
                                     QStringLiteral("T"), QStringLiteral("T")});
        const PasswordReportContent content = report.reppass(QStringLiteral("ALL"), QStringLiteral("Demo"));
        QStringList numbers;
        for (const PasswordReportRow& row : content.rows)
            numbers << row.empNo;
        // Everyone with a payslip in cycle E but A-0006 (other cycle) and the two terminated employees.
        QCOMPARE(numbers.size(), 40 - 3);
        QVERIFY(!numbers.contains(QStringLiteral("A-0005")));
        QVERIFY(!numbers.contains(QStringLiteral("A-0007")));
        QVERIFY(numbers.contains(QStringLiteral("A-0003")));
        // The "Query :" line names the chosen ALL query even though the personal query chose the
        // rows.
        QCOMPARE(content.queryDescription, QStringLiteral("All employees"));
    }

private:
    std::unique_ptr<DemoCompany> m_company;
};

QTEST_GUILESS_MAIN(TestPasswordsOnServer)
#include "tst_PasswordsOnServer.moc"
