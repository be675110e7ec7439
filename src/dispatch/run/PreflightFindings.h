#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// What the check before a run found. Problems of the run as a whole (no usable sender, a relay that
// cannot be used) would refuse every message: they stop the run before it starts. Problems of single
// employees are counted and named; the run may still go ahead for the others.
struct PreflightFindings {
    // One kind of problem and the employees it concerns, in selection order.
    struct Problem {
        QString what; // "no valid e-mail address", ...
        QStringList employees;
    };

    int employees = 0;     // distinct employees checked
    QString senderProblem; // empty when the sender address is fine
    QString relayProblem;  // empty when the relay can be used (or was not checked)
    QString relayNote;     // what the relay check did: checked, or why it was skipped
    QList<Problem> problems;
    // Employees whose payslip is protected with their identity-card number: told, never a problem (the
    // office chose those passwords), in selection order.
    QStringList identityCardPasswords;

    bool blocksRun() const { return !senderProblem.isEmpty() || !relayProblem.isEmpty(); }
    // Employees with at least one problem.
    int employeesWithProblems() const;
    // The report, one line each: the run's problems, the relay note, then "N employee(s): what: A, B"
    // naming every employee, the identity-card note naming them, then the closing count.
    QStringList lines() const;
    // The report for a window, whose heading gives the closing count: the run's problems and the relay
    // note, the count of each kind ("29,998 employee(s): blank password"), then each kind's first
    // namedPerKind employees and "and 29,978 more", then the identity-card note with its count alone.
    QStringList summaryLines(int namedPerKind) const;
    // "Note: 12 of 40 employee(s) have their identity-card number as password ..."; empty when none.
    QString identityCardNote() const;
    // The closing count: "N employee(s) checked, ..." or why no message can be sent.
    QString closingLine() const;

private:
    // The sender's and the relay's lines.
    QStringList runLines() const;
};

} // namespace quorvel::dispatch
