#pragma once

#include <QString>
#include <memory>

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

// One dispatch run at a time per company and user, across processes and workstations. A second run would
// reset the first one's send marks and mail the same employees again.
//
// A company in a folder is locked with an advisory lock (flock) on a file beside its payroll.db; a
// company behind a dictionary with a PostgreSQL advisory lock held by the run's own session. Both are
// released by the operating system or the server when the process ends, so a crashed run never leaves a
// stale lock behind. The holder leaves a description (user, host, process, start time) that a refused
// run names.
class DispatchRunLock {
public:
    // Takes the lock or throws QuorvelError naming who holds it.
    DispatchRunLock(data::Connection& company, const QString& companyCode, const QString& userId);
    // Takes the lock if nobody holds it; null while another run (another process, or another run of this
    // program) holds it. Other failures (a lock file that cannot be opened) still throw.
    static std::unique_ptr<DispatchRunLock> tryTake(data::Connection& company, const QString& companyCode,
                                                    const QString& userId);
    ~DispatchRunLock();
    DispatchRunLock(const DispatchRunLock&) = delete;
    DispatchRunLock& operator=(const DispatchRunLock&) = delete;

    // "user ADMIN, process 4711 on ws-02, since 2026-12-13 18:40:05": who holds a run, for messages.
    static QString holderDescription(const QString& userId);

    class Holder; // the way a lock is held: a file or a server session

private:
    std::unique_ptr<Holder> m_holder;
};

} // namespace quorvel::dispatch
