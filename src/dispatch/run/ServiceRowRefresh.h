#pragma once

#include "app/ServiceRowPreparer.h"

#include <QString>

namespace quorvel {
class CompanySession;
}

namespace quorvel::dispatch {

// A login's refresh of the user's service rows, kept out of the way of a dispatch run of the same user.
//
// A run resets and marks those very rows. A refresh writing them from another process meanwhile would wait
// on the run's row locks and take locks of its own in another order: PostgreSQL ends one side with
// "deadlock detected", SQLCipher's file stays locked past the busy time-out. So a login leaves the rows
// alone while a run of its user is in progress (the run's own login refreshed them as it started), and
// holds the run lock while it writes them, so that no run starts halfway through a refresh.
class ServiceRowRefresh {
public:
    // Refreshes the rows unless another process (or another run of this program) holds the user's run
    // lock; then nothing is written and the outcome says leftToRun. A run's own login takes the lock
    // itself (DispatchRunLock) and refreshes the rows under it (CompanySession::prepareServiceRows).
    static ServiceRowPreparer::Outcome unlessRunning(CompanySession& company, const QString& userId,
                                                     const QString& period,
                                                     const ServiceRowPreparer::Progress& progress = {});
};

} // namespace quorvel::dispatch
