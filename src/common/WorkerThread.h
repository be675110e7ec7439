#pragma once

#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace quorvel {

// The one way the program runs work off the calling thread (the window's, in the desktop program): a
// thread that runs one function, started when the WorkerThread is made and waited for when it goes, so no
// thread outlives what its work uses. Long-lived workers (the run's hand-off to the relay, its payslip
// documents made ahead) loop in that function on a queue of their own and are told to stop before their
// owner goes; a single piece of work (opening a large message, logging on to a mail store) simply ends.
//
// What the work throws is kept and thrown on by join(); finished, when given, is called on the worker's
// thread as the last thing it does, so a waiting event loop can be woken with a queued call.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> work, std::function<void()> finished = {});
    // Waits for the work; what it threw is dropped (the owner is going: join() first to hear of it).
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Waits until the work has ended, then throws what it threw, once.
    void join();

private:
    std::function<void()> m_work;
    std::function<void()> m_finished;
    std::exception_ptr m_failure;
    std::unique_ptr<QThread> m_thread;
};

} // namespace quorvel
