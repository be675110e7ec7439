#include "passwords/PasswordReset.h"

#include "app/Operator.h"
#include "data/Table.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordGenerator.h"

namespace quorvel::passwords {

PasswordReset::PasswordReset(EmployeePasswordTable& employees, Operator& op)
    : m_employees(employees), m_operator(op)
{
}

QStringList PasswordReset::reset(const QStringList& selection, const ResetChoice& choice)
{
    const QString ePass = QStringLiteral("E_PASS");
    QStringList written;
    for (const QString& empNo : selection) {
        bool refused = false;
        m_employees.update(empNo, [&](data::Table& employee) {
            if (choice.toIdentityCard) {
                const QString identityCard = employee.asString(QStringLiteral("NEW_IC"));
                if (identityCard.size() > EmployeePasswordTable::passwordWidth) {
                    // Cutting the number would leave a password the employee cannot guess.
                    m_operator.warn(
                        QStringLiteral("The identity card number of employee %1 has %2 characters, "
                                       "more than the %3 a payslip password can hold. The password "
                                       "of this employee was not reset.")
                            .arg(EmployeePasswordTable::nameOf(employee))
                            .arg(identityCard.size())
                            .arg(EmployeePasswordTable::passwordWidth));
                    refused = true;
                    return false;
                }
                employee.setValue(ePass, identityCard);
            } else if (choice.toGenerated) {
                employee.setValue(ePass, GeneratePassword());
            }
            if (choice.intoMessage1)
                employee.setValue(QStringLiteral("MESSAGE1"), employee.asString(ePass));
            return true;
        });
        if (!refused)
            written << empNo;
    }
    return written;
}

} // namespace quorvel::passwords
