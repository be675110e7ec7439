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
    SendStatus status(company, QStringLiteral("ADMIN"));
    SendJournal journal(company);
    SendJournalEntry entry;
    entry.employee = empNo(employee);
    entry.kind = SendJournalEntry::Kind::Payslip;
    entry.outcome = SendJournalEntry::Outcome::Accepted;
    entry.at = QDateTime::currentDateTime();
    group.add([&] { status.recordSent(empNo(employee), [&] { journal.append(entry); }); });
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

    void aMarkThatFailsTakesNothingElseOfItsGroup_data() { addEngines(); }
    void aMarkThatFailsTakesNothingElseOfItsGroup()
    {
        QFETCH(bool, onServer);
        const DemoSite site(onServer);
        prepare(site);
        data::Connection run;
        site.connectCompany(run);

        MarkGroup group(run, std::chrono::milliseconds(60000));
        markSent(run, group, 1);
        // The mark is written, then its entry fails: neither stays, the mark before does.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, group.add([&] {
            SendStatus status(run, QStringLiteral("ADMIN"));
            status.setRetry(1, std::chrono::milliseconds(1));
            status.recordSent(empNo(2),
                              [] { throw QuorvelError(QStringLiteral("database or disk is full")); });
        }));
        markSent(run, group, 3);
        group.commit();

        data::Connection other;
        site.connectCompany(other);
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
