/*
 * Runs password maintenance against a fresh demo payroll database for each test: PasswordReset
 * over a chosen list of employees, BulkPasswordGeneration over all of them, and
 * PendingPasswordEdit for passwords typed by hand. Each slot compares DemoCompany::passwords(),
 * the E_PASS and MESSAGE1 values keyed by employee number, before and after the action, and reads
 * the lines the ScriptedOperator recorded as shown, prefixed "warn: " or "ask: ", or the answers
 * it was told to give. Failures are provoked with SQL triggers that abort the update of one
 * record, and with identity card numbers that cannot serve as a password.
 */
#include "common/QuorvelError.h"
#include "data/DatabaseEngine.h"
#include "passwords/BulkPasswordGeneration.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordGenerator.h"
#include "passwords/PasswordReset.h"
#include "passwords/PendingPasswordEdit.h"
#include "support/DemoCompany.h"
#include "support/ScriptedOperator.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <memory>

using namespace quorvel::passwords;
using quorvel::QuorvelError;
using quorvel::test::DemoCompany;
using quorvel::test::ScriptedOperator;

namespace {

// What a field holds after a reset, compared with the record before it.
enum class Outcome { Unchanged, IdentityCard, Generated, PasswordBefore };

// Not in sorted order, so the check that reset returns exactly this list also checks that the
// given order is kept.
const QStringList selection{QStringLiteral("A-0001"), QStringLiteral("A-0004"), QStringLiteral("A-0002")};
// Put into MESSAGE1 before a reset so that a field left alone can be told apart from one that was
// written.
const QString oldMessage = QStringLiteral("old message");

// The shape GeneratePassword guarantees: eight characters with a digit, an upper-case letter, a
// lower-case letter and a special character.
bool isGenerated(const QString& password)
{
    return password.size() == 8 && HasDigit(password) && HasUpperCase(password) && HasLowerCase(password) &&
           HasSpecialCharacter(password);
}

} // namespace

// Lets Outcome be stored in QTest data columns.
Q_DECLARE_METATYPE(Outcome)

class TestPasswordMaintenance : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Each slot gets its own database, so triggers and field changes made by one slot never
        // reach the next.
        m_company = std::make_unique<DemoCompany>();
        m_employees =
            std::make_unique<EmployeePasswordTable>(m_company->connection(), m_company->tablePassword());
    }

    void cleanup()
    {
        // The table is released before the company whose connection it was built on.
        m_employees.reset();
        m_company.reset();
    }

    void resetFollowsTheTickedBoxes_data()
    {
        // The three flags are passed to reset in this order: use the identity card number,
        // generate a password, write Message 1; the two outcome columns say what E_PASS and
        // MESSAGE1 must then hold.
        QTest::addColumn<bool>("identityCard");
        QTest::addColumn<bool>("generate");
        QTest::addColumn<bool>("message1");
        QTest::addColumn<Outcome>("password");
        QTest::addColumn<Outcome>("message");

        QTest::newRow("NRIC") << true << false << false << Outcome::IdentityCard << Outcome::Unchanged;
        QTest::newRow("NRIC + Message 1")
            << true << false << true << Outcome::IdentityCard << Outcome::IdentityCard;
        QTest::newRow("generate") << false << true << false << Outcome::Generated << Outcome::Unchanged;
        QTest::newRow("generate + Message 1")
            << false << true << true << Outcome::Generated << Outcome::Generated;
        // With only Message 1 ticked the password stays and is copied into MESSAGE1.
        QTest::newRow("Message 1 only")
            << false << false << true << Outcome::Unchanged << Outcome::PasswordBefore;
        QTest::newRow("nothing ticked")
            << false << false << false << Outcome::Unchanged << Outcome::Unchanged;
        // With both reset boxes ticked the identity card number is used and nothing is generated.
        QTest::newRow("both reset boxes: NRIC wins")
            << true << true << false << Outcome::IdentityCard << Outcome::Unchanged;
    }

    void resetFollowsTheTickedBoxes()
    {
        QFETCH(bool, identityCard);
        QFETCH(bool, generate);
        QFETCH(bool, message1);
        QFETCH(Outcome, password);
        QFETCH(Outcome, message);

        // Every employee is seeded, not only the selection, so the closing check on untouched
        // employees compares whole records.
        for (const QString& empNo : m_company->passwords().keys())
            m_company->setField(empNo, QStringLiteral("MESSAGE1"), oldMessage);
        const auto before = m_company->passwords();
        ScriptedOperator op;

        const QStringList written =
            PasswordReset(*m_employees, op).reset(selection, {identityCard, generate, message1});

        QCOMPARE(written, selection);
        // A reset that meets no refusal shows the operator nothing.
        QVERIFY(op.shown().isEmpty());
        const auto after = m_company->passwords();
        QSet<QString> generated;
        for (const QString& empNo : selection) {
            const QString ic = m_company->field(empNo, QStringLiteral("NEW_IC"));
            const QString ePass = after[empNo].ePass;
            switch (password) {
            case Outcome::Unchanged:
                QCOMPARE(ePass, before[empNo].ePass);
                break;
            case Outcome::IdentityCard:
                QCOMPARE(ePass, ic);
                break;
            case Outcome::Generated:
                QVERIFY2(isGenerated(ePass), qPrintable(ePass));
                generated << ePass;
                break;
            // PasswordBefore appears only in the message column of the rows, so reaching it here
            // means the data table is wrong.
            case Outcome::PasswordBefore:
                QFAIL("not an outcome for E_PASS");
            }
            switch (message) {
            case Outcome::Unchanged:
                QCOMPARE(after[empNo].message1, oldMessage);
                break;
            case Outcome::IdentityCard:
                QCOMPARE(after[empNo].message1, ic);
                break;
            // MESSAGE1 gets the same generated password as E_PASS, not a second draw.
            case Outcome::Generated:
                QCOMPARE(after[empNo].message1, ePass);
                break;
            case Outcome::PasswordBefore:
                QCOMPARE(after[empNo].message1, before[empNo].ePass);
                break;
            }
        }
        // Each employee draws a password of their own.
        if (password == Outcome::Generated)
            QCOMPARE(generated.size(), selection.size());
        // Employees outside the selection are not touched.
        for (const QString& empNo : before.keys()) {
            if (!selection.contains(empNo))
                QCOMPARE(after[empNo], before[empNo]);
        }
    }

    // An identity card number that could not open the employee's payslip is refused for that employee
    // alone, with a warning naming the employee and why; the others are reset.
    void identityCardThatCannotProtectThePayslipIsRefused_data()
    {
        // reasonShown lists text the warning must contain: the two lengths 18 and 16, the code
        // point of the character that cannot be stored, or the word empty.
        QTest::addColumn<QString>("identityCard");
        QTest::addColumn<QStringList>("reasonShown");
        QTest::newRow("longer than the password field")
            << QStringLiteral("750602-14-56789012")
            << QStringList{QStringLiteral("18"), QStringLiteral("16")};
        QTest::newRow("full-width digits")
            << QStringLiteral("\uFF17\uFF15\uFF10\uFF16\uFF10\uFF12-14-5678")
            << QStringList{QStringLiteral("U+FF17"), QStringLiteral("cannot carry")};
        QTest::newRow("empty, a blank password") << QString() << QStringList{QStringLiteral("empty")};
        // Blanks are treated as empty, so the number is judged after trimming.
        QTest::newRow("blanks only") << QStringLiteral("   ") << QStringList{QStringLiteral("empty")};
    }

    void identityCardThatCannotProtectThePayslipIsRefused()
    {
        QFETCH(QString, identityCard);
        QFETCH(QStringList, reasonShown);
        // Exactly the field's 16 characters, which shows that the limit itself is accepted.
        const QString fits = QStringLiteral("750602-14-567890"); // 16 characters
        m_company->setField(QStringLiteral("A-0002"), QStringLiteral("NEW_IC"), identityCard);
        m_company->setField(QStringLiteral("A-0003"), QStringLiteral("NEW_IC"), fits);
        const QString name = m_company->field(QStringLiteral("A-0002"), QStringLiteral("EMP_NAME"));
        const auto before = m_company->passwords();
        ScriptedOperator op;

        const QStringList written =
            PasswordReset(*m_employees, op)
                .reset({QStringLiteral("A-0001"), QStringLiteral("A-0002"), QStringLiteral("A-0003")},
                       {true, false, true});

        // A-0002 is skipped, while A-0001 and A-0003 on either side of it are still written and
        // returned.
        QCOMPARE(written, QStringList({QStringLiteral("A-0001"), QStringLiteral("A-0003")}));
        const auto after = m_company->passwords();
        // The refused employee's whole record stays, MESSAGE1 included, although Message 1 was
        // ticked.
        QCOMPARE(after[QStringLiteral("A-0002")], before[QStringLiteral("A-0002")]);
        QCOMPARE(after[QStringLiteral("A-0003")].ePass, fits);
        QCOMPARE(after[QStringLiteral("A-0003")].message1, fits);
        QCOMPARE(after[QStringLiteral("A-0001")].ePass,
                 m_company->field(QStringLiteral("A-0001"), QStringLiteral("NEW_IC")));
        // One refusal gives exactly one warning.
        QCOMPARE(op.shown().size(), 1);
        const QString warning = op.shown().constFirst();
        QVERIFY2(warning.startsWith(QLatin1String("warn: ")) && warning.contains(QLatin1String("A-0002")) &&
                     warning.contains(name),
                 qPrintable(warning));
        for (const QString& reason : reasonShown)
            QVERIFY2(warning.contains(reason), qPrintable(warning));
        // The refused number is not shown: after a reset it would have been somebody's password.
        if (!identityCard.trimmed().isEmpty())
            QVERIFY(!warning.contains(identityCard));
    }

    void emptySelectionChangesNothing()
    {
        const auto before = m_company->passwords();
        ScriptedOperator op;
        // An empty list returns an empty list, writes nothing and shows nothing.
        QVERIFY(PasswordReset(*m_employees, op).reset({}, {true, false, true}).isEmpty());
        QCOMPARE(m_company->passwords(), before);
        QVERIFY(op.shown().isEmpty());
    }

    void failureStopsAtThatEmployeeAndKeepsEarlierOnes()
    {
        // The payroll database refuses to change one record, as a lock held by another user would.
        m_company->connection().engine().execute(QStringLiteral(
            "CREATE TRIGGER locked_employee BEFORE UPDATE ON EMPLOYEE WHEN OLD.EMP_NO = 'A-0003' "
            "BEGIN SELECT RAISE(ABORT, 'record locked by another user'); END"));
        const auto before = m_company->passwords();
        ScriptedOperator op;
        // The same PasswordReset is used again after the failure at the end of this slot.
        PasswordReset reset(*m_employees, op);
        const QStringList run{QStringLiteral("A-0001"), QStringLiteral("A-0002"), QStringLiteral("A-0003"),
                              QStringLiteral("A-0004")};

        try {
            // Generate a password and copy it into Message 1 for all four.
            reset.reset(run, {false, true, true});
            QFAIL("the locked record did not stop the reset");
        } catch (const QuorvelError& e) {
            // The error names the employee and carries the database's own message.
            QVERIFY2(e.text().contains(QLatin1String("A-0003")) &&
                         e.text().contains(QLatin1String("record locked by another user")),
                     qPrintable(e.text()));
        }

        // The failed update leaves no transaction open on the connection.
        QVERIFY(!m_company->connection().inTransaction());
        const auto after = m_company->passwords();
        for (const QString& empNo : {QStringLiteral("A-0001"), QStringLiteral("A-0002")}) {
            QVERIFY(isGenerated(after[empNo].ePass));
            QCOMPARE(after[empNo].message1, after[empNo].ePass);
        }
        // A-0003 fails, and A-0004 after it is never written.
        QCOMPARE(after[QStringLiteral("A-0003")], before[QStringLiteral("A-0003")]);
        QCOMPARE(after[QStringLiteral("A-0004")], before[QStringLiteral("A-0004")]);

        // The table is left usable: the employees after the failure can be reset on their own.
        QCOMPARE(reset.reset({QStringLiteral("A-0004")}, {false, true, false}),
                 QStringList{QStringLiteral("A-0004")});
        QVERIFY(isGenerated(m_company->passwords()[QStringLiteral("A-0004")].ePass));
    }

    // A batch that fails is rolled back and written again one employee at a time: those before the failure
    // keep their new password, and a refusal among them is told once, not once per try.
    void failedBatchTellsEachRefusalOnce()
    {
        // A-0004 is locked and A-0002 has no identity card number, so one run meets both a refusal
        // and a failure.
        m_company->connection().engine().execute(QStringLiteral(
            "CREATE TRIGGER locked_employee BEFORE UPDATE ON EMPLOYEE WHEN OLD.EMP_NO = 'A-0004' "
            "BEGIN SELECT RAISE(ABORT, 'record locked by another user'); END"));
        m_company->setField(QStringLiteral("A-0002"), QStringLiteral("NEW_IC"), QString());
        ScriptedOperator op;
        QVERIFY_THROWS_EXCEPTION(QuorvelError,
                                 PasswordReset(*m_employees, op)
                                     .reset({QStringLiteral("A-0001"), QStringLiteral("A-0002"),
                                             QStringLiteral("A-0003"), QStringLiteral("A-0004")},
                                            {true, false, false}));
        // Only the refusal of A-0002 is shown, once, although its batch is written a second time;
        // the lock on A-0004 surfaces as the exception instead.
        QCOMPARE(op.shown().size(), 1);
        QVERIFY2(op.shown().constFirst().contains(QLatin1String("A-0002")),
                 qPrintable(op.shown().constFirst()));
        const auto after = m_company->passwords();
        for (const QString& empNo : {QStringLiteral("A-0001"), QStringLiteral("A-0003")})
            QCOMPARE(after[empNo].ePass, m_company->field(empNo, QStringLiteral("NEW_IC")));
    }

    // The progress is told after each batch; false stops the reset there, and the batches written are kept.
    void progressAfterEachBatchAndStopKeepsThem()
    {
        const auto before = m_company->passwords();
        ScriptedOperator op;
        QList<qsizetype> told;
        const QStringList five{QStringLiteral("A-0001"), QStringLiteral("A-0002"), QStringLiteral("A-0003"),
                               QStringLiteral("A-0004"), QStringLiteral("A-0005")};
        const QStringList written =
            PasswordReset(*m_employees, op, 2)
                .reset(five, {false, true, false}, [&](qsizetype done, qsizetype total) {
                    told << done;
                    // After the first batch done is 2 and the callback answers true; after the
                    // second done is 4 and it answers false, so the last batch with A-0005 is
                    // never written.
                    return total == 5 && done < 4;
                });
        QCOMPARE(told, (QList<qsizetype>{2, 4}));
        QCOMPARE(written, five.mid(0, 4));
        const auto after = m_company->passwords();
        for (const QString& empNo : five.mid(0, 4))
            QVERIFY(isGenerated(after[empNo].ePass));
        QCOMPARE(after[QStringLiteral("A-0005")], before[QStringLiteral("A-0005")]);
    }

    void employeeMissingFromTheTableStopsTheRun()
    {
        ScriptedOperator op;
        // Z-9999 is not in the table; the run throws there, yet A-0001 before it keeps its new
        // password.
        QVERIFY_THROWS_EXCEPTION(
            QuorvelError,
            PasswordReset(*m_employees, op)
                .reset({QStringLiteral("A-0001"), QStringLiteral("Z-9999")}, {false, true, false}));
        QVERIFY(isGenerated(m_company->passwords()[QStringLiteral("A-0001")].ePass));
    }

    void bulkGenerationAsksFirst()
    {
        const auto before = m_company->passwords();
        ScriptedOperator op;
        // The operator declines the confirmation question.
        op.answerNext(false);
        // A declined run returns false and writes nothing.
        QVERIFY(!BulkPasswordGeneration(*m_employees, op).run());
        QCOMPARE(op.shown(),
                 QStringList{QStringLiteral("ask: It will overwrites all the passwords, Continue?")});
        QCOMPARE(m_company->passwords(), before);
    }

    void bulkGenerationGivesEveryEmployeeANumericPassword()
    {
        const auto before = m_company->passwords();
        ScriptedOperator op;
        op.answerNext(true);
        QVERIFY(BulkPasswordGeneration(*m_employees, op).run());
        QCOMPARE(op.shown(),
                 QStringList{QStringLiteral("ask: It will overwrites all the passwords, Continue?")});

        // Terminated employees and those without a payslip or e-mail address are included.
        const auto after = m_company->passwords();
        QCOMPARE(after.keys(), before.keys());
        // Accepts 0 to 99,999,999 written without leading zeros, the range NumericPassword draws
        // from.
        static const QRegularExpression decimal(QStringLiteral("^(0|[1-9][0-9]{0,7})$"));
        QSet<QString> distinct;
        for (auto it = after.cbegin(); it != after.cend(); ++it) {
            QVERIFY2(decimal.match(it->ePass).hasMatch(),
                     qPrintable(it.key() + QLatin1Char(' ') + it->ePass));
            // Bulk generation writes only E_PASS and leaves MESSAGE1 as it was.
            QCOMPARE(it->message1, before[it.key()].message1);
            distinct << it->ePass;
        }
        // More than half distinct tolerates repeats by chance but fails if one value were given to
        // everyone.
        QVERIFY(distinct.size() > after.size() / 2);
    }

    void typedPasswordIsWrittenWhenTheRowIsLeftOrOnClose()
    {
        const auto before = m_company->passwords();
        PendingPasswordEdit edit(*m_employees);
        // Typing again on the same row replaces the pending value; nothing reaches the database
        // until the row changes or post is called.
        edit.type(QStringLiteral("A-0001"), QStringLiteral("first try"));
        edit.type(QStringLiteral("A-0001"), QStringLiteral("typed-by-hand"));
        QVERIFY(edit.isPending());
        QCOMPARE(m_company->passwords(), before);

        // Moving to another row writes the first one.
        edit.type(QStringLiteral("A-0002"), QStringLiteral("second"));
        // Typing on A-0002 wrote the last value typed for A-0001 and left A-0002 pending.
        QCOMPARE(m_company->passwords()[QStringLiteral("A-0001")].ePass, QStringLiteral("typed-by-hand"));
        QCOMPARE(m_company->passwords()[QStringLiteral("A-0002")], before[QStringLiteral("A-0002")]);

        // Closing the dialog writes what is still pending.
        edit.post();
        // After post nothing is pending any more.
        QVERIFY(!edit.isPending());
        QCOMPARE(m_company->passwords()[QStringLiteral("A-0002")].ePass, QStringLiteral("second"));
        // A typed password is written to E_PASS only; MESSAGE1 keeps its value.
        QCOMPARE(m_company->passwords()[QStringLiteral("A-0002")].message1,
                 before[QStringLiteral("A-0002")].message1);
    }

    void typedPasswordLongerThanTheFieldIsRefused()
    {
        PendingPasswordEdit edit(*m_employees);
        // Sixteen characters, the field's length, is accepted.
        edit.type(QStringLiteral("A-0001"), QStringLiteral("sixteen-chars-ok"));
        const QString tooLong = QStringLiteral("seventeen-chars-x");
        try {
            edit.type(QStringLiteral("A-0002"), tooLong);
            QFAIL("a 17-character password was accepted");
        } catch (const QuorvelError& e) {
            // The error names the employee but does not repeat the refused password.
            QVERIFY2(e.text().contains(QLatin1String("A-0002")) && !e.text().contains(tooLong),
                     qPrintable(e.text()));
        }
        // After the refusal A-0001 is still the pending row, and post then writes it.
        QCOMPARE(edit.employee(), QStringLiteral("A-0001"));
        edit.post();
        QCOMPARE(m_company->passwords()[QStringLiteral("A-0001")].ePass, QStringLiteral("sixteen-chars-ok"));
    }

private:
    // Owns the demo database; created anew in init for every slot.
    std::unique_ptr<DemoCompany> m_company;
    // Password table built on the company's connection and password table; destroyed first in
    // cleanup.
    std::unique_ptr<EmployeePasswordTable> m_employees;
};

// Builds a main that runs the slots with a core application and no GUI; the moc include supplies
// the meta-object code for a Q_OBJECT class declared in this file.
QTEST_GUILESS_MAIN(TestPasswordMaintenance)
#include "tst_PasswordMaintenance.moc"
