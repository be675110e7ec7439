#pragma once

#include <QString>

namespace quorvel::passwords {

class EmployeePasswordTable;

// A password typed into the Change Password grid. It is held while the cursor stays on the row and
// written when the cursor leaves it, or at the latest when the dialog closes.
class PendingPasswordEdit {
public:
    explicit PendingPasswordEdit(EmployeePasswordTable& employees);

    // Records the text typed for an employee. Typing on another employee's row first writes the one
    // pending. A text longer than E_PASS holds is refused with a QuorvelError naming the employee, and
    // the pending edit stays as it was.
    void type(const QString& empNo, const QString& password);
    bool isPending() const { return !m_empNo.isEmpty(); }
    const QString& employee() const { return m_empNo; }

    // Writes the pending password (one transaction) and clears it; nothing happens when none is pending.
    // A database failure is raised with the employee named, and the edit stays pending.
    void post();
    void cancel();

private:
    EmployeePasswordTable& m_employees;
    QString m_empNo;
    QString m_password;
};

} // namespace quorvel::passwords
