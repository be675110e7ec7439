/*
 * Narrows a recipient list's selection to the employees the send journal does not record as
 * accepted for the period, cycle and kind. It also builds the in-doubt messages for the command
 * line and for the window. apply reads the journal's accepted and in-doubt sets once, then walks
 * the selected rows, unselecting those already sent and, unless asked to include them, those in
 * doubt, while counting the outcome. Both text builders share a count phrase and a name list
 * capped at twenty.
 */
#include "dispatch/session/UnsentSelection.h"

#include "dispatch/run/SendJournal.h"
#include "dispatch/session/RecipientList.h"

namespace quorvel::dispatch {

namespace {

// The first employees by number, then how many more: a crashed run leaves a few in doubt, a damaged
// database could leave thousands.
QString employeeList(const QStringList& employees)
{
    // With 25 employees the text names the first 20 and appends " and 5 more"; with 20 or fewer,
    // all are named and nothing is appended.
    constexpr qsizetype kNamed = 20;
    QString text = employees.mid(0, kNamed).join(QStringLiteral(", "));
    if (employees.size() > kNamed)
        text += QStringLiteral(" and %1 more").arg(employees.size() - kNamed);
    return text;
}

QString inDoubtCount(const QStringList& employees)
{
    // The singular wording is used only for exactly one; an empty list reads "0 employees are in
    // doubt".
    return employees.size() == 1 ? QStringLiteral("1 employee is in doubt")
                                 : QStringLiteral("%1 employees are in doubt").arg(employees.size());
}

} // namespace

UnsentSelection::Result UnsentSelection::apply(RecipientList& list, const SendJournal& journal,
                                               const QString& period, const QString& cycle,
                                               SendJournalEntry::Kind kind, bool includeInDoubt)
{
    const QSet<QString> sent = journal.acceptedEmployees(period, cycle, kind);
    const QStringList doubtful = journal.inDoubtEmployees(period, cycle, kind);
    // A set makes each row's check a hash lookup; the journal's list is not used after this.
    const QSet<QString> inDoubt(doubtful.cbegin(), doubtful.cend());
    // An empty selection is taken as "everyone", so the loop below narrows the whole list.
    if (list.selection().empty())
        list.selectAll();
    Result result;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (!list.isSelected(row))
            continue;
        const QString empNo = list.empNo(row);
        // Accepted is checked first, so an employee who is both accepted and in doubt counts as
        // already sent and is not reported in doubt.
        if (sent.contains(empNo)) {
            list.unselectRow(row);
            ++result.alreadySent;
            continue;
        }
        // An in-doubt employee is recorded even when included, so the caller can warn either way;
        // only with includeInDoubt false is the row unselected and left out of the selected count.
        if (inDoubt.contains(empNo)) {
            result.inDoubt << empNo;
            if (!includeInDoubt) {
                list.unselectRow(row);
                continue;
            }
        }
        ++result.selected;
    }
    return result;
}

QString UnsentSelection::inDoubtLine(const QStringList& employees)
{
    return inDoubtCount(employees) +
           QStringLiteral(
               " (the run stopped while their payslips were being handed to the relay): %1; "
               "`journal --in-doubt` lists them, `send --unsent --include-in-doubt` sends them again")
               .arg(employeeList(employees));
}

QString UnsentSelection::inDoubtWindowText(const QStringList& employees)
{
    return inDoubtCount(employees) +
           QStringLiteral(" (the run stopped while their payslips were being handed to the relay): %1.\n\n"
                          "They may have their payslip already and are left out. Send History shows them as "
                          "\"in doubt\"; send them with \"Payslip Advice\" once you know they have none.")
               .arg(employeeList(employees));
}

} // namespace quorvel::dispatch
