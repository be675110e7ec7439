#pragma once

#include <condition_variable>
#include <mutex>

namespace quorvel::transport {

// Holds a message's content back until the sender decides whether it may go. A transport sends the
// envelope (MAIL FROM, RCPT TO, DATA) at once and waits here before the first byte of the content: a relay
// delivers nothing before the content's end, so a withdrawn message ends there undelivered. Shared by the
// thread that decides and the thread that sends; the first decision stands.
class ContentGate {
public:
    void open();
    void withdraw();
    // Blocks until a decision; true when the content may go.
    bool waitUntilDecided();
    bool isWithdrawn() const;

private:
    enum class Decision { Pending, Open, Withdrawn };
    void decide(Decision decision);

    mutable std::mutex m_mutex;
    std::condition_variable m_decided;
    Decision m_decision = Decision::Pending;
};

} // namespace quorvel::transport
