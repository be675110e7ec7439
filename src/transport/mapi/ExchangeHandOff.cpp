/*
 * Hands each message to a profile's mail store over one session. The first handOff logs on and
 * keeps the session, plus a submission connection built from its profile and password, and later
 * calls reuse both. Each message is then made as an Outbox item, saved and submitted. The save's
 * outcome and any refused submission are turned into the run's outcomes.
 */
#include "ExchangeHandOff.h"

#include "MailProfiles.h"
#include "MapiErrorText.h"
#include "MapiStatusTexts.h"
#include "OutboxMessage.h"
#include "ProfileSubmission.h"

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
    // Both states last for the rest of the object's life: after one logon, whether it worked or
    // failed, no later call logs on again.
    if (m_session || m_logonFailure)
        return;
    try {
        auto session = MapiSession::logon(m_profiles, m_profileName, m_operator, m_opener);
        // The session is moved in only once the submission exists, so a failure here leaves
        // m_session empty next to the recorded failure text.
        m_submission = std::make_unique<ProfileSubmission>(session->profile(), session->password());
        m_session = std::move(session);
    } catch (const MapiError& error) {
        // Said once; every later message of the run is not tried (the run stops on RelayFailed).
        m_logonFailure = MapiStatusTexts::logonFailure(error.code()).text + QStringLiteral("\r\n\r\n") +
                         MapiErrorText::format(&error.info(), error.code());
    }
}

MailHandOff::Result ExchangeHandOff::handOff(const QString& employeeNumber, const MailMessage& message)
{
    Q_UNUSED(employeeNumber);
    logOnOnce();
    if (m_logonFailure)
        return {Outcome::RelayFailed, *m_logonFailure};

    OutboxMessage outbox(*m_session);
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
    try {
        outbox.submit(*m_submission);
    } catch (const SubmissionRefused& refused) {
        QString text = MapiErrorText::format(&refused.info(), refused.code());
        // A resolve failure that still let the message be saved is shown only when the submission
        // is then refused, and its text goes before the refusal's.
        if (resolveFailure)
            text = MapiErrorText::format(&resolveFailure->info(), resolveFailure->code()) + text;
        return {refused.relayFailure() ? Outcome::RelayFailed : Outcome::Refused, text};
    }
    // Accepted here carries no relay reply and no Message-ID, so both stay empty.
    return {Outcome::Accepted, {}};
}

} // namespace quorvel::transport::mapi
