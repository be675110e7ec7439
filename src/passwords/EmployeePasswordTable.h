#pragma once

#include "data/Table.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace quorvel::data {
class Connection;
}

namespace quorvel::passwords {

// The employee table as the password commands write it: ordered by EMP_NO, with the table password
// given on a folder connection. A failure half-way through a long selection keeps everything written
// before it.
class EmployeePasswordTable {
public:
    // E_PASS is 16 characters wide in the payroll installation; a longer text would be cut by the
    // payroll client, leaving the employee with a password nobody knows.
    static constexpr qsizetype passwordWidth = 16;

    // Opens "employee.ADT" on a connected company connection.
    EmployeePasswordTable(data::Connection& connection, const QString& tablePassword);
    EmployeePasswordTable(const EmployeePasswordTable&) = delete;
    EmployeePasswordTable& operator=(const EmployeePasswordTable&) = delete;

    // Every employee of the company, in EMP_NO order, whatever list is on screen.
    QStringList employeeNumbers();

    // Finds the employee, puts the record into edit mode and lets change set its fields; change
    // returns false to leave this employee unwritten. The write is one transaction. Any failure is
    // raised as a QuorvelError naming the employee and carrying the database's message; nothing of
    // this employee is kept then.
    using Change = std::function<bool(data::Table& employee)>;
    void update(const QString& empNo, const Change& change);
    // As update for each of them, in one transaction: a commit (and its syncs to disk) per employee would
    // cost most of the time of a reset of thousands. Should the batch fail, it is rolled back and written
    // again one employee at a time, so that the employees before the failing one keep their change and
    // the error names that one; change may thus be called twice for an employee.
    void updateBatch(const QStringList& empNos, const Change& change);

    // "A-0001 (ALICE TAN)": how messages name an employee of the current record.
    static QString nameOf(const data::Table& employee);

private:
    data::Connection& m_connection;
    data::Table m_table;
};

} // namespace quorvel::passwords
