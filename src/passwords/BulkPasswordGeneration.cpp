#include "passwords/BulkPasswordGeneration.h"

#include "common/Operator.h"
#include "data/Table.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordGenerator.h"

namespace quorvel::passwords {

BulkPasswordGeneration::BulkPasswordGeneration(EmployeePasswordTable& employees, Operator& op)
    : m_employees(employees), m_operator(op)
{
}

bool BulkPasswordGeneration::run()
{
    if (!m_operator.confirm(question(), QStringLiteral("Confirm")))
        return false;
    // The numbers are taken first: walking the table while writing it would revisit the order after
    // every row, which is slow on a company of many thousand employees.
    const QStringList everyone = m_employees.employeeNumbers();
    for (const QString& empNo : everyone) {
        m_employees.update(empNo, [](data::Table& employee) {
            employee.setValue(QStringLiteral("E_PASS"), QString::number(NumericPassword()));
            return true;
        });
    }
    return true;
}

} // namespace quorvel::passwords
