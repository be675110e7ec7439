/*
 * Opens the employee table indexed on EMP_NO and writes employee records under transactions.
 * employeeNumbers walks the whole table to collect the keys, update finds one employee by key and
 * lets the caller's change set fields before posting and committing, and updateBatch does the same
 * for many employees in one transaction. When a batch raises a QuorvelError, updateBatch falls
 * back to update, one employee at a time. All methods share the one open table cursor, and each
 * write positions it with findKey first.
 */
#include "passwords/EmployeePasswordTable.h"

#include "common/QuorvelError.h"
#include "data/Connection.h"

namespace quorvel::passwords {

EmployeePasswordTable::EmployeePasswordTable(data::Connection& connection, const QString& tablePassword)
    : m_connection(connection), m_table(connection, QStringLiteral("employee.ADT"))
{
    // The index is set before the table is opened, so findKey and the walk both use EMP_NO order.
    m_table.setIndexFieldNames(QStringLiteral("EMP_NO"));
    m_table.open();
    // A dictionary guards its own tables; only a folder installation takes the table password.
    if (!m_connection.isDictionary())
        m_table.enableEncryption(tablePassword);
}

QStringList EmployeePasswordTable::employeeNumbers()
{
    QStringList numbers;
    for (m_table.first(); !m_table.eof(); m_table.next())
        numbers << m_table.asString(QStringLiteral("EMP_NO"));
    return numbers;
}

void EmployeePasswordTable::update(const QString& empNo, const Change& change)
{
    try {
        data::Transaction transaction(m_connection);
        if (!m_table.findKey({empNo}))
            throw QuorvelError(QStringLiteral("there is no such employee in the employee table"));
        m_table.edit();
        // A change that returns false cancels the edit and returns before the commit.
        if (!change(m_table)) {
            m_table.cancel();
            return;
        }
        m_table.post();
        transaction.commit();
    } catch (const QuorvelError& e) {
        m_table.cancel();
        throw QuorvelError(
            QStringLiteral("The password of employee %1 was not saved: %2").arg(empNo, e.text()));
    } catch (...) {
        // Errors of other kinds leave the edit cancelled and propagate unchanged.
        m_table.cancel();
        throw;
    }
}

void EmployeePasswordTable::updateBatch(const QStringList& empNos, const Change& change)
{
    // A single employee skips the batch, because retrying it alone would repeat the same work; an
    // empty list writes nothing.
    if (empNos.size() > 1) {
        try {
            data::Transaction transaction(m_connection);
            for (const QString& empNo : empNos) {
                if (!m_table.findKey({empNo}))
                    throw QuorvelError(QStringLiteral("there is no such employee in the employee table"));
                m_table.edit();
                // Unlike update, a false from change cancels only this record, and the batch goes
                // on.
                if (change(m_table))
                    m_table.post();
                else
                    m_table.cancel();
            }
            transaction.commit();
            return;
        } catch (const QuorvelError&) {
            // Rolled back as a whole; written once more below, one at a time.
            m_table.cancel();
        }
    }
    // Each employee gets its own transaction, so a failure stops at the failing employee and the
    // ones before it stay committed.
    for (const QString& empNo : empNos)
        update(empNo, change);
}

QString EmployeePasswordTable::nameOf(const data::Table& employee)
{
    // Both fields are trimmed of surrounding spaces before they are put into "NUMBER (NAME)".
    return QStringLiteral("%1 (%2)").arg(employee.asString(QStringLiteral("EMP_NO")).trimmed(),
                                         employee.asString(QStringLiteral("EMP_NAME")).trimmed());
}

} // namespace quorvel::passwords
