#include "SmtpHandOff.h"

namespace quorvel::transport {

SmtpHandOff::SmtpHandOff(SmtpSettings settings) : m_transport(std::move(settings)) {}

MailHandOff::Result SmtpHandOff::handOff(const QString&, const MailMessage& message)
{
    const SendResult sent = m_transport.send(message);
    if (sent.ok)
        return {Outcome::Accepted, {}};
    return {sent.relayFailure ? Outcome::RelayFailed : Outcome::Refused, sent.refusalText(message.to)};
}

} // namespace quorvel::transport
