#pragma once

#include "transport/MailHandOff.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>

namespace quorvel {
class WorkerThread;
}

namespace quorvel::dispatch {

// Hands a run's messages to the transport on a thread of its own, so that the run's thread (the window's,
// in the desktop program) prepares the next employee's message, writes the last one's mark and keeps the
// window answering while the relay works on the current one.
//
// The run takes each result in order and does everything the operator sees itself. One message may be
// queued ahead of its turn: it goes the moment the relay has accepted the one before, envelope first, and
// its content waits until the run has recorded that one and releases it, so the relay is not idle while
// the run writes a mark, yet nothing is delivered before the mark before it is written. Hand-offs that
// must stay on the run's thread (one that may ask the operator something) run there, at submit(), as before,
// and take nothing ahead.
class HandOffLane {
public:
    explicit HandOffLane(transport::MailHandOff& handOff);
    // Withdraws a message queued ahead and waits for the message in flight: a message the relay is working
    // on cannot be called back.
    ~HandOffLane();
    HandOffLane(const HandOffLane&) = delete;
    HandOffLane& operator=(const HandOffLane&) = delete;

    // Starts the hand-off of one message, after the messages before it.
    void submit(const QString& employeeNumber, const transport::MailMessage& message);
    // Queues one message behind the message in flight (threaded lanes only, one at a time). It goes only
    // if the relay accepts the message before it; its content only after release().
    void submitAhead(const QString& employeeNumber, const transport::MailMessage& message);
    // The run has recorded the message before the one queued ahead, whose result it has taken: that one
    // may now be delivered, and is the message in flight from here on. False when it did not go (the
    // message before it was not accepted); it is then gone, and the run hands it off again if it wants.
    bool release();
    // The message queued ahead, if any, is not to be delivered and its result never comes. Returns at once;
    // a transport that already sent its envelope ends it without the content.
    void withdraw();

    // False for a hand-off that runs on the run's thread.
    bool threaded() const { return m_threaded; }
    // True when the next result is there (at once for a hand-off on the run's thread); false after wait.
    bool waitFor(std::chrono::milliseconds wait);
    // The next result, in the order of hand-off; rethrows what the hand-off threw.
    transport::MailHandOff::Result take();

private:
    // A message queued ahead, shared by the run's thread and the lane's, under m_mutex but the gate.
    struct Ahead {
        transport::ContentGate gate;
        bool decided = false; // set once the message before it has its result
        bool goes = false;    // ... and that result was a delivery
        bool withdrawn = false;
    };
    struct Job {
        QString employeeNumber;
        transport::MailMessage message;
        std::shared_ptr<Ahead> ahead; // null for a message handed off in its turn
    };
    struct Answer {
        std::optional<transport::MailHandOff::Result> result;
        std::exception_ptr error;
        std::shared_ptr<Ahead> ahead; // the job's
    };

    void work();
    Answer run(Job& job);
    // With m_mutex held: decides whether the job queued ahead goes, now that the one before it is done.
    void decideAhead();

    transport::MailHandOff& m_handOff;
    const bool m_threaded;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Shared with the thread, under m_mutex.
    std::deque<Job> m_jobs;
    std::deque<Answer> m_results;
    std::shared_ptr<Ahead> m_ahead; // the run's side: queued ahead, neither released nor withdrawn
    bool m_working = false;
    bool m_lastDelivered = false;
    bool m_stopping = false;
    std::unique_ptr<WorkerThread> m_thread; // last: starts once everything above exists
};

} // namespace quorvel::dispatch
