/*
 * Builds a dispatch run's one-line summary: how many were accepted, phrased for a dry run, a test
 * run or a real run, how many were not sent and, only when some were not sent, the reasons in
 * parentheses, joined by semicolons.
 */
#include "dispatch/run/DispatchRunReport.h"

namespace quorvel::dispatch {

namespace {

QStringList reasons(const QList<DispatchRunReport::NotSent>& notSent)
{
    // A refusal may span lines (a mail store's error text does); the summary is one line.
    QStringList lines;
    // simplified() turns every run of whitespace, line breaks included, into one space and trims
    // the ends, so "a\n  b" becomes "a b".
    for (const DispatchRunReport::NotSent& entry : notSent)
        lines << entry.reason.simplified();
    return lines;
}

} // namespace

QString DispatchRunReport::summaryLine(const QString& dryRunFolder) const
{
    // dryRun is checked before test, so a run with both set names the folder: accepted 5,
    // notSent() 2 gives "5 sent, 2 not sent" for a real run.
    QString line = QString::number(accepted) +
                   (dryRun ? QStringLiteral(" written to %1, ").arg(dryRunFolder)
                    : test ? QStringLiteral(" test message(s) sent, ")
                           : QStringLiteral(" sent, ")) +
                   QString::number(notSent()) + QStringLiteral(" not sent");
    QStringList why;
    // A few refusals are named in full; many are each on their own line already.
    if (!refused.isEmpty() && refused.size() <= 3)
        why << QStringLiteral("%1 refused: %2")
                   .arg(refused.size())
                   .arg(reasons(refused).join(QStringLiteral("; ")));
    else if (!refused.isEmpty())
        why << QStringLiteral("%1 refused, each named on its own line").arg(refused.size());
    if (!inDoubt.isEmpty()) {
        QStringList employees;
        for (const NotSent& entry : inDoubt)
            employees << entry.employee;
        // Every in-doubt employee is named, however many, unlike refusals, which are named only up
        // to three.
        why << QStringLiteral("%1 in doubt, the mail server's answer lost: %2")
                   .arg(inDoubt.size())
                   .arg(employees.join(QStringLiteral(", ")));
    }
    if (!duplicates.isEmpty())
        why << QStringLiteral("%1 with several payslips for the period").arg(duplicates.size());
    if (blankSkipped > 0)
        why << QStringLiteral("%1 skipped for a blank password").arg(blankSkipped);
    if (!stoppedAt.isEmpty())
        why << QStringLiteral("the run was stopped at: %1").arg(stoppedAt);
    // A named interrupter replaces the operator wording; only one of the two appears.
    if (!interruptedBy.isEmpty())
        why << QStringLiteral("the run was stopped by %1").arg(interruptedBy);
    else if (terminated)
        why << QStringLiteral("the run was terminated by the operator");
    if (cancelledAtCheck)
        why << QStringLiteral("the run was cancelled after the check");
    if (!stoppedBecause.isEmpty())
        why << QStringLiteral("the run stopped early");
    // With nothing unsent, the reasons are dropped even if the run stopped early: "5 sent, 0 not
    // sent".
    if (notSent() > 0 && !why.isEmpty())
        line += QStringLiteral(" (") + why.join(QStringLiteral("; ")) + QLatin1Char(')');
    return line;
}

} // namespace quorvel::dispatch
