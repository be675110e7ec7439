/*
 * Builds the text of the pre-run check's report from the findings. runLines() supplies the sender
 * and relay lines that both reports start with. lines() then names every affected employee, for a
 * full report. summaryLines() gives each kind's count first and then only a bounded sample of
 * names, for a window. closingLine() and identityCardNote() are shared pieces that the reports and
 * their callers reuse.
 */
#include "dispatch/run/PreflightFindings.h"

#include <QLocale>
#include <QSet>

namespace quorvel::dispatch {

int PreflightFindings::employeesWithProblems() const
{
    // An employee listed under several kinds counts once, because the set drops repeats: kinds
    // naming "A, B" and "A" give 2.
    QSet<QString> affected;
    for (const Problem& problem : problems)
        for (const QString& employee : problem.employees)
            affected.insert(employee);
    return int(affected.size());
}

namespace {

QString count(qsizetype number)
{
    // The English locale fixes the grouping separator whatever the system locale is, so 29998
    // always prints as "29,998".
    return QLocale(QLocale::English).toString(qint64(number));
}

} // namespace

QStringList PreflightFindings::runLines() const
{
    QStringList lines;
    if (!senderProblem.isEmpty())
        lines << QStringLiteral("Sender: ") + senderProblem;
    if (!relayProblem.isEmpty())
        lines << QStringLiteral("Mail server: ") + relayProblem;
    if (!relayNote.isEmpty())
        lines << QStringLiteral("Mail server: ") + relayNote;
    return lines;
}

QString PreflightFindings::closingLine() const
{
    // A run-wide problem wins over the counts: with a sender or relay problem this line says
    // nothing can be sent, even when employee problems exist too.
    if (blocksRun())
        return QStringLiteral("No message can be sent until the problems above are corrected.");
    if (problems.isEmpty())
        return QStringLiteral("%1 employee(s) checked, no problems found.").arg(employees);
    // The first count is the distinct employees checked; the second counts each affected employee
    // once across all kinds.
    return QStringLiteral("%1 employee(s) checked, %2 with problems; the others can be sent.")
        .arg(employees)
        .arg(employeesWithProblems());
}

QString PreflightFindings::identityCardNote() const
{
    if (identityCardPasswords.isEmpty())
        return {};
    return QStringLiteral("Note: %1 of %2 employee(s) have their identity-card number as password: enough "
                          "against a casual reader, not against someone who sets out to guess it")
        .arg(count(identityCardPasswords.size()), count(employees));
}

QStringList PreflightFindings::lines() const
{
    QStringList lines = runLines();
    for (const Problem& problem : problems)
        lines << QStringLiteral("%1 employee(s): %2: %3")
                     .arg(problem.employees.size())
                     .arg(problem.what, problem.employees.join(QStringLiteral(", ")));
    if (!identityCardPasswords.isEmpty())
        lines << identityCardNote() + QStringLiteral(": ") + identityCardPasswords.join(QStringLiteral(", "));
    lines << closingLine();
    return lines;
}

QStringList PreflightFindings::summaryLines(int namedPerKind) const
{
    QStringList lines = runLines();
    // Thousands of numbers in one paragraph hide how many kinds there are: the counts come first.
    for (const Problem& problem : problems)
        lines << QStringLiteral("%1 employee(s): %2").arg(count(problem.employees.size()), problem.what);
    for (const Problem& problem : problems) {
        // mid() past the end yields the whole list, so with 25 employees and namedPerKind 20 this
        // names 20 and adds "and 5 more"; with 12 it names all 12.
        QString named = problem.employees.mid(0, namedPerKind).join(QStringLiteral(", "));
        if (problem.employees.size() > namedPerKind)
            named += QStringLiteral(" and %1 more").arg(count(problem.employees.size() - namedPerKind));
        // The empty line separates one kind's paragraph from the next.
        lines << QString() << problem.what + QStringLiteral(": ") + named;
    }
    if (!identityCardPasswords.isEmpty())
        lines << QString() << identityCardNote() + QLatin1Char('.');
    return lines;
}

} // namespace quorvel::dispatch
