#include "dispatch/session/UnsentSelection.h"

#include "dispatch/run/SendJournal.h"
#include "dispatch/session/RecipientList.h"

namespace quorvel::dispatch {

UnsentSelection::Result UnsentSelection::apply(RecipientList& list, const SendJournal& journal,
                                               const QString& period, const QString& cycle,
                                               SendJournalEntry::Kind kind)
{
    const QSet<QString> sent = journal.acceptedEmployees(period, cycle, kind);
    if (list.selection().empty())
        list.selectAll();
    Result result;
    for (int row = 0; row < list.rowCount(); ++row) {
        if (!list.isSelected(row))
            continue;
        if (sent.contains(list.empNo(row))) {
            list.unselectRow(row);
            ++result.alreadySent;
        } else {
            ++result.selected;
        }
    }
    return result;
}

} // namespace quorvel::dispatch
