/*
 * Holds one typed password until it is written: type() records the text for an employee, post()
 * writes it into E_PASS through the table's update and then clears it, and cancel() drops it
 * unwritten. An empty employee number means nothing is pending.
 */
#include "passwords/PendingPasswordEdit.h"

#include "common/QuorvelError.h"
#include "data/Table.h"
#include "passwords/EmployeePasswordTable.h"

namespace quorvel::passwords {

PendingPasswordEdit::PendingPasswordEdit(EmployeePasswordTable& employees) : m_employees(employees) {}

void PendingPasswordEdit::type(const QString& empNo, const QString& password)
{
    // The text itself stays out of the message: it is somebody's password.
    if (password.size() > EmployeePasswordTable::passwordWidth)
        throw QuorvelError(QStringLiteral("The password typed for employee %1 has %2 characters; a payslip "
                                          "password holds at most %3.")
                               .arg(empNo)
                               .arg(password.size())
                               .arg(EmployeePasswordTable::passwordWidth));
    // The earlier employee's text is written before it is replaced; if that write throws, the new
    // text is not recorded.
    if (isPending() && m_empNo != empNo)
        post();
    m_empNo = empNo;
    m_password = password;
}

void PendingPasswordEdit::post()
{
    if (!isPending())
        return;
    m_employees.update(m_empNo, [this](data::Table& employee) {
        employee.setValue(QStringLiteral("E_PASS"), m_password);
        return true;
    });
    cancel();
}

void PendingPasswordEdit::cancel()
{
    m_empNo.clear();
    m_password.clear();
}

} // namespace quorvel::passwords
