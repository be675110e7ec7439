#pragma once

#include "cli/CliContext.h"
#include "dispatch/run/SendJournalEntry.h"
#include "dispatch/session/UnsentSelection.h"

#include <QCommandLineParser>

namespace quorvel::dispatch {
class DispatchSession;
}

namespace quorvel::cli {

// The selection options send and check share, and the selection they make as the window makes it:
//   --query CODE | --all | --emp NO ... | --unsent [--include-in-doubt], and what to send: --notices |
//   --eleave
class SendSelection {
public:
    static void addTo(QCommandLineParser& parser, bool withELeave = true);
    // UsageError for options that do not go together.
    static void check(const QCommandLineParser& parser);

    // What the options send.
    static bool isNotices(const QCommandLineParser& parser);
    static bool isELeave(const QCommandLineParser& parser);
    static dispatch::SendJournalEntry::Kind kind(const QCommandLineParser& parser);
    static QStringList employees(const QCommandLineParser& parser);
    static bool isUnsent(const QCommandLineParser& parser);

    // Makes the selection list; false when the database refused the preset query (already reported).
    // With --unsent, afterwards leaves out everyone the send journal has an accepted message of the kind
    // for, and those in doubt unless --include-in-doubt (see UnsentSelection); unsent then says whom.
    static bool select(const QCommandLineParser& parser, dispatch::DispatchSession& session,
                       dispatch::UnsentSelection::Result* unsent = nullptr);
};

} // namespace quorvel::cli
