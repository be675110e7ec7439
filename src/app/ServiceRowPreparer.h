#pragma once

#include <QString>
#include <functional>

namespace quorvel {

namespace data {
class Connection;
class Table;
} // namespace data

// Refreshes one user's service rows: for every employee, the row (employee, user) in the service
// table gets the age and length of service at the payroll period. The rest of the row is kept.
//
// Each employee is atomic: a row that fails is undone alone and the walk goes on, silently. Employees
// are committed in batches, each employee inside a savepoint of the batch, because a commit per
// employee costs a disk flush each and makes a large company wait minutes at every login.
class ServiceRowPreparer {
public:
    struct Outcome {
        qint64 prepared = 0;
        qint64 failed = 0;
        // Not refreshed at all: a dispatch run of the user was in progress elsewhere (its own login
        // refreshed the rows), so the login kept out of the rows the run was writing.
        bool leftToRun = false;
    };

    static constexpr int defaultBatchSize = 500;

    explicit ServiceRowPreparer(data::Connection& connection) : m_connection(connection) {}

    // Told the employees walked so far and the table's employees after each batch (each batch's worth of
    // employees with one transaction each), for a login's progress window.
    using Progress = std::function<void(qint64 walked, qint64 total)>;

    // Employees per transaction; 1 gives one transaction per employee.
    void setBatchSize(int employees) { m_batchSize = employees < 1 ? 1 : employees; }
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    int batchSize() const { return m_batchSize; }

    // The service table is ordered EMP_NO;USERID, the employee table walked in its own order from the
    // first row; cutOffDay is the leave cut-off day (0: none).
    Outcome PrepareEmpServ(data::Table& serviceTable, data::Table& employeeTable, const QString& userId,
                           const QString& period, qint64 cutOffDay);

private:
    void prepareRow(data::Table& serviceTable, const data::Table& employeeTable, const QString& userId,
                    const QString& period, qint64 cutOffDay);
    Outcome walkOneTransactionEach(data::Table& serviceTable, data::Table& employeeTable,
                                   const QString& userId, const QString& period, qint64 cutOffDay);
    Outcome walkInBatches(data::Table& serviceTable, data::Table& employeeTable, const QString& userId,
                          const QString& period, qint64 cutOffDay);

    data::Connection& m_connection;
    int m_batchSize = defaultBatchSize;
    Progress m_progress;
};

} // namespace quorvel
