#include "transport/mapi/outbox/ExchangeHandOff.h"

#include "common/Operator.h"
#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/MapiStatusTexts.h"
#include "transport/mapi/outbox/OutboxMessage.h"
#include "transport/mapi/outbox/OutboxQueue.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/ProfileSubmission.h"

namespace quorvel::transport::mapi {

ExchangeHandOff::ExchangeHandOff(MailProfiles profiles, QString profileName, Operator& op,
                                 MapiSession::StoreOpener opener)
    : m_profiles(std::move(profiles)), m_profileName(std::move(profileName)), m_operator(op),
      m_opener(std::move(opener))
{
}

ExchangeHandOff::~ExchangeHandOff() = default;

void ExchangeHandOff::logOnOnce()
{
    if (m_session || m_logonFailure)
        return;
    try {
        auto session = MapiSession::logon(m_profiles, m_profileName, m_operator, m_opener);
        m_submission = std::make_unique<ProfileSubmission>(session->profile(), session->password());
        m_session = std::move(session);
        findEarlierRefusals();
    } catch (const MapiError& error) {
        // Said once; every later message of the run is not tried (the run stops on RelayFailed).
        m_logonFailure = MapiStatusTexts::logonFailure(error.code()).text + QStringLiteral("\r\n\r\n") +
                         MapiErrorText::format(&error.info(), error.code());
    }
}

void ExchangeHandOff::findEarlierRefusals()
{
    // Read once: what earlier runs left. The Outbox is not read again for every message of this run.
    try {
        for (const OutboxQueue::Entry& entry : OutboxQueue(*m_session).entries())
            if (entry.state == OutboxQueue::State::Refused && entry.note.tag)
                m_earlierRefusals.append({*entry.note.tag, entry.id});
    } catch (const MapiError&) {
        // An Outbox that cannot be read now is no reason to hold the run: its refusals stay listed by
        // "quorvel-cli mailbox outbox" until a later run or the operator removes them.
        m_earlierRefusals.clear();
    }
}

void ExchangeHandOff::removeEarlierRefusals(const MailMessage::RunTag& tag)
{
    for (qsizetype i = m_earlierRefusals.size() - 1; i >= 0; --i) {
        if (m_earlierRefusals.at(i).first != tag)
            continue;
        try {
            m_session->deleteMessage(m_earlierRefusals.at(i).second);
        } catch (const MapiError&) {
            // Gone already, or the store will not: it stays listed for the operator to discard.
        }
        m_earlierRefusals.removeAt(i);
    }
}

MailHandOff::Result ExchangeHandOff::handOff(const QString& employeeNumber, const MailMessage& message)
{
    logOnOnce();
    if (m_logonFailure)
        return {Outcome::RelayFailed, *m_logonFailure};

    OutboxMessage outbox(*m_session);
    outbox.setRunTag(message.runTag);
    if (!message.from.isEmpty())
        outbox.message().properties.set(PropertyValue::string(PR_SENDER_EMAIL_ADDRESS_W, message.from));
    outbox.attachFile(message.attachmentPath);

    std::optional<MapiError> resolveFailure;
    switch (outbox.save(message.subject, message.to, {}, {}, message.body, &resolveFailure)) {
    case OutboxMessage::SaveOutcome::MissingSubject:
        return {Outcome::Refused, OutboxMessage::subjectMissingText()};
    case OutboxMessage::SaveOutcome::MissingRecipient:
        return {Outcome::Refused, OutboxMessage::recipientMissingText()};
    case OutboxMessage::SaveOutcome::Saved:
        break;
    }
    std::optional<MapiError> filingFailure;
    try {
        filingFailure = outbox.submit(*m_submission);
    } catch (const SubmissionRefused& refused) {
        QString text = MapiErrorText::format(&refused.info(), refused.code());
        if (resolveFailure)
            text = MapiErrorText::format(&resolveFailure->info(), resolveFailure->code()) +
                   QStringLiteral("\r\n\r\n") + text;
        try {
            outbox.noteRefusal(text);
        } catch (const MapiError&) {
            // The message stays in the Outbox without its refusal; the refusal itself is reported.
        }
        return {refused.relayFailure() ? Outcome::RelayFailed
                : refused.answerLost() ? Outcome::InDoubt
                                       : Outcome::Refused,
                text,
                {},
                outbox.messageId()};
    }
    // The submission server has the message: whatever became of its copy, it was sent and must not go
    // again.
    if (filingFailure)
        m_operator.warn(QStringLiteral("The payslip of %1 was sent, but its copy could not be filed in Sent "
                                       "Items: %2")
                            .arg(employeeNumber, filingFailure->text()));
    if (message.runTag)
        removeEarlierRefusals(*message.runTag);
    // The journal keeps the Message-ID: it finds the copy in Sent Items again.
    return {Outcome::Accepted, {}, {}, outbox.messageId()};
}

} // namespace quorvel::transport::mapi
