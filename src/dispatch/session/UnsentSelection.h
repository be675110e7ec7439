#pragma once

#include "dispatch/run/SendJournalEntry.h"

#include <QString>

namespace quorvel::dispatch {

class RecipientList;
class SendJournal;

// "Send to those not yet sent": narrows the recipient list's selection to the employees without an
// accepted message of the kind for the period and cycle in the send journal. The marks cannot tell this
// (every run resets them); the journal can, also after a crash or a run that stopped. Test messages never
// count as sent.
class UnsentSelection {
public:
    struct Result {
        int selected = 0;    // rows selected afterwards
        int alreadySent = 0; // rows left out for an accepted message
    };

    // With nothing selected yet, starts from every row of the list; otherwise narrows the selection made.
    static Result apply(RecipientList& list, const SendJournal& journal, const QString& period,
                        const QString& cycle, SendJournalEntry::Kind kind);
};

} // namespace quorvel::dispatch
