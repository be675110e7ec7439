#pragma once

#include <QtGlobal>
#include <functional>

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// The relay timer (`Timer1`) and the run's wait on it. Some relays accept only so many messages a minute,
// so with relaying on each employee waits one full timer interval after the previous one has finished.
//
// The timer is modelled on a clock: while it is on, it ticks every interval after it was switched on, and
// a tick only sets `isSendMail`. A window that drives a real QTimer may call tick() from it as well;
// either way the run only polls the flag. The clock and the sleep between polls are injectable, so tests
// run on a simulated clock and a real run does not spin.
class RelayPacer {
public:
    struct Clock {
        std::function<qint64()> nowMs;       // a monotonic time in milliseconds
        std::function<void(int ms)> sleepMs; // waits a little between two polls
    };
    static constexpr int kDefaultInterval = 5000;
    // Long enough not to spin, short enough that the window stays responsive while it waits.
    static constexpr int kPollMs = 20;

    // timerActive: the timer runs already, as it does from the window's showing when RELAY_INTERVAL is set.
    explicit RelayPacer(int intervalMs = kDefaultInterval, bool timerActive = false, Clock clock = {});

    int interval() const { return m_interval; }
    bool isTimerActive() const { return m_timerActive; }
    bool isSendMail() const { return m_isSendMail; }

    // The timer's tick: sets `isSendMail` and does nothing else.
    void tick() { m_isSendMail = true; }

    // Step 1 of each employee. With relaying on: until the timer has ticked, switch it on if it is off and
    // let pending events run. Then, relaying or not, switch the timer off and clear `isSendMail`.
    // stopWaiting, looked at after the events: true ends the wait at once and leaves the timer as it is.
    void waitForTurn(bool relayEnabled, Operator& op, const std::function<bool()>& stopWaiting = {});

private:
    void switchOn();
    void pollTimer();

    int m_interval;
    bool m_timerActive;
    bool m_isSendMail = false;
    qint64 m_switchedOnAt = 0;
    Clock m_clock;
};

} // namespace quorvel::dispatch
