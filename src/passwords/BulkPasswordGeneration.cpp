#include "passwords/BulkPasswordGeneration.h"

#include "common/Operator.h"
#include "data/Table.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordGenerator.h"

#include <algorithm>

namespace quorvel::passwords {

namespace {
// Employees to a transaction: one commit each would cost most of the time of a company of thousands.
constexpr qsizetype kBatchSize = 500;
} // namespace

BulkPasswordGeneration::BulkPasswordGeneration(EmployeePasswordTable& employees, Operator& op)
    : m_employees(employees), m_operator(op)
{
}

bool BulkPasswordGeneration::run()
{
    if (!m_operator.confirm(question(), QStringLiteral("Confirm")))
        return false;
    runConfirmed();
    return true;
}

void BulkPasswordGeneration::runConfirmed()
{
    // The numbers are taken first: walking the table while writing it would revisit the order after
    // every row, which is slow on a company of many thousand employees.
    const QStringList everyone = m_employees.employeeNumbers();
    for (qsizetype from = 0; from < everyone.size(); from += kBatchSize) {
        m_employees.updateBatch(everyone.mid(from, kBatchSize), [](data::Table& employee) {
            employee.setValue(QStringLiteral("E_PASS"), QString::number(NumericPassword()));
            return true;
        });
        m_operator.progress(std::min(from + kBatchSize, everyone.size()), everyone.size(),
                            QStringLiteral("Generating passwords"));
        m_operator.processEvents();
    }
}

} // namespace quorvel::passwords
