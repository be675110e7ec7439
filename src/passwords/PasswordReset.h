#pragma once

#include <QStringList>

namespace quorvel {
class Operator;
}

namespace quorvel::passwords {

class EmployeePasswordTable;

// The Change Password dialog's check boxes. The dialog keeps the two reset boxes exclusive; should both
// arrive ticked, the identity card number wins.
struct ResetChoice {
    bool toIdentityCard = false; // "Reset password to NRIC"
    bool toGenerated = false;    // "Reset password to system generate password"
    bool intoMessage1 = false;   // "Insert password to ePayslip Message 1"
};

// Resets the passwords of the selected employees, one transaction each, in the order of the selection.
class PasswordReset {
public:
    PasswordReset(EmployeePasswordTable& employees, Operator& op);

    // Writes every selected employee's record, also when no box is ticked. An identity card number that
    // cannot protect the payslip (empty, longer than E_PASS holds, or with a character a PDF password
    // cannot carry) is refused for that employee alone, with a warning naming the employee; the others
    // are still reset. A database failure stops the run at that employee with the
    // database's message (raised as QuorvelError); the employees before it keep their new values.
    // Returns the employees whose record was written.
    QStringList reset(const QStringList& selection, const ResetChoice& choice);

private:
    EmployeePasswordTable& m_employees;
    Operator& m_operator;
};

} // namespace quorvel::passwords
