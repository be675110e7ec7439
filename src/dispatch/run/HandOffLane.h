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
// in the desktop program) prepares the next employee's message, makes its journal entry durable and keeps
// the window answering while the relay works on the current one.
//
// One message at a time: the next is handed off only once the run has taken and recorded the answer
// to the one before it. The run takes each result in order and does everything the operator sees itself.
// Hand-offs that must stay on the run's thread (one that may ask the operator something) run there, at
// submit(), as before.
class HandOffLane {
public:
    explicit HandOffLane(transport::MailHandOff& handOff);
    // Waits for the message in flight: a message the relay is working on cannot be called back.
    ~HandOffLane();
    HandOffLane(const HandOffLane&) = delete;
    HandOffLane& operator=(const HandOffLane&) = delete;

    // Starts the hand-off of one message, after the messages before it.
    void submit(const QString& employeeNumber, const transport::MailMessage& message);

    // False for a hand-off that runs on the run's thread.
    bool threaded() const { return m_threaded; }
    // True when the next result is there (at once for a hand-off on the run's thread); false after wait.
    bool waitFor(std::chrono::milliseconds wait);
    // The next result, in the order of hand-off; rethrows what the hand-off threw.
    transport::MailHandOff::Result take();

private:
    struct Job {
        QString employeeNumber;
        transport::MailMessage message;
    };
    struct Answer {
        std::optional<transport::MailHandOff::Result> result;
        std::exception_ptr error;
    };

    void work();
    Answer run(const Job& job);

    transport::MailHandOff& m_handOff;
    const bool m_threaded;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    // Shared with the thread, under m_mutex.
    std::deque<Job> m_jobs;
    std::deque<Answer> m_results;
    bool m_stopping = false;
    std::unique_ptr<WorkerThread> m_thread; // last: starts once everything above exists
};

} // namespace quorvel::dispatch
