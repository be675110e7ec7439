#include "SmtpHandOff.h"

namespace quorvel::transport {

SmtpHandOff::SmtpHandOff(SmtpSettings settings) : m_transport(std::move(settings)) {}

MailHandOff::Result SmtpHandOff::handOff(const QString&, const MailMessage& message)
{
    const SendResult sent = m_transport.send(message);
    if (sent.ok)
        return {Outcome::Accepted, {}, sent.reply, sent.messageId};
    if (sent.relayFailure) // not about this recipient, so the address stays out of the text
        return {Outcome::RelayFailed,
                QStringLiteral("Error #%1, %2").arg(sent.code).arg(sent.description),
                {},
                {}};
    return {Outcome::Refused, sent.refusalText(message.to), sent.reply, sent.messageId};
}

} // namespace quorvel::transport
