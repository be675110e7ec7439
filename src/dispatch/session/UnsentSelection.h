#pragma once

#include "dispatch/run/SendJournalEntry.h"

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

class RecipientList;
class SendJournal;

// "Send to those not yet sent": narrows the recipient list's selection to the employees without an
// accepted message of the kind for the period and cycle in the send journal. The marks cannot tell this
// (every run resets them); the journal can, also after a crash or a run that stopped. Test messages never
// count as sent.
//
// An employee whose message is in doubt (a run ended while the relay was taking it) may have it already:
// such employees are left out unless asked for, and the caller says so.
class UnsentSelection {
public:
    struct Result {
        int selected = 0;    // rows selected afterwards
        int alreadySent = 0; // rows left out for an accepted message
        QStringList inDoubt; // employees of the selection in doubt, left out unless included
    };

    // With nothing selected yet, starts from every row of the list; otherwise narrows the selection made.
    static Result apply(RecipientList& list, const SendJournal& journal, const QString& period,
                        const QString& cycle, SendJournalEntry::Kind kind, bool includeInDoubt = false);

    // The command line's line on the employees left out in doubt: "3 employees are in doubt (...): A-0012,
    // A-0013, A-0014; ...".
    static QString inDoubtLine(const QStringList& employees);
    // The same for the window, which names its own ways to look and to send.
    static QString inDoubtWindowText(const QStringList& employees);
};

} // namespace quorvel::dispatch
