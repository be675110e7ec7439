#pragma once

#include "transport/MailMessage.h"

#include <QString>

namespace quorvel::transport {

// Where a dispatch run hands each finished message: a transport that delivers it, or a stand-in that
// only keeps it. The run records an employee as sent only when the message was accepted.
class MailHandOff {
public:
    enum class Outcome {
        Accepted, // the transport took the message: the employee is recorded as sent
        Refused,  // not delivered; refusal says why, in the operator's words
        Kept,     // built and kept, not sent (a dry run): nobody is recorded as sent
        // The relay itself failed (unreachable, TLS, greeting or login), not this message: no later
        // message can go either, so the run stops; refusal says why.
        RelayFailed,
        // The content went but no answer came (connection lost, server silent): the relay may have
        // delivered it. Nobody is recorded as sent, and nothing may send it again unasked; refusal says why.
        InDoubt,
    };
    struct Result {
        // Not an aggregate, so that hand-offs that know no reply (a dry run) need not name the fields.
        Result(Outcome outcome_ = Outcome::Refused, QString refusal_ = {}, QString reply_ = {},
               QString messageId_ = {})
            : outcome(outcome_), refusal(std::move(refusal_)), reply(std::move(reply_)),
              messageId(std::move(messageId_))
        {
        }
        Outcome outcome = Outcome::Refused;
        QString refusal;
        // What the relay answered to the message's end, when it accepted it (with the queue id when the
        // relay gives one); empty for hand-offs without a relay.
        QString reply;
        QString messageId; // the Message-ID the message went out with; empty when none was written

        // Accepted by a transport, or kept by a dry run: what comes next may go.
        bool delivered() const { return outcome == Outcome::Accepted || outcome == Outcome::Kept; }
    };

    virtual ~MailHandOff() = default;

    // employeeNumber names the message for hand-offs that keep it; transports ignore it.
    virtual Result handOff(const QString& employeeNumber, const MailMessage& message) = 0;

    // Does ahead, on the run's thread, what handOff would otherwise do while the relay waits (a transport
    // writes the message out, into message.written). Changes nothing of what is delivered.
    virtual void prepare(MailMessage& message) const { Q_UNUSED(message); }

    // True when handOff may run on a thread other than the run's (it asks the operator nothing and
    // touches nothing of the run's), so the run can prepare the next message meanwhile.
    virtual bool runsOffThread() const { return false; }
};

} // namespace quorvel::transport
