/*
 * Walks the employee table and, for each employee, edits or appends the service row keyed by
 * employee number and user ID, writing age and service length from ServiceFigures. PrepareEmpServ
 * picks either one transaction per employee or batches with a savepoint per employee. In both
 * walks a failing employee cancels the table's pending row, counts as failed and the walk goes on.
 */
#include "app/ServiceRowPreparer.h"

#include "app/ServiceFigures.h"
#include "data/Connection.h"
#include "data/Savepoint.h"
#include "data/Table.h"

#include <optional>

namespace quorvel {

namespace {
const QString savepointName = QStringLiteral("QV_EMPSERV_ROW");
}

void ServiceRowPreparer::prepareRow(data::Table& serviceTable, const data::Table& employeeTable,
                                    const QString& userId, const QString& period, qint64 cutOffDay)
{
    const QString empNo = employeeTable.asString(QStringLiteral("emp_no"));
    // A found key leaves the service table on the existing row for edit; otherwise append starts a
    // new row, and the key fields below fill it.
    if (serviceTable.findKey({empNo, userId}))
        serviceTable.edit();
    else
        serviceTable.append();
    serviceTable.setValue(QStringLiteral("userid"), userId);
    serviceTable.setValue(QStringLiteral("emp_no"), empNo);
    const qint64 age = ServiceFigures::CalcAge(period, employeeTable.asDate(QStringLiteral("DOB")));
    // The scaled integer age is stored divided by the scale, so 343333 becomes 34.3333.
    serviceTable.setValue(QStringLiteral("age"), double(age) / double(ServiceFigures::scale));
    const qint64 months =
        ServiceFigures::serviceMonths(period, employeeTable.asDate(QStringLiteral("Hired_date")), cutOffDay);
    serviceTable.setValue(QStringLiteral("len_of_svs_mth"), double(months));
    serviceTable.setValue(QStringLiteral("len_of_svs_yrs"), ServiceFigures::serviceYears(months));
    serviceTable.post();
}

ServiceRowPreparer::Outcome
ServiceRowPreparer::walkOneTransactionEach(data::Table& serviceTable, data::Table& employeeTable,
                                           const QString& userId, const QString& period, qint64 cutOffDay)
{
    Outcome outcome;
    qint64 walked = 0;
    for (employeeTable.first(); !employeeTable.eof(); employeeTable.next()) {
        try {
            data::Transaction transaction(m_connection);
            prepareRow(serviceTable, employeeTable, userId, period, cutOffDay);
            transaction.commit();
            ++outcome.prepared;
        } catch (const std::exception&) {
            // Drops any edit or append that prepareRow left open, so no pending row is carried
            // into the next employee.
            serviceTable.cancel();
            ++outcome.failed;
        }
        // Progress here is reported every defaultBatchSize employees, whatever m_batchSize holds,
        // and not after a final partial group.
        if (m_progress && ++walked % defaultBatchSize == 0)
            m_progress(walked, employeeTable.orderedRowCount());
    }
    return outcome;
}

ServiceRowPreparer::Outcome ServiceRowPreparer::walkInBatches(data::Table& serviceTable,
                                                              data::Table& employeeTable,
                                                              const QString& userId, const QString& period,
                                                              qint64 cutOffDay)
{
    Outcome outcome;
    std::optional<data::Transaction> batch;
    qint64 inBatch = 0;   // prepared in the open batch
    qint64 walked = 0;    // employees met by the open batch, failed ones included
    qint64 walkedAll = 0; // employees met so far
    const auto commitBatch = [&] {
        if (!batch)
            return;
        try {
            batch->commit();
            // Only employees that reached release count here; employees already counted as failed
            // in this batch stay in failed.
            outcome.prepared += inBatch;
        } catch (const std::exception&) {
            // The batch is gone as a whole; its employees count as not prepared.
            outcome.failed += inBatch;
        }
        batch.reset();
        inBatch = 0;
        walkedAll += walked;
        walked = 0;
        if (m_progress)
            m_progress(walkedAll, employeeTable.orderedRowCount());
    };
    for (employeeTable.first(); !employeeTable.eof(); employeeTable.next()) {
        if (!batch)
            batch.emplace(m_connection);
        try {
            // release is reached only when prepareRow returns, so an employee that throws leaves
            // its savepoint unreleased while the batch stays open.
            data::Savepoint row(m_connection, savepointName);
            prepareRow(serviceTable, employeeTable, userId, period, cutOffDay);
            row.release();
            ++inBatch;
        } catch (const std::exception&) {
            serviceTable.cancel();
            ++outcome.failed;
        }
        // A batch closes on employees met, failed ones included. With batch size 500 and 1,203
        // employees, commits follow employees 500 and 1,000, and the call after the loop commits
        // the last 203.
        if (++walked >= m_batchSize)
            commitBatch();
    }
    // Returns at once when no batch is open, which is the case for an empty table.
    commitBatch();
    return outcome;
}

ServiceRowPreparer::Outcome ServiceRowPreparer::PrepareEmpServ(data::Table& serviceTable,
                                                               data::Table& employeeTable,
                                                               const QString& userId, const QString& period,
                                                               qint64 cutOffDay)
{
    // setBatchSize never stores less than 1, so this branch is taken only for a size of exactly 1.
    if (m_batchSize <= 1)
        return walkOneTransactionEach(serviceTable, employeeTable, userId, period, cutOffDay);
    return walkInBatches(serviceTable, employeeTable, userId, period, cutOffDay);
}

} // namespace quorvel
