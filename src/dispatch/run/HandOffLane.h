#pragma once

#include "transport/smtp/MailHandOff.h"

#include <QString>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace quorvel::dispatch {

// Hands a run's messages to the transport on a thread of its own, one message at a time, so that the
// run's thread (the window's, in the desktop program) prepares the next employee's message, writes the
// last one's mark and keeps the window answering while the relay works on the current one.
//
// Only the hand-off moves: the run still takes each result in order, before it hands off the next message,
// and does everything the operator sees itself. Hand-offs that must stay on the run's thread (one that may
// ask the operator something) run there, at submit(), as before.
class HandOffLane {
public:
    explicit HandOffLane(transport::MailHandOff& handOff);
    // Waits for the message in flight: a message the relay is working on cannot be called back.
    ~HandOffLane();
    HandOffLane(const HandOffLane&) = delete;
    HandOffLane& operator=(const HandOffLane&) = delete;

    // Starts the hand-off of one message; the previous result must have been taken.
    void submit(const QString& employeeNumber, const transport::MailMessage& message);
    bool busy() const { return m_submitted; }
    // False for a hand-off that runs on the run's thread.
    bool threaded() const { return m_threaded; }
    // True when the result is there (at once for a hand-off on the run's thread); false after wait.
    bool waitFor(std::chrono::milliseconds wait);
    // The result of the message in flight, once waitFor said so; rethrows what the hand-off threw.
    transport::MailHandOff::Result take();

private:
    void work();

    transport::MailHandOff& m_handOff;
    const bool m_threaded;
    bool m_submitted = false;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    // Shared with the thread, under m_mutex.
    std::optional<std::pair<QString, transport::MailMessage>> m_job;
    std::optional<transport::MailHandOff::Result> m_result;
    std::exception_ptr m_error;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quorvel::dispatch
