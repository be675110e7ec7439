#include "transport/smtp/SmtpHandOff.h"

#include "common/QuorvelError.h"
#include "transport/mime/MessageWriter.h"

namespace quorvel::transport {

SmtpHandOff::SmtpHandOff(SmtpSettings settings) : m_transport(std::move(settings)) {}

MailHandOff::Result SmtpHandOff::handOff(const QString&, const MailMessage& message)
{
    return resultOf(m_transport.send(message), message);
}

void SmtpHandOff::prepare(MailMessage& message) const
{
    try {
        message.written = std::make_shared<const WrittenMessage>(MessageWriter::write(message));
    } catch (const QuorvelError&) {
        // Left to the hand-off, which reports it as this message's refusal.
        message.written.reset();
    }
}

MailHandOff::Result SmtpHandOff::resultOf(const SendResult& sent, const MailMessage& message)
{
    if (sent.ok)
        return {Outcome::Accepted, {}, sent.reply, sent.messageId};
    if (sent.relayFailure) // not about this recipient, so the address stays out of the text
        return {Outcome::RelayFailed,
                QStringLiteral("Error #%1, %2").arg(sent.code).arg(sent.description),
                {},
                {}};
    return {sent.answerLost ? Outcome::InDoubt : Outcome::Refused, sent.refusalText(message.to), sent.reply,
            sent.messageId};
}

} // namespace quorvel::transport
