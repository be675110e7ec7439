#include "common/WorkerThread.h"

#include <QThread>
#include <utility>

namespace quorvel {

WorkerThread::WorkerThread(std::function<void()> work, std::function<void()> finished)
    : m_work(std::move(work)), m_finished(std::move(finished))
{
    // A QThread rather than a bare std::thread: Qt's per-thread state (fonts and painting for the
    // payslip documents) is set up and torn down with it as Qt expects.
    m_thread.reset(QThread::create([this] {
        try {
            m_work();
        } catch (...) {
            m_failure = std::current_exception();
        }
        if (m_finished)
            m_finished();
    }));
    m_thread->start();
}

WorkerThread::~WorkerThread()
{
    m_thread->wait();
}

void WorkerThread::join()
{
    m_thread->wait();
    if (m_failure)
        std::rethrow_exception(std::exchange(m_failure, nullptr));
}

} // namespace quorvel
