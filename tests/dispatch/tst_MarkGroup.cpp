// QUORVEL_NEEDS_POSTGRES
#include "app/DemoPayroll.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/DatabaseEngine.h"
#include "data/Query.h"
#include "data/ResultCursor.h"
#include "dispatch/run/MarkGroup.h"
#include "dispatch/run/SendJournal.h"
#include "dispatch/run/SendStatus.h"
#include "support/CompanyRows.h"
#include "support/DemoSite.h"

#include <QTest>
#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;

namespace {

QString empNo(int i)
{
    return DemoPayroll::employee(QStringLiteral("A"), i).empNo;
}

// One mark and its journal entry, as a run writes them for an accepted message.
void markSent(data::Connection& company, MarkGroup& group, int employee)
{
    auto status = std::make_shared<SendStatus>(company, QStringLiteral("ADMIN"));
    auto journal = std::make_shared<SendJournal>(company);
    SendJournalEntry entry;
    entry.employee = empNo(employee);
    entry.kind = SendJournalEntry::Kind::Payslip;
    entry.outcome = SendJournalEntry::Outcome::Accepted;
    entry.at = QDateTime::currentDateTime();
    group.add(
        [status, journal, entry] {
            status->markSent(entry.employee);
            journal->append(entry);
        },
        entry.employee);
}

// Makes every write of A-0002's journal entry fail as a full disk would: on SQLite the statement ends the
// whole transaction; on PostgreSQL the commit itself fails.
void failJournalOf(data::Connection& company, bool onServer)
{
    data::DatabaseEngine& engine = company.engine();
    if (!onServer) {
        engine.execute(QStringLiteral("create trigger FAILJOURNAL before insert on QUORVEL_JOURNAL when "
                                      "new.EMP_NO='%1' begin select raise(rollback, 'database or disk is "
                                      "full'); end")
                           .arg(empNo(2)));
        return;
    }
    engine.execute(QStringLiteral("create or replace function quorvel_test_full() returns trigger language "
                                  "plpgsql as $f$ begin if new.emp_no = '%1' then raise exception 'could not "
                                  "extend file: No space left on device'; end if; return null; end $f$")
                       .arg(empNo(2)));
    engine.execute(QStringLiteral("create constraint trigger failjournal after insert on quorvel_journal "
                                  "deferrable initially deferred for each row execute function "
                                  "quorvel_test_full()"));
}

void repairJournal(data::Connection& company, bool onServer)
{
    company.engine().execute(onServer ? QStringLiteral("drop trigger failjournal on quorvel_journal")
                                      : QStringLiteral("drop trigger FAILJOURNAL"));
}

QStringList marked(data::Connection& company)
{
    return test::sentMarks(company);
}

QStringList journaled(data::Connection& company)
{
    return test::firstColumn(company, QStringLiteral("select EMP_NO from QUORVEL_JOURNAL order by EMP_NO"));
}

QStringList numbers(std::initializer_list<int> ids)
{
    QStringList list;
    for (int i : ids)
        list << empNo(i);
    return list;
}

void addEngines()
{
    QTest::addColumn<bool>("onServer");
    QTest::newRow("SQLCipher") << false;
    QTest::newRow("PostgreSQL") << true;
}

// Brings a company to a known start: the journal there, no marks.
void prepare(const DemoSite& site)
{
    data::Connection company;
    site.connectCompany(company);
    SendJournal(company).prepare();
    data::Query reset(company);
    reset.setSql({QStringLiteral("update EMPSERV set EMPSTATUS=NULL")});
    reset.execSql();
}

} // namespace

class TestMarkGroup : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void marksAreSeenByOthersOnlyOnceTheGroupIsCommitted_data() { addEngines(); }
    void marksAreSeenByOthersOnlyOnceTheGroupIsCommitted()
    {
        QFETCH(bool, onServer);
        const DemoSite site(onServer);
        prepare(site);
        data::Connection run;
        site.connectCompany(run);
        data::Connection other;
        site.connectCompany(other);

        MarkGroup group(run, std::chrono::milliseconds(60000));
        markSent(run, group, 1);
        markSent(run, group, 2);
        QCOMPARE(group.pending(), 2);
        group.commitIfDue(); // not due for a minute
        QCOMPARE(marked(other), QStringList());

        group.commit();
        QVERIFY(!group.isOpen());
        QCOMPARE(marked(other), numbers({1, 2}));
        QCOMPARE(journaled(other), numbers({1, 2}));
    }

    void aGroupIsCommittedOnceItIsDue()
    {
        const DemoSite site;
        prepare(site);
        data::Connection run;
        site.connectCompany(run);
        data::Connection other;
        site.connectCompany(other);

        MarkGroup group(run, std::chrono::milliseconds(0));
        QVERIFY(group.waitLeft() > std::chrono::minutes(1)); // nothing open: nothing to wait for
        markSent(run, group, 1);
        QCOMPARE(group.waitLeft(), std::chrono::milliseconds(0));
        group.commitIfDue();
        QCOMPARE(marked(other), numbers({1}));
    }

    // A group whose commit fails is tried again from the start; a failure that lasts ends with the
    // database's own error, naming the writes that could not be written, and keeps every other write.
    void aFailedCommitIsTriedAgainThenNamesTheDatabasesError_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<bool>("lasting");
        QTest::newRow("SQLCipher, for a moment") << false << false;
        QTest::newRow("SQLCipher, lasting") << false << true;
        QTest::newRow("PostgreSQL, for a moment") << true << false;
        QTest::newRow("PostgreSQL, lasting") << true << true;
    }
    void aFailedCommitIsTriedAgainThenNamesTheDatabasesError()
    {
        QFETCH(bool, onServer);
        QFETCH(bool, lasting);
        const DemoSite site(onServer);
        prepare(site);
        data::Connection run;
        site.connectCompany(run);
        failJournalOf(run, onServer);

        MarkGroup group(run, std::chrono::milliseconds(60000));
        int pauses = 0;
        group.setRetry(3, std::chrono::milliseconds(1), [&](std::chrono::milliseconds) {
            // The disk has room again after the first try.
            if (++pauses == 1 && !lasting)
                repairJournal(run, onServer);
        });
        markSent(run, group, 1);
        markSent(run, group, 2);
        markSent(run, group, 3);

        QString error;
        QStringList failed;
        try {
            group.commit();
        } catch (const MarkGroup::CommitFailed& e) {
            error = e.text();
            failed = e.labels();
        }

        data::Connection other;
        site.connectCompany(other);
        if (!lasting) {
            QCOMPARE(pauses, 1);
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(marked(other), numbers({1, 2, 3}));
            QCOMPARE(journaled(other), numbers({1, 2, 3}));
            return;
        }
        QCOMPARE(pauses, 2);
        QVERIFY2(error.contains(onServer ? QStringLiteral("No space left on device")
                                         : QStringLiteral("database or disk is full")),
                 qPrintable(error));
        QCOMPARE(failed, numbers({2}));
        QVERIFY(!group.isOpen());
        // Mark and entry go together: neither for A-0002, both for the others.
        QCOMPARE(marked(other), numbers({1, 3}));
        QCOMPARE(journaled(other), numbers({1, 3}));
    }

    // A run killed mid-way (no destructor, no commit) loses the open group and nothing else: every mark
    // committed before is there with its entry, and the database is whole.
    void aKilledRunLosesOnlyItsOpenGroup_data() { addEngines(); }
    void aKilledRunLosesOnlyItsOpenGroup()
    {
        QFETCH(bool, onServer);
        const DemoSite site(onServer);
        prepare(site);

        const pid_t child = fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // A connection of the child's own: nothing of the parent's is used after the fork.
            data::Connection company;
            site.connectCompany(company);
            MarkGroup group(company, std::chrono::milliseconds(60000));
            markSent(company, group, 1);
            markSent(company, group, 2);
            group.commit();
            markSent(company, group, 3);
            markSent(company, group, 4);
            raise(SIGKILL);
            _exit(0); // not reached
        }
        int status = 0;
        QCOMPARE(waitpid(child, &status, 0), child);
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);

        data::Connection company;
        site.connectCompany(company);
        if (!onServer)
            QCOMPARE(test::firstColumn(company, QStringLiteral("pragma integrity_check")),
                     QStringList{QStringLiteral("ok")});
        QCOMPARE(marked(company), numbers({1, 2}));
        QCOMPARE(journaled(company), numbers({1, 2}));
    }
};

QTEST_MAIN(TestMarkGroup)
#include "tst_MarkGroup.moc"
