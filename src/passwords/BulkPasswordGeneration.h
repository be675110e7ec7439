#pragma once

#include <QString>

namespace quorvel {
class Operator;
}

namespace quorvel::passwords {

class EmployeePasswordTable;

// "Generate password for all employees": gives every employee of the company, in or out of the
// recipient list and terminated or not, a numeric password.
class BulkPasswordGeneration {
public:
    static QString question() { return QStringLiteral("It will overwrites all the passwords, Continue?"); }

    BulkPasswordGeneration(EmployeePasswordTable& employees, Operator& op);

    // Asks first; on No nothing is written and the result is false. The employees go in EMP_NO order, a
    // batch to a transaction, with the operator told the progress after each; a database failure stops
    // the run there (raised as QuorvelError) and the employees before it keep their new passwords. No
    // message follows a finished run.
    bool run();
    // The same, once the operator has said Yes.
    void runConfirmed();

private:
    EmployeePasswordTable& m_employees;
    Operator& m_operator;
};

} // namespace quorvel::passwords
