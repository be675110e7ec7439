#include "dispatch/run/PreflightFindings.h"

#include <QSet>

namespace quorvel::dispatch {

int PreflightFindings::employeesWithProblems() const
{
    QSet<QString> affected;
    for (const Problem& problem : problems)
        for (const QString& employee : problem.employees)
            affected.insert(employee);
    return int(affected.size());
}

QStringList PreflightFindings::lines() const
{
    QStringList lines;
    if (!senderProblem.isEmpty())
        lines << QStringLiteral("Sender: ") + senderProblem;
    if (!relayProblem.isEmpty())
        lines << QStringLiteral("Mail server: ") + relayProblem;
    if (!relayNote.isEmpty())
        lines << QStringLiteral("Mail server: ") + relayNote;
    for (const Problem& problem : problems)
        lines << QStringLiteral("%1 employee(s): %2: %3")
                     .arg(problem.employees.size())
                     .arg(problem.what, problem.employees.join(QStringLiteral(", ")));
    if (blocksRun())
        lines << QStringLiteral("No message can be sent until the problems above are corrected.");
    else if (problems.isEmpty())
        lines << QStringLiteral("%1 employee(s) checked, no problems found.").arg(employees);
    else
        lines << QStringLiteral("%1 employee(s) checked, %2 with problems; the others can be sent.")
                     .arg(employees)
                     .arg(employeesWithProblems());
    return lines;
}

} // namespace quorvel::dispatch
