/*
 * Builds the rows of the send history. It reads the journal narrowed by period and cycle and takes
 * names from one pass over the employee table. Each in-doubt entry is marked as still open or as
 * settled by a later accepted message. The rows are then filtered by the search text and returned
 * newest first.
 */
#include "dispatch/run/SendHistory.h"

#include "data/Query.h"
#include "dispatch/run/SendJournal.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace quorvel::dispatch {

namespace {

QHash<QString, QString> employeeNames(data::Connection& company)
{
    data::Query query(company);
    query.setSql({QStringLiteral("select emp_no, emp_name from employee")});
    query.open();
    QHash<QString, QString> names;
    for (; !query.eof(); query.next())
        names.insert(query.asString(QStringLiteral("EMP_NO")), query.asString(QStringLiteral("EMP_NAME")));
    return names;
}

} // namespace

QList<SendHistory::Row> SendHistory::rows(const Filter& filter) const
{
    // Only period and cycle go to the journal: the search text may match a name, which the journal
    // does not hold, so it is matched below.
    SendJournal::Filter narrowed;
    narrowed.period = filter.period;
    narrowed.cycle = filter.cycle;
    const SendJournal journal(m_company);
    const QList<SendJournalEntry> entries = journal.entries(narrowed);
    // An empty journal skips reading the employee table.
    if (entries.isEmpty())
        return {};
    const QHash<QString, QString> names = employeeNames(m_company);

    // An entry in doubt that a later accepted message settled says so; one still in doubt is what the
    // office has to look into.
    const auto doubtKey = [](const SendJournalEntry& e) {
        // The key is run, employee and kind; the kind name is used because the kind itself is not
        // a string.
        return e.runId + QLatin1Char('|') + e.employee + QLatin1Char('|') +
               SendJournalEntry::kindName(e.kind);
    };
    QSet<QString> stillInDoubt;
    for (const SendJournalEntry& e : SendJournal::stillInDoubt(entries))
        stillInDoubt.insert(doubtKey(e));

    const QString wanted = filter.employee.trimmed();
    QList<Row> rows;
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) { // the latest first
        const SendJournalEntry& e = *it;
        // An employee missing from the table gets an empty name, so the text can match only the
        // number.
        const QString name = names.value(e.employee);
        // An empty search text keeps every entry; otherwise a match in either the number or the
        // name keeps it.
        if (!wanted.isEmpty() && !e.employee.contains(wanted, Qt::CaseInsensitive) &&
            !name.contains(wanted, Qt::CaseInsensitive))
            continue;
        QString outcome = SendJournalEntry::outcomeName(e.outcome);
        // An entry the journal still holds in doubt shows "in doubt"; one settled by a later
        // accepted message shows that it was sent again.
        if (e.outcome == SendJournalEntry::Outcome::InDoubt)
            outcome = stillInDoubt.contains(doubtKey(e)) ? QStringLiteral("in doubt")
                                                         : QStringLiteral("in doubt, sent again since");
        rows << Row{e, name, outcome};
    }
    return rows;
}

} // namespace quorvel::dispatch
