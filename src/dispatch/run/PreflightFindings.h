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

    bool blocksRun() const { return !senderProblem.isEmpty() || !relayProblem.isEmpty(); }
    // Employees with at least one problem.
    int employeesWithProblems() const;
    bool isClean() const { return !blocksRun() && problems.isEmpty(); }
    // The report, one line each: the run's problems, the relay note, then "N employee(s): what: A, B".
    QStringList lines() const;
};

} // namespace quorvel::dispatch
