#include "cli/StopSignals.h"

namespace quorvel::cli {

namespace {

volatile sig_atomic_t g_received = 0;

extern "C" void noteStop(int signal)
{
    if (g_received != 0) {
        // The second: the operator means it. The default action ends the process.
        ::signal(signal, SIG_DFL);
        ::raise(signal);
        return;
    }
    g_received = signal;
}

} // namespace

StopSignals::StopSignals()
{
    g_received = 0;
    struct sigaction action = {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    // Calls in progress go on: the command looks at the flag at its own pauses.
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &action, &m_previous[i]);
}

StopSignals::~StopSignals()
{
    for (int i = 0; i < 3; ++i)
        sigaction(kSignals[i], &m_previous[i], nullptr);
}

int StopSignals::received()
{
    return g_received;
}

QString StopSignals::receivedName()
{
    switch (g_received) {
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return {};
    }
}

} // namespace quorvel::cli
