#include "dispatch/run/MarkGroup.h"

#include "data/Connection.h"
#include "data/DbError.h"
#include "data/Savepoint.h"

#include <QThread>

namespace quorvel::dispatch {

namespace {

// The engine's own words, without the statement they came from.
QString errorText(const std::exception& error)
{
    if (const auto* dbError = dynamic_cast<const data::DbError*>(&error))
        return dbError->message();
    if (const auto* quorvelError = dynamic_cast<const QuorvelError*>(&error))
        return quorvelError->text();
    return QString::fromUtf8(error.what());
}

} // namespace

MarkGroup::MarkGroup(data::Connection& company, std::chrono::milliseconds window)
    : m_company(company), m_window(window)
{
}

MarkGroup::~MarkGroup()
{
    try {
        m_attempts = 1;
        commit();
    } catch (...) {
        // The run's own error is what is reported.
    }
}

void MarkGroup::setRetry(int attempts, std::chrono::milliseconds firstPause, Pause pause)
{
    m_attempts = std::max(1, attempts);
    m_firstPause = firstPause;
    m_pause = std::move(pause);
}

void MarkGroup::add(std::function<void()> write, QString label)
{
    if (m_writes.empty())
        m_age.start();
    m_writes.push_back({std::move(write), std::move(label)});
}

void MarkGroup::commitIfDue()
{
    if (isOpen() && m_age.elapsed() >= m_window.count())
        commit();
}

void MarkGroup::commit()
{
    if (!isOpen())
        return;
    const std::vector<Write> writes = std::exchange(m_writes, {});
    m_insideCallersTransaction = m_company.inTransaction();
    std::chrono::milliseconds pause = m_firstPause;
    QString lastError;
    for (int attempt = 1; attempt <= m_attempts; ++attempt) {
        if (attempt > 1) {
            if (m_pause)
                m_pause(pause);
            else
                QThread::msleep(static_cast<unsigned long>(pause.count()));
            pause *= 2;
        }
        try {
            writeAndCommit(writes);
            return;
        } catch (const std::exception& error) {
            lastError = errorText(error);
            rollbackWhatIsLeft();
        }
    }
    // Each on its own: one write that cannot be written keeps none of the others out.
    QStringList failed;
    bool anyFailed = false;
    for (const Write& write : writes) {
        try {
            writeAndCommit({write});
        } catch (const std::exception& error) {
            lastError = errorText(error);
            rollbackWhatIsLeft();
            anyFailed = true;
            if (!write.label.isEmpty())
                failed << write.label;
        }
    }
    if (anyFailed)
        throw CommitFailed(lastError, failed);
}

void MarkGroup::writeAndCommit(const std::vector<Write>& writes)
{
    // Inside a caller's transaction the caller decides when it ends.
    if (m_insideCallersTransaction) {
        data::Savepoint savepoint(m_company, QStringLiteral("QUORVEL_MARKS"));
        for (const Write& write : writes)
            write.write();
        savepoint.release();
        return;
    }
    m_company.beginTransaction();
    for (const Write& write : writes)
        write.write();
    m_company.commit();
}

void MarkGroup::rollbackWhatIsLeft()
{
    // A failed statement or commit may have ended the transaction already (SQLite does so for a full disk,
    // PostgreSQL for a failed commit); whatever is left of it goes, and the next try starts from nothing.
    if (m_insideCallersTransaction || !m_company.inTransaction())
        return;
    try {
        m_company.rollback();
    } catch (...) {
        // The write's error is what matters.
    }
}

std::chrono::milliseconds MarkGroup::waitLeft() const
{
    if (!isOpen())
        return std::chrono::hours(1);
    return std::max(std::chrono::milliseconds(0), m_window - std::chrono::milliseconds(m_age.elapsed()));
}

} // namespace quorvel::dispatch
