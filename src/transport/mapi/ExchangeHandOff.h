#pragma once

#include "MailProfiles.h"
#include "MapiSession.h"
#include "transport/smtp/MailHandOff.h"

#include <memory>
#include <optional>

namespace quorvel {
class Operator;
}

namespace quorvel::transport::mapi {

class ProfileSubmission;

// Hands a run's messages to the mail store of a profile: each message is created in the Outbox with its
// recipients, subject, body and attachment, saved, and submitted through the profile's submission
// server; accepted, its copy is moved to Sent Items. The session is opened at the first message and kept
// for the run (one logon, one submission connection).
//
// A logon or store failure is the relay's failure: the run stops with the text. A message without
// subject or address is refused ("Subject is missing!", "Recipient To is missing!") and nothing is
// saved; a refused submission leaves the message in the Outbox and the employee is not recorded as sent.
class ExchangeHandOff final : public MailHandOff {
public:
    ExchangeHandOff(MailProfiles profiles, QString profileName, Operator& op,
                    MapiSession::StoreOpener opener);
    ~ExchangeHandOff() override;

    Result handOff(const QString& employeeNumber, const MailMessage& message) override;

private:
    void logOnOnce();

    MailProfiles m_profiles;
    QString m_profileName;
    Operator& m_operator;
    MapiSession::StoreOpener m_opener;
    std::unique_ptr<MapiSession> m_session;
    std::unique_ptr<ProfileSubmission> m_submission;
    std::optional<QString> m_logonFailure;
};

} // namespace quorvel::transport::mapi
