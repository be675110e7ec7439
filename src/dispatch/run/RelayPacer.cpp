/*
 * Paces a run against a relay with a timer simulated on a clock. switchOn() records when the timer
 * started, and pollTimer() turns the time elapsed since then into a tick. waitForTurn() loops: it
 * runs pending events, polls, and sleeps briefly until a tick sets the send flag. It then switches
 * the timer off and clears the flag, so every employee waits out a fresh interval.
 */
#include "dispatch/run/RelayPacer.h"

#include "common/Operator.h"

#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <memory>

namespace quorvel::dispatch {

namespace {

RelayPacer::Clock systemClock()
{
    // A shared pointer, so every copy of the returned Clock reads the one timer started here.
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    return {[started]() { return started->elapsed(); }, [](int ms) { QThread::msleep(ulong(ms)); }};
}

} // namespace

RelayPacer::RelayPacer(int intervalMs, bool timerActive, Clock clock)
    : m_interval(std::max(1, intervalMs)), m_timerActive(timerActive),
      m_clock(clock.nowMs && clock.sleepMs ? std::move(clock) : systemClock())
{
    m_switchedOnAt = m_clock.nowMs();
}

void RelayPacer::switchOn()
{
    m_timerActive = true;
    m_switchedOnAt = m_clock.nowMs();
}

void RelayPacer::pollTimer()
{
    if (!m_timerActive)
        return;
    const qint64 elapsed = m_clock.nowMs() - m_switchedOnAt;
    if (elapsed >= m_interval) {
        tick();
        // The timer keeps its own rhythm: the next tick is a whole interval after this one.
        m_switchedOnAt += (elapsed / m_interval) * m_interval;
    }
}

void RelayPacer::waitForTurn(bool relayEnabled, Operator& op, const std::function<bool()>& stopWaiting)
{
    if (relayEnabled) {
        pollTimer();
        while (!m_isSendMail) {
            if (!m_timerActive)
                switchOn();
            op.processEvents();
            if (stopWaiting && stopWaiting())
                return;
            pollTimer();
            if (!m_isSendMail) {
                // The sleep lasts until the next tick is due, but at least 1 and at most kPollMs:
                // 3 ms left gives 3, 4000 gives 20, and an overdue tick gives 1.
                const qint64 left = m_switchedOnAt + m_interval - m_clock.nowMs();
                m_clock.sleepMs(int(std::clamp<qint64>(left, 1, kPollMs)));
                pollTimer();
            }
        }
    }
    // Reached after a tick, or at once with relaying off; returning early through stopWaiting
    // skips this reset.
    m_timerActive = false;
    m_isSendMail = false;
}

} // namespace quorvel::dispatch
