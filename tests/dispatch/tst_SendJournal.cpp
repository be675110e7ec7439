// QUORVEL_NEEDS_POSTGRES
#include "app/DemoPayroll.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/Table.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/PreflightCheck.h"
#include "dispatch/run/SelectedRecipients.h"
#include "dispatch/run/SendHistory.h"
#include "dispatch/run/SendJournal.h"
#include "settings/DispatchSettings.h"
#include "support/CompanyRows.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;
using Outcome = transport::MailHandOff::Outcome;

namespace {

// The period of every run and journal query here; the TPAYSLIP copy in
// theCheckNamesEveryProblemOnce spells 202612 out in its SQL, so both must change together.
const QString kPeriod = QStringLiteral("202612");

// Every expected list is built from the demo's own "A" employees through this, so no test spells
// out an employee number.
QString empNo(int i)
{
    return DemoPayroll::employee(QStringLiteral("A"), i).empNo;
}

// Keeps the order of ids, which matters because QCOMPARE on a QStringList compares order as well
// as content.
QStringList numbers(std::initializer_list<int> ids)
{
    QStringList list;
    for (int i : ids)
        list << empNo(i);
    return list;
}

// Each display call does nothing, so a run needs no window; the tests judge a run only by its
// hand-offs, marks, journal and report.
class SilentDisplay final : public DispatchRunDisplay {
public:
    void showGauge(int) override {}
    void setGaugeLabel(const QString&) override {}
    void advanceGauge() override {}
    void hideGauge() override {}
    void resetGauges() override {}
    void setStatus(const QString&) override {}
    void setBusy(bool) override {}
};

// Answers each message from a script (then accepts) and keeps what it was handed.
struct Handed {
    // The three lists grow together, one item per handOff call in call order, so index i in each
    // belongs to the same message.
    QStringList employees;
    QStringList addresses;
    // The attachment bytes as read during the call; an empty array stands for a file that could
    // not be opened at that moment.
    QList<QByteArray> attachments;
};

class ScriptedHandOff final : public transport::MailHandOff {
public:
    ScriptedHandOff(QList<Result> answers, Handed* handed) : m_answers(std::move(answers)), m_handed(handed)
    {
    }
    Result handOff(const QString& employeeNumber, const transport::MailMessage& message) override
    {
        m_handed->employees << employeeNumber;
        m_handed->addresses << message.to;
        QFile file(message.attachmentPath);
        m_handed->attachments << (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        // Answers are used up in order, and once the script is empty every further message is
        // accepted; with the script {Accepted, Refused} and three messages, the third is accepted.
        return m_answers.isEmpty() ? Result{Outcome::Accepted} : m_answers.takeFirst();
    }

private:
    QList<Result> m_answers;
    Handed* m_handed;
};

// A demo company on either engine and a run over a selection, its hand-offs scripted.
class Desk {
public:
    // Members are built in declaration order, so site, work, company and settings exist before the
    // body connects the company and builds recipients and run from them.
    Desk(bool onServer, const QStringList& selection, QList<transport::MailHandOff::Result> answers = {})
        : site(onServer)
    {
        site.connectCompany(company);
        settings.smtpServer = QStringLiteral("relay.example");
        settings.smtpPort = QStringLiteral("25");
        settings.smtpSecurity = QStringLiteral("None");
        settings.senderAddress = QStringLiteral("payroll@demo.example");
        settings.fileType = QStringLiteral("PDF");
        settings.encryptedPDF = QStringLiteral("YES");
        settings.PdfFormat = QStringLiteral("PDF");
        // Files the run writes go under the QTemporaryDir, which removes them when the Desk is
        // destroyed.
        settings.tempDir = work.path();
        // The recipients must be emplaced before the run, because the run's parts take
        // *recipients.
        recipients.emplace(company, kPeriod, QStringLiteral("E"), selection);
        const Installation inst = site.installation();
        run.emplace(DispatchRun::Parts{company, settings, templates, *recipients, display, op},
                    DispatchLogin{QStringLiteral("ADMIN"), kPeriod, QStringLiteral("E"),
                                  QStringLiteral("DEMO"), QStringLiteral("Demo Trading Sdn Bhd"),
                                  inst.programFolder(), inst.settings().pdfOwnerPassword});
        // Both arguments are ignored; each call copies the captured script into a new
        // ScriptedHandOff, so every hand-off object the run asks for replays the script from its
        // start. The lambda captures this, so the Desk must stay where it was built.
        run->options().handOffFactory = [this, answers](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<ScriptedHandOff>(answers, &handed);
        };
    }

    void select(const QStringList& selection)
    {
        // Re-emplacing keeps the same optional, which the run was given; the tests expect a later
        // send to see the new selection.
        recipients.emplace(company, kPeriod, QStringLiteral("E"), selection);
    }

    QStringList marked() { return test::sentMarks(company); }
    void execSql(const QString& sql) { test::execSql(company, sql); }

    // Flattens each entry to "number kind outcome", such as "<number> payslip accepted", in the
    // order entries() returns them, so the comparisons check order too.
    QStringList journalLines()
    {
        QStringList lines;
        for (const SendJournalEntry& entry : SendJournal(company).entries())
            lines << QStringList{entry.employee, SendJournalEntry::kindName(entry.kind),
                                 SendJournalEntry::outcomeName(entry.outcome)}
                         .join(QLatin1Char(' '));
        return lines;
    }

    DemoSite site;
    QTemporaryDir work;
    data::Connection company;
    settings::DispatchSettings settings;
    DispatchTemplates templates;
    std::optional<SelectedRecipients> recipients;
    SilentDisplay display;
    ScriptedOperator op;
    std::optional<DispatchRun> run;
    Handed handed;
};

// Each test whose _data slot calls this runs twice, on SQLCipher with onServer false and on
// PostgreSQL with onServer true.
void addEngines()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("SQLCipher") << false;
    QTest::newRow("PostgreSQL") << true;
}

} // namespace

// The send journal: what every run handed off, kept beside the payroll tables and never reset.
class TestSendJournal : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyHandOffIsJournalledAndOnlyAcceptedOnesAreMarked_data() { addEngines(); }
    void everyHandOffIsJournalledAndOnlyAcceptedOnesAreMarked()
    {
        QFETCH(bool, onServer);
        // The script accepts employee 1 with a reply and a message id and refuses employee 2;
        // employee 3 falls past the script's end and is accepted.
        Desk desk(onServer, numbers({1, 2, 3}),
                  {{Outcome::Accepted,
                    {},
                    QStringLiteral("250 2.0.0 Ok: queued as 4F2A1"),
                    QStringLiteral("<one@demo.example>")},
                   {Outcome::Refused, QStringLiteral("Error #550, 5.1.1 Mailbox unavailable Email# x")}});
        QVERIFY(SendJournal(desk.company).entries().isEmpty()); // no table yet: nothing, no error

        desk.run->sendPayslips();

        // Only accepted hand-offs are marked, so the refused employee 2 is missing.
        QCOMPARE(desk.marked(), numbers({1, 3}));
        const QList<SendJournalEntry> entries = SendJournal(desk.company).entries();
        // The refusal is journalled as well, giving three entries, one for each hand-off.
        QCOMPARE(entries.size(), 3);
        const SendJournalEntry& first = entries.at(0);
        QCOMPARE(first.employee, empNo(1));
        QCOMPARE(first.kind, SendJournalEntry::Kind::Payslip);
        QCOMPARE(first.outcome, SendJournalEntry::Outcome::Accepted);
        QCOMPARE(first.companyCode, QStringLiteral("DEMO"));
        QCOMPARE(first.userId, QStringLiteral("ADMIN"));
        QCOMPARE(first.period, kPeriod);
        QCOMPARE(first.cycle, QStringLiteral("E"));
        QCOMPARE(first.address, DemoPayroll::employee(QStringLiteral("A"), 1).email);
        QCOMPARE(first.reply, QStringLiteral("250 2.0.0 Ok: queued as 4F2A1"));
        // The queue id is expected to be the token after "queued as" in the reply above.
        QCOMPARE(first.queueId, QStringLiteral("4F2A1"));
        QCOMPARE(first.messageId, QStringLiteral("<one@demo.example>"));
        // The digest is of the protected attachment exactly as it was handed over.
        const QByteArray attachment = desk.handed.attachments.at(0);
        QVERIFY(!attachment.isEmpty());
        QCOMPARE(first.attachmentSize, attachment.size());
        // QByteArray::toHex yields lowercase hex, so the journal must store the digest in that
        // form.
        QCOMPARE(
            first.attachmentSha256,
            QString::fromLatin1(QCryptographicHash::hash(attachment, QCryptographicHash::Sha256).toHex()));
        // Two minutes of slack keeps the timestamp check steady on a slow machine.
        QVERIFY(qAbs(first.at.secsTo(QDateTime::currentDateTime())) < 120);
        QVERIFY(!first.runId.isEmpty());
        // All entries of one run share its runId.
        QCOMPARE(entries.at(2).runId, first.runId);
        QCOMPARE(entries.at(1).outcome, SendJournalEntry::Outcome::Refused);
        QVERIFY(entries.at(1).reply.contains(QStringLiteral("Mailbox unavailable")));

        // The next run resets the marks; the journal keeps everything.
        desk.select(numbers({2}));
        // Password notices are journalled under their own kind, shown as "password".
        desk.run->sendPasswordNotices();
        QCOMPARE(desk.marked(), numbers({2}));
        QCOMPARE(desk.journalLines(), QStringList({empNo(1) + QStringLiteral(" payslip accepted"),
                                                   empNo(2) + QStringLiteral(" payslip refused"),
                                                   empNo(3) + QStringLiteral(" payslip accepted"),
                                                   empNo(2) + QStringLiteral(" password accepted")}));
        SendJournal journal(desk.company);
        // acceptedEmployees filters by period, cycle and kind, so the same payslips asked for
        // under cycle M give an empty set.
        QCOMPARE(journal.acceptedEmployees(kPeriod, QStringLiteral("E"), SendJournalEntry::Kind::Payslip),
                 QSet<QString>({empNo(1), empNo(3)}));
        QCOMPARE(journal.acceptedEmployees(kPeriod, QStringLiteral("M"), SendJournalEntry::Kind::Payslip),
                 QSet<QString>());
        // Employee 2 has a refused payslip and an accepted password notice in this period and
        // cycle, which makes two entries.
        QCOMPARE(journal.entries({kPeriod, QStringLiteral("E"), empNo(2)}).size(), 2);
    }

    // What "Send History" shows: the latest first, with names, narrowed by cycle and by a part of the
    // employee's number or name.
    void historyNamesAndNarrows_data() { addEngines(); }
    void historyNamesAndNarrows()
    {
        QFETCH(bool, onServer);
        Desk desk(onServer, numbers({1, 2, 12}));
        desk.run->sendPayslips();
        // The last entry is copied under cycle M for employee 2 and appended directly, giving the
        // history a second cycle without a second run.
        SendJournalEntry monthly = SendJournal(desk.company).entries().constLast();
        monthly.cycle = QStringLiteral("M");
        monthly.employee = empNo(2);
        SendJournal(desk.company).append(monthly);

        const SendHistory history(desk.company);
        const auto shown = [&](const SendHistory::Filter& filter) {
            QStringList lines;
            for (const SendHistory::Row& row : history.rows(filter))
                lines << row.entry.employee + u' ' + row.entry.cycle + u' ' + row.name + u' ' + row.outcome;
            return lines;
        };
        const auto line = [](int employee, const char* cycle) {
            return QStringList{empNo(employee), QLatin1String(cycle),
                               DemoPayroll::employee(QStringLiteral("A"), employee).name,
                               QStringLiteral("accepted")}
                .join(u' ');
        };
        // Latest first: the appended M entry leads, then 12, 2 and 1, the reverse of the order
        // they were sent.
        QCOMPARE(shown({}), QStringList({line(2, "M"), line(12, "E"), line(2, "E"), line(1, "E")}));
        QCOMPARE(shown({kPeriod, QStringLiteral("M"), {}}), QStringList{line(2, "M")});
        // A part of the number, and a part of the name in any case.
        QCOMPARE(shown({{}, {}, QStringLiteral("12")}), QStringList{line(12, "E")});
        const QString name = DemoPayroll::employee(QStringLiteral("A"), 1).name;
        // Five characters from the second one on, lowercased, show a match inside the name
        // regardless of case, here together with cycle E.
        QCOMPARE(shown({{}, QStringLiteral("E"), name.mid(1, 5).toLower()}), QStringList{line(1, "E")});
        // A period with no entries gives no rows.
        QCOMPARE(shown({QStringLiteral("202611"), {}, {}}), QStringList());
    }

    void aTestSendRecordsNothingForTheEmployee()
    {
        Desk desk(false, numbers({1}));
        // An EMPSERV row with EMPSTATUS 'I' is what marked() reports, as the comparison with {4}
        // below shows; it plays the mark of an earlier real run.
        desk.execSql(QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='%1'")
                         .arg(empNo(4)));
        // With a test address, the one message is handed to that address instead of to the
        // employee.
        desk.run->options().testAddress = QStringLiteral("clerk@demo.example");

        desk.run->sendPayslips();

        QCOMPARE(desk.handed.addresses, QStringList{QStringLiteral("clerk@demo.example")});
        // The marks of the last real run stay, and the employee gets none.
        QCOMPARE(desk.marked(), numbers({4}));
        // The entry is journalled under the kind "test".
        QCOMPARE(desk.journalLines(), QStringList{empNo(1) + QStringLiteral(" test accepted")});
        // A test message never counts as an accepted payslip.
        QCOMPARE(SendJournal(desk.company)
                     .acceptedEmployees(kPeriod, QStringLiteral("E"), SendJournalEntry::Kind::Payslip),
                 QSet<QString>());
        QVERIFY2(desk.run->report().summaryLine().startsWith(QStringLiteral("1 test message(s) sent")),
                 qPrintable(desk.run->report().summaryLine()));
    }

    // The entry that must be durable before a message goes cannot be written: the message does not go.
    void anEntryThatCannotBeWrittenKeepsItsMessageBack()
    {
        Desk desk(false, numbers({1, 2, 3}));
        // Retry settings of 2 and 1 ms keep the failing journal writes from slowing the test.
        desk.run->sendStatus().setRetry(2, std::chrono::milliseconds(1));
        // The table must exist before the trigger below can be created on it.
        desk.run->journal().prepare();
        // RAISE(FAIL) in SQLite aborts the insert with the given message, and only for employee 2,
        // so employee 1 goes through normally.
        desk.execSql(
            QStringLiteral("create trigger FAILJOURNAL before insert on QUORVEL_JOURNAL when "
                           "new.EMP_NO='%1' begin select raise(fail, 'database or disk is full'); end")
                .arg(empNo(2)));

        QString stopped;
        try {
            desk.run->sendPayslips();
        } catch (const DispatchRunStopped& error) {
            stopped = error.text();
        }

        QVERIFY2(
            stopped.startsWith(QStringLiteral("The send journal could not be written: database or disk is "
                                              "full\nThe run was stopped so that no message goes out "
                                              "unrecorded.")),
            qPrintable(stopped));
        // Employee 1 was handed over; employee 2's entry failed before the hand-off, and employee
        // 3 was never reached.
        QCOMPARE(desk.handed.employees, numbers({1}));
        QCOMPARE(desk.marked(), numbers({1}));
        QCOMPARE(desk.journalLines(), QStringList{empNo(1) + QStringLiteral(" payslip accepted")});
    }

    // The relay's answer cannot be recorded (the disk full, on SQLite the whole transaction undone): the
    // run stops naming the employee, whose message stays in doubt, and no further message goes.
    void anAnswerThatCannotBeRecordedLeavesItsMessageInDoubt()
    {
        Desk desk(false, numbers({1, 2, 3}));
        desk.run->sendStatus().setRetry(2, std::chrono::milliseconds(1));
        desk.run->journal().prepare();
        // The insert made before the hand-off succeeds; only the update to accepted for employee 2
        // fails, and in SQLite RAISE(ROLLBACK) also rolls back the whole open transaction.
        desk.execSql(QStringLiteral("create trigger FAILJOURNAL before update on QUORVEL_JOURNAL when "
                                    "new.EMP_NO='%1' and new.OUTCOME='accepted' begin select raise(rollback, "
                                    "'database or disk is full'); end")
                         .arg(empNo(2)));

        QString stopped;
        try {
            desk.run->sendPayslips();
        } catch (const DispatchRunStopped& error) {
            stopped = error.text();
        }

        QVERIFY2(stopped.contains(QStringLiteral("could not be recorded as sent: database or disk is full")),
                 qPrintable(stopped));
        QVERIFY2(stopped.contains(QStringLiteral("Delivered but not recorded: %1.").arg(empNo(2))),
                 qPrintable(stopped));
        // After SQLite's own rollback, a second rollback would report "no transaction is active";
        // that text must not replace the real cause.
        QVERIFY(!stopped.contains(QStringLiteral("no transaction is active")));
        QCOMPARE(desk.handed.employees, numbers({1, 2}));
        QCOMPARE(desk.marked(), numbers({1}));
        // Employee 2's pre-send entry survives with its outcome still in-doubt, because the update
        // to accepted was rolled back.
        QCOMPARE(desk.journalLines(), QStringList({empNo(1) + QStringLiteral(" payslip accepted"),
                                                   empNo(2) + QStringLiteral(" payslip in-doubt")}));
        QCOMPARE(SendJournal(desk.company)
                     .inDoubtEmployees(kPeriod, QStringLiteral("E"), SendJournalEntry::Kind::Payslip),
                 numbers({2}));
    }

    // An entry in doubt stays so until an accepted message of the same kind, period and cycle settles it.
    void aLaterAcceptedMessageSettlesTheDoubt_data() { addEngines(); }
    void aLaterAcceptedMessageSettlesTheDoubt()
    {
        QFETCH(bool, onServer);
        // The selection is empty; this test writes and reads the journal directly.
        Desk desk(onServer, {});
        SendJournal journal(desk.company);
        // Fills just the fields that the in-doubt queries filter on.
        const auto entry = [](int employee, const QString& run, SendJournalEntry::Kind kind,
                              SendJournalEntry::Outcome outcome) {
            SendJournalEntry e;
            e.runId = run;
            e.period = kPeriod;
            e.cycle = QStringLiteral("E");
            e.kind = kind;
            e.employee = empNo(employee);
            e.outcome = outcome;
            e.at = QDateTime::currentDateTime();
            return e;
        };
        using Kind = SendJournalEntry::Kind;
        using Result = SendJournalEntry::Outcome;
        // Four payslips of run r1 whose answers are unknown.
        journal.append(entry(1, QStringLiteral("r1"), Kind::Payslip, Result::InDoubt));
        journal.append(entry(2, QStringLiteral("r1"), Kind::Payslip, Result::InDoubt));
        journal.append(entry(3, QStringLiteral("r1"), Kind::Payslip, Result::InDoubt));
        journal.append(entry(4, QStringLiteral("r1"), Kind::Payslip, Result::InDoubt));
        // Settled by a later run's accepted payslip; a password notice or a refusal settles nothing.
        journal.append(entry(2, QStringLiteral("r2"), Kind::Payslip, Result::Accepted));
        journal.append(entry(3, QStringLiteral("r2"), Kind::PasswordNotice, Result::Accepted));
        journal.append(entry(4, QStringLiteral("r2"), Kind::Payslip, Result::Refused));
        // The relay's answer of the run itself turns its own entry; a withdrawn one goes.
        journal.settle(entry(1, QStringLiteral("r1"), Kind::Payslip, Result::Refused));
        // withdraw removes employee 4's r1 entry, leaving only its r2 refusal.
        journal.withdraw(entry(4, QStringLiteral("r1"), Kind::Payslip, Result::Refused));

        // 1 was settled by its own answer, 2 by r2's accepted payslip, and 4 was withdrawn; 3 has
        // only an accepted password notice, so it alone stays in doubt.
        QCOMPARE(journal.inDoubtEmployees(kPeriod, QStringLiteral("E"), Kind::Payslip), numbers({3}));
        // inDoubt() counts 1 although employee 2's r1 row still reads in-doubt below, since the
        // later accepted payslip settles it.
        QCOMPARE(journal.inDoubt().size(), 1);
        // The settled entry keeps its place, and the withdrawn one is gone.
        QCOMPARE(desk.journalLines(), QStringList({empNo(1) + QStringLiteral(" payslip refused"),
                                                   empNo(2) + QStringLiteral(" payslip in-doubt"),
                                                   empNo(3) + QStringLiteral(" payslip in-doubt"),
                                                   empNo(2) + QStringLiteral(" payslip accepted"),
                                                   empNo(3) + QStringLiteral(" password accepted"),
                                                   empNo(4) + QStringLiteral(" payslip refused")}));
    }

    void aJournalThatCannotBeCreatedStopsTheRunBeforeItStarts_data() { addEngines(); }
    void aJournalThatCannotBeCreatedStopsTheRunBeforeItStarts()
    {
        QFETCH(bool, onServer);
        Desk desk(onServer, numbers({1, 2}));
        // Gives employee 4 the mark of an earlier run, so a reset of the marks would show.
        desk.execSql(QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='%1'")
                         .arg(empNo(4)));
        QCOMPARE(desk.marked(), numbers({4}));
        // Makes the database read-only, through default_transaction_read_only on PostgreSQL and
        // query_only on SQLite, so creating the journal table fails.
        desk.execSql(onServer ? QStringLiteral("set default_transaction_read_only = on")
                              : QStringLiteral("pragma query_only = 1"));

        QString error;
        // This failure comes as a QuorvelError before any hand-off, not as a DispatchRunStopped
        // during the run.
        try {
            desk.run->sendPayslips();
        } catch (const QuorvelError& e) {
            error = e.text();
        }

        QVERIFY2(error.startsWith(
                     QStringLiteral("The send journal (table QUORVEL_JOURNAL) cannot be created in ")),
                 qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("Nothing was sent")), qPrintable(error));
        QVERIFY(desk.handed.employees.isEmpty());
        desk.execSql(onServer ? QStringLiteral("set default_transaction_read_only = off")
                              : QStringLiteral("pragma query_only = 0"));
        QCOMPARE(desk.marked(), numbers({4})); // the marks were not reset
    }

    void theCheckNamesEveryProblemOnce()
    {
        // The demo has A-0003 without an address, A-0004 with a blank password and A-0006 paid only in
        // cycle M; the rest is spoilt here.
        Desk desk(false, {});
        // Employee 10 gets an address that is not valid.
        desk.execSql(QStringLiteral("update EMPLOYEE set EMAIL_AC_NO='not an address' where EMP_NO='%1'")
                         .arg(empNo(10)));
        {
            // The password goes in as a bound parameter, so the character outside what a PDF
            // password can carry never has to be written into SQL text.
            data::Query query(desk.company);
            query.setSql({QStringLiteral("update EMPLOYEE set E_PASS=:p where EMP_NO=:e")});
            query.setParam(QStringLiteral("p"), QStringLiteral("pass\u6f22"));
            query.setParam(QStringLiteral("e"), empNo(11));
            query.execSql();
        }
        // Copies employee 12's payslip row for this period and cycle, giving that employee two
        // payslips.
        desk.execSql(QStringLiteral("insert into TPAYSLIP (EMPCODE, PERIOD, CYCLE, PAYSLIP) select EMPCODE, "
                                    "PERIOD, CYCLE, PAYSLIP from TPAYSLIP where EMPCODE='%1' and "
                                    "PERIOD='202612' and CYCLE='E'")
                         .arg(empNo(12)));
        // Opens TPAYSLIP on its period, cycle and employee key and overwrites the stored PDF of
        // one employee. A failed QVERIFY here leaves only the lambda, not the test.
        const auto storePdf = [&desk](int employee, const QByteArray& pdf) {
            data::Table payslips(desk.company, QStringLiteral("TPAYSLIP"));
            payslips.setIndexFieldNames(QStringLiteral("PERIOD;CYCLE;EMPCODE"));
            payslips.open();
            QVERIFY(payslips.findKey({kPeriod, QStringLiteral("E"), empNo(employee)}));
            payslips.edit();
            payslips.setValue(QStringLiteral("TPAYSLIP"), pdf);
            payslips.post();
        };
        // An empty PDF is expected to read as no stored PDF, and text that is not a PDF as one
        // that cannot be read.
        storePdf(13, QByteArray(""));
        storePdf(14, QByteArray("not a pdf\n"));
        // Identity-card passwords, as typed and without the dashes: told, not problems.
        desk.execSql(QStringLiteral("update EMPLOYEE set E_PASS=NEW_IC where EMP_NO='%1'").arg(empNo(1)));
        desk.execSql(QStringLiteral("update EMPLOYEE set E_PASS=replace(NEW_IC, '-', '') where EMP_NO='%1'")
                         .arg(empNo(2)));
        // Ten employees; employee 6 is paid only in cycle M, so it is not in the recipient list
        // for cycle E.
        const QStringList selection = numbers({1, 2, 3, 4, 6, 10, 11, 12, 13, 14});
        desk.select(selection);
        int relayChecks = 0;
        QStringList progress;
        // Each call builds a new check whose relay probe is this lambda: it counts the calls and
        // either succeeds or fails with error 67.
        const auto check = [&](bool relayWorks, const QString& sslMode = {}, const QString& login = {}) {
            PreflightCheck::Setup setup{desk.company,
                                        desk.settings,
                                        kPeriod,
                                        QStringLiteral("E"),
                                        false,
                                        false,
                                        QStringLiteral("owner-secret"),
                                        transport::SmtpSettings{}};
            // The port is left blank; the expected notes give 25 for a plain or STARTTLS relay and
            // 465 for a dedicated TLS port.
            setup.relay = transport::SmtpSettings::fromTexts(
                {QStringLiteral("relay.example"), {}, sslMode, login, {}, {}, {}});
            // Only the start and the end are expected to be reported: 0 of 10 and 10 of 10.
            setup.progress = [&progress](int done, int total) {
                progress << QStringLiteral("%1 of %2").arg(done).arg(total);
            };
            return PreflightCheck(setup,
                                  [&](const transport::SmtpSettings&) {
                                      ++relayChecks;
                                      return relayWorks ? transport::SendResult::success()
                                                        : transport::SendResult::failure(
                                                              67, QStringLiteral("Login denied"));
                                  })
                .run(*desk.recipients, selection);
        };

        const PreflightFindings findings = check(true);

        // Problems with employees alone do not block the run.
        QVERIFY(!findings.blocksRun());
        QCOMPARE(relayChecks, 1);
        QCOMPARE(progress, (QStringList{QStringLiteral("0 of 10"), QStringLiteral("10 of 10")}));
        QCOMPARE(findings.employees, 10);
        QStringList found;
        for (const PreflightFindings::Problem& problem : findings.problems)
            found << problem.what + QStringLiteral(": ") + problem.employees.join(QLatin1Char(','));
        // One line per kind of problem, in a fixed order, each employee listed once under each
        // kind.
        QCOMPARE(found,
                 QStringList(
                     {QStringLiteral("not in the recipient list: ") + empNo(6),
                      QStringLiteral("no valid e-mail address: ") + numbers({3, 10}).join(QLatin1Char(',')),
                      QStringLiteral("blank password: ") + empNo(4),
                      QStringLiteral("password holds a character a PDF password cannot carry: ") + empNo(11),
                      QStringLiteral("several payslips for the period: ") + empNo(12),
                      QStringLiteral("no stored payslip PDF: ") + empNo(13),
                      QStringLiteral("stored payslip PDF cannot be read: ") + empNo(14)}));
        // 3, 4, 6, 10, 11, 12, 13 and 14 have problems, which makes 8; the identity-card passwords
        // of 1 and 2 are only noted.
        QCOMPARE(findings.employeesWithProblems(), 8);
        QVERIFY2(findings.lines().last().contains(QStringLiteral("10 employee(s) checked, 8 with problems")),
                 qPrintable(findings.lines().join(QLatin1Char('\n'))));
        // Both the typed form and the form without dashes are recognised.
        QCOMPARE(findings.identityCardPasswords, numbers({1, 2}));
        const QString note = QStringLiteral("Note: 2 of 10 employee(s) have their identity-card number as "
                                            "password: enough against a casual reader, not against someone "
                                            "who sets out to guess it");
        QVERIFY(findings.lines().contains(note + QStringLiteral(": ") +
                                          numbers({1, 2}).join(QStringLiteral(", "))));
        // In the summary the note ends with a full stop instead of the list of employees.
        QCOMPARE(findings.summaryLines(5).last(), note + QLatin1Char('.'));
        // The note says what the relay was asked for: neither TLS nor a login is not "TLS and login".
        QCOMPARE(findings.relayNote,
                 QStringLiteral("relay.example:25 answers; plain connection (no TLS), no login"));
        QCOMPARE(check(true, QStringLiteral("Use StartTLS"), QStringLiteral("true")).relayNote,
                 QStringLiteral("relay.example:25 answers; STARTTLS accepted, login accepted"));
        QCOMPARE(check(true, QStringLiteral("Dedicated Port"), QStringLiteral("false")).relayNote,
                 QStringLiteral("relay.example:465 answers; TLS accepted, no login"));

        // A missing sender and a relay that refuses the login each block the run, and both are
        // reported.
        desk.settings.senderAddress.clear();
        const PreflightFindings blocked = check(false);
        QVERIFY(blocked.blocksRun());
        QCOMPARE(blocked.senderProblem, QStringLiteral("no sender address is set (setting EMAIL)"));
        QVERIFY2(blocked.relayProblem.contains(QStringLiteral("Error #67, Login denied")),
                 qPrintable(blocked.relayProblem));
    }

    void checkThatBlocksStopsTheRunBeforeTheMarksAreReset()
    {
        Desk desk(false, numbers({1, 2}));
        desk.execSql(QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='%1'")
                         .arg(empNo(4)));
        int asked = 0;
        // The gate would allow the run, but it must never be asked while the relay check fails.
        desk.run->options().preflightGate = [&asked](const PreflightFindings&) {
            ++asked;
            return true;
        };
        // The relay check fails, so the run stops before the gate is asked and before anything is
        // sent.
        desk.run->options().relayCheck = [](const transport::SmtpSettings&) {
            return transport::SendResult::failure(7, QStringLiteral("Could not connect to server"));
        };

        QString error;
        try {
            desk.run->sendPayslips();
        } catch (const QuorvelError& e) {
            error = e.text();
        }

        QVERIFY2(error.contains(QStringLiteral("Error #7, Could not connect to server")), qPrintable(error));
        QCOMPARE(asked, 0);
        QVERIFY(desk.handed.employees.isEmpty());
        // The mark of employee 4 is kept, so the marks were not reset.
        QCOMPARE(desk.marked(), numbers({4}));

        // Cancelled at the check: nothing sent, nothing reset.
        desk.run->options().relayCheck = [](const transport::SmtpSettings&) {
            return transport::SendResult::success();
        };
        // A gate that answers false ends the run without an exception.
        desk.run->options().preflightGate = [](const PreflightFindings&) { return false; };
        desk.select(numbers({1, 2}));
        desk.run->sendPayslips();
        QVERIFY(desk.handed.employees.isEmpty());
        QCOMPARE(desk.marked(), numbers({4}));
        // The report records that the run was cancelled at the check.
        QVERIFY(desk.run->report().cancelledAtCheck);
    }
};

QTEST_MAIN(TestSendJournal)
#include "tst_SendJournal.moc"
