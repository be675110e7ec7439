#pragma once

#include "transport/MailHandOff.h"
#include "transport/smtp/SmtpTransport.h"

namespace quorvel::transport {

// Hands a run's messages to one SMTP transport, which keeps its connection for the whole run.
class SmtpHandOff final : public MailHandOff {
public:
    // Raises QuorvelError when the settings cannot work (a port that is no number, no server), before
    // any message.
    explicit SmtpHandOff(SmtpSettings settings);

    Result handOff(const QString& employeeNumber, const MailMessage& message) override;
    void prepare(MailMessage& message) const override;
    bool runsOffThread() const override { return true; }

private:
    static Result resultOf(const SendResult& sent, const MailMessage& message);

    SmtpTransport m_transport;
};

} // namespace quorvel::transport
