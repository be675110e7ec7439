#pragma once

#include <QStringList>
#include <functional>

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

// Resets the passwords of the selected employees in the order of the selection, a batch of employees to
// a transaction.
class PasswordReset {
public:
    static constexpr qsizetype defaultBatchSize = 500;
    // Told after each batch how many of the selection are done; false stops the reset there, with the
    // batches written so far kept.
    using Progress = std::function<bool(qsizetype done, qsizetype total)>;

    PasswordReset(EmployeePasswordTable& employees, Operator& op, qsizetype batchSize = defaultBatchSize);

    // Writes every selected employee's record, also when no box is ticked. An identity card number that
    // cannot protect the payslip (empty, longer than E_PASS holds, or with a character a PDF password
    // cannot carry) is refused for that employee alone, with a warning naming the employee; the others
    // are still reset. A database failure stops the run at that employee with the
    // database's message (raised as QuorvelError); the employees before it keep their new values.
    // Returns the employees whose record was written.
    QStringList reset(const QStringList& selection, const ResetChoice& choice, const Progress& progress = {});

private:
    EmployeePasswordTable& m_employees;
    Operator& m_operator;
    qsizetype m_batchSize;
};

} // namespace quorvel::passwords
