#pragma once

#include <QString>
#include <csignal>

namespace quorvel::cli {

// SIGTERM, SIGINT and SIGHUP while a command works: the first is only noted, so that the command can end
// in good order at its next pause (a run takes the answer to the message the relay has, sends no other,
// commits what it recorded and prints its summary); a second one ends the process at once, as without this.
// The handlers in place before are put back when the object goes.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal received first, or 0.
    static int received();
    // "SIGTERM", "SIGINT" or "SIGHUP" for the signal received first; empty when none was.
    static QString receivedName();

private:
    static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction m_previous[3] = {};
};

} // namespace quorvel::cli
