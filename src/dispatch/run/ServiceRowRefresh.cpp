/*
 * Runs a login's service-row refresh only when the user's run lock can be taken. The lock object
 * stays alive until the refresh returns.
 */
#include "dispatch/run/ServiceRowRefresh.h"

#include "app/CompanySession.h"
#include "dispatch/run/DispatchRunLock.h"

namespace quorvel::dispatch {

ServiceRowPreparer::Outcome ServiceRowRefresh::unlessRunning(CompanySession& company, const QString& userId,
                                                             const QString& period,
                                                             const ServiceRowPreparer::Progress& progress)
{
    const std::unique_ptr<DispatchRunLock> lock =
        DispatchRunLock::tryTake(company.connection(), company.companyCode(), userId);
    // The lock is held elsewhere: the outcome has only leftToRun set, and no rows are written.
    if (!lock) {
        ServiceRowPreparer::Outcome outcome;
        outcome.leftToRun = true;
        return outcome;
    }
    return company.prepareServiceRows(userId, period, progress);
}

} // namespace quorvel::dispatch
