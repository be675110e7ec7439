/*
 * Keeps the send journal table in the company database. prepare() creates the table and its index
 * once per object, append() writes one row in kColumns order, and settle() and withdraw() update
 * or delete this run's row that is still in doubt. The readers return nothing while the table does
 * not exist, so reading never creates it. SQL text is built with the engine's quoting and numbered
 * placeholders. stillInDoubt() replays entries in the order they were written to work out which
 * doubts remain open.
 */
#include "dispatch/run/SendJournal.h"

#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/DatabaseEngine.h"
#include "data/DbError.h"

namespace quorvel::dispatch {

namespace {

// The columns in table order; SIZE is the attachment's size in bytes.
const QStringList kColumns{
    QStringLiteral("RUN_ID"),  QStringLiteral("COMPANY"), QStringLiteral("USERID"),
    QStringLiteral("PERIOD"),  QStringLiteral("CYCLE"),   QStringLiteral("KIND"),
    QStringLiteral("EMP_NO"),  QStringLiteral("ADDRESS"), QStringLiteral("SENT_AT"),
    QStringLiteral("OUTCOME"), QStringLiteral("REPLY"),   QStringLiteral("QUEUE_ID"),
    QStringLiteral("SHA256"),  QStringLiteral("SIZE"),    QStringLiteral("MESSAGE_ID")};

QString table(const data::DatabaseEngine& engine)
{
    // Quoted through the engine, so the name is written the same way everywhere the table is used.
    return engine.quoteIdentifier(QLatin1String(SendJournal::tableName));
}

QString where(const data::Connection& company)
{
    // Used only in the error text: it says whether the path names a database or the company's
    // folder.
    return company.isDictionary() ? QStringLiteral("the database named by %1").arg(company.path())
                                  : QStringLiteral("the company database in %1").arg(company.path());
}

// Times are stored as ISO text with milliseconds and the offset, which both engines keep as written.
QString timeText(const QDateTime& at)
{
    // Converting to a fixed offset equal to its own keeps the same moment while making the text
    // carry that numeric offset.
    return at.toOffsetFromUtc(at.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

} // namespace

SendJournal::SendJournal(data::Connection& company) : m_company(company) {}

QString SendJournal::cannotCreateText(const QString& where, const QString& why)
{
    // The reason is trimmed so that trailing white space from the engine does not break the
    // sentence.
    return QStringLiteral("The send journal (table %1) cannot be created in %2: %3. Nothing was sent; make "
                          "the database writable for this user and start the run again.")
        .arg(QLatin1String(tableName), where, why.trimmed());
}

bool SendJournal::exists() const
{
    return m_company.engine().tableExists(QLatin1String(tableName));
}

void SendJournal::prepare()
{
    // Once the table is known to be there, later calls on this object skip the check; m_ready is
    // never reset.
    if (m_ready)
        return;
    data::DatabaseEngine& engine = m_company.engine();
    try {
        // Created only when absent: an existing table is used as it is.
        if (!exists()) {
            QStringList columns;
            // Only Postgres gets a row-id column declared here; entries() orders by
            // engine.rowIdColumn() on every engine.
            if (engine.kind() == data::EngineKind::Postgres)
                columns << engine.rowIdColumn() +
                               QStringLiteral(" BIGINT GENERATED ALWAYS AS IDENTITY UNIQUE");
            // SIZE is the only numeric column; every other column is text.
            for (const QString& column : kColumns)
                columns << engine.quoteIdentifier(column) + (column == QLatin1String("SIZE")
                                                                 ? QStringLiteral(" BIGINT")
                                                                 : QStringLiteral(" TEXT"));
            // Table and index go through one transaction that is committed only after both
            // statements succeed.
            data::Transaction transaction(m_company);
            engine.execute(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2)")
                               .arg(table(engine), columns.join(QStringLiteral(", "))));
            // --unsent and the journal's readers look entries up by period, cycle and employee.
            engine.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 (%3, %4, %5, %6)")
                               .arg(engine.quoteIdentifier(QStringLiteral("IX_QUORVEL_JOURNAL_1")),
                                    table(engine), engine.quoteIdentifier(QStringLiteral("PERIOD")),
                                    engine.quoteIdentifier(QStringLiteral("CYCLE")),
                                    engine.quoteIdentifier(QStringLiteral("EMP_NO")),
                                    engine.quoteIdentifier(QStringLiteral("KIND"))));
            transaction.commit();
        }
    } catch (const data::DbError& error) {
        // Any database error, such as a read-only file, becomes a QuorvelError naming the database
        // and the reason; m_ready stays false, so the next call tries again.
        throw QuorvelError(cannotCreateText(where(m_company), error.message()));
    }
    m_ready = true;
}

void SendJournal::append(const SendJournalEntry& entry)
{
    // Preparing first means the first append creates the table.
    prepare();
    // Values follow kColumns position by position: kind and outcome are stored by name, and the
    // time as ISO text.
    const QList<QVariant> values{entry.runId,
                                 entry.companyCode,
                                 entry.userId,
                                 entry.period,
                                 entry.cycle,
                                 SendJournalEntry::kindName(entry.kind),
                                 entry.employee,
                                 entry.address,
                                 timeText(entry.at),
                                 SendJournalEntry::outcomeName(entry.outcome),
                                 entry.reply,
                                 entry.queueId,
                                 entry.attachmentSha256,
                                 entry.attachmentSize,
                                 entry.messageId};
    m_company.engine().insert(QLatin1String(tableName), kColumns, values);
}

QString SendJournal::inDoubtRowCondition(const SendJournalEntry& entry, QList<QVariant>& values) const
{
    data::DatabaseEngine& engine = m_company.engine();
    QStringList conditions;
    // Each call appends its value and uses the new list size as the placeholder number, so
    // placeholder n always binds values[n-1].
    const auto equal = [&](const char* column, const QVariant& value) {
        values << value;
        conditions << engine.quoteIdentifier(QLatin1String(column)) + QStringLiteral(" = ") +
                          engine.placeholder(int(values.size()));
    };
    // Period, cycle, employee and kind first: the journal's index finds the row by them.
    equal("PERIOD", entry.period);
    equal("CYCLE", entry.cycle);
    equal("EMP_NO", entry.employee);
    equal("KIND", SendJournalEntry::kindName(entry.kind));
    // Run id and the in-doubt outcome narrow the match to this run's row that has not been settled
    // yet.
    equal("RUN_ID", entry.runId);
    equal("OUTCOME", SendJournalEntry::outcomeName(SendJournalEntry::Outcome::InDoubt));
    return conditions.join(QStringLiteral(" AND "));
}

void SendJournal::settle(const SendJournalEntry& entry)
{
    prepare();
    data::DatabaseEngine& engine = m_company.engine();
    // Only the outcome and message details change; run, company, user, period, cycle, kind and
    // employee stay as first written.
    const QStringList settled{QStringLiteral("ADDRESS"),  QStringLiteral("SENT_AT"),
                              QStringLiteral("OUTCOME"),  QStringLiteral("REPLY"),
                              QStringLiteral("QUEUE_ID"), QStringLiteral("SHA256"),
                              QStringLiteral("SIZE"),     QStringLiteral("MESSAGE_ID")};
    QList<QVariant> values{
        entry.address,        timeText(entry.at), SendJournalEntry::outcomeName(entry.outcome),
        entry.reply,          entry.queueId,      entry.attachmentSha256,
        entry.attachmentSize, entry.messageId};
    // The SET values take placeholders 1 to 8. inDoubtRowCondition appends its six values after
    // them, so its placeholders run from 9 to 14.
    QStringList assignments;
    for (qsizetype i = 0; i < settled.size(); ++i)
        assignments << engine.quoteIdentifier(settled.at(i)) + QStringLiteral(" = ") +
                           engine.placeholder(int(i + 1));
    const QString condition = inDoubtRowCondition(entry, values);
    const qint64 changed =
        engine.execute(QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                           .arg(table(engine), assignments.join(QStringLiteral(", ")), condition),
                       values);
    // No in-doubt row of this run exists, because it was never written or was withdrawn, so the
    // answer is recorded as a new row.
    if (changed == 0)
        append(entry);
}

void SendJournal::withdraw(const SendJournalEntry& entry)
{
    // Without the table there is nothing to delete; returning early also avoids creating it.
    if (!m_ready && !exists())
        return;
    data::DatabaseEngine& engine = m_company.engine();
    QList<QVariant> values;
    const QString condition = inDoubtRowCondition(entry, values);
    engine.execute(QStringLiteral("DELETE FROM %1 WHERE %2").arg(table(engine), condition), values);
}

QList<SendJournalEntry> SendJournal::inDoubt(const Filter& filter) const
{
    return stillInDoubt(entries(filter));
}

QList<SendJournalEntry> SendJournal::stillInDoubt(const QList<SendJournalEntry>& entries)
{
    // Walked in the order written: an accepted message settles the doubts of the same kind, period, cycle
    // and employee written before it.
    QList<SendJournalEntry> doubts;
    // Run id is not compared: an accepted message in any later run settles the doubt.
    const auto sameMessage = [](const SendJournalEntry& a, const SendJournalEntry& b) {
        return a.kind == b.kind && a.period == b.period && a.cycle == b.cycle && a.employee == b.employee;
    };
    for (const SendJournalEntry& entry : entries) {
        // Other outcomes leave the doubts alone: A in doubt, then A refused, keeps A open; a later
        // A accepted removes it.
        if (entry.outcome == SendJournalEntry::Outcome::InDoubt)
            doubts << entry;
        else if (entry.outcome == SendJournalEntry::Outcome::Accepted)
            doubts.removeIf([&](const SendJournalEntry& doubt) { return sameMessage(doubt, entry); });
    }
    return doubts;
}

QStringList SendJournal::inDoubtEmployees(const QString& period, const QString& cycle,
                                          SendJournalEntry::Kind kind) const
{
    QStringList employees;
    QSet<QString> seen;
    // Only period and cycle narrow the read; kind is checked here, and the set lists an employee
    // with several doubts once, at their first.
    for (const SendJournalEntry& entry : inDoubt({period, cycle, {}})) {
        if (entry.kind == kind && !seen.contains(entry.employee)) {
            seen.insert(entry.employee);
            employees << entry.employee;
        }
    }
    return employees;
}

QList<SendJournalEntry> SendJournal::entries(const Filter& filter) const
{
    QList<SendJournalEntry> found;
    // No table yet means the company never sent, so the result is empty and nothing is created.
    if (!m_ready && !exists())
        return found;
    data::DatabaseEngine& engine = m_company.engine();
    QStringList conditions;
    QList<QVariant> values;
    const auto narrow = [&](const char* column, const QString& value) {
        // An empty field adds no condition, so an all-empty filter reads the whole table.
        if (value.isEmpty())
            return;
        values << value;
        conditions << engine.quoteIdentifier(QLatin1String(column)) + QStringLiteral(" = ") +
                          engine.placeholder(int(values.size()));
    };
    narrow("PERIOD", filter.period);
    narrow("CYCLE", filter.cycle);
    narrow("EMP_NO", filter.employee);

    QStringList names;
    for (const QString& column : kColumns)
        names << engine.quoteIdentifier(column);
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), table(engine));
    if (!conditions.isEmpty())
        sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    // Ordering by row id gives the order written, which stillInDoubt() relies on.
    sql += QStringLiteral(" ORDER BY ") + engine.rowIdColumn();

    const auto cursor = engine.select(sql, values);
    while (cursor->next()) {
        const auto text = [&cursor](int column) { return cursor->value(column).toString(); };
        SendJournalEntry entry;
        entry.runId = text(0);
        entry.companyCode = text(1);
        entry.userId = text(2);
        entry.period = text(3);
        entry.cycle = text(4);
        // A word this version does not know (a later one's) reads as a test: it never counts as sent.
        entry.kind = SendJournalEntry::kindFromName(text(5)).value_or(SendJournalEntry::Kind::Test);
        entry.employee = text(6);
        entry.address = text(7);
        // Reads back the ISO text that timeText() wrote.
        entry.at = QDateTime::fromString(text(8), Qt::ISODateWithMs);
        // An unknown outcome reads as Refused, so it neither opens a doubt nor settles one in
        // stillInDoubt().
        entry.outcome =
            SendJournalEntry::outcomeFromName(text(9)).value_or(SendJournalEntry::Outcome::Refused);
        entry.reply = text(10);
        entry.queueId = text(11);
        entry.attachmentSha256 = text(12);
        // SIZE is read as a number, unlike the text columns.
        entry.attachmentSize = cursor->value(13).toLongLong();
        entry.messageId = text(14);
        found << entry;
    }
    return found;
}

QSet<QString> SendJournal::acceptedEmployees(const QString& period, const QString& cycle,
                                             SendJournalEntry::Kind kind) const
{
    QSet<QString> employees;
    if (!m_ready && !exists())
        return employees;
    data::DatabaseEngine& engine = m_company.engine();
    const auto column = [&engine](const char* name) { return engine.quoteIdentifier(QLatin1String(name)); };
    // The four placeholders bind period, cycle, kind name and the accepted outcome name; DISTINCT
    // returns each employee once.
    const QString sql =
        QStringLiteral("SELECT DISTINCT %1 FROM %2 WHERE %3 = %4 AND %5 = %6 AND %7 = %8 AND %9 = %10")
            .arg(column("EMP_NO"), table(engine), column("PERIOD"), engine.placeholder(1), column("CYCLE"),
                 engine.placeholder(2), column("KIND"), engine.placeholder(3), column("OUTCOME"))
            .arg(engine.placeholder(4));
    const auto cursor =
        engine.select(sql, {period, cycle, SendJournalEntry::kindName(kind),
                            SendJournalEntry::outcomeName(SendJournalEntry::Outcome::Accepted)});
    // Rows go into a set, so their order does not matter.
    while (cursor->next())
        employees.insert(cursor->value(0).toString());
    return employees;
}

} // namespace quorvel::dispatch
