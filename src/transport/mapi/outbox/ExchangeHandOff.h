#pragma once

#include "transport/MailHandOff.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"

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
// saved; a refused submission leaves the message in the Outbox, with its refusal noted, and the employee
// is not recorded as sent. A message the submission server accepted is sent, also when its copy cannot
// be filed in Sent Items: the operator is told once, and the copy stays where the store left it.
//
// A message carrying a run tag keeps it in its Outbox copy. When a message is sent, the messages that
// earlier runs left refused in the Outbox for the same tag (company, employee, period, cycle and kind)
// are removed: they would never go, and the employee has had this one.
class ExchangeHandOff final : public MailHandOff {
public:
    ExchangeHandOff(MailProfiles profiles, QString profileName, Operator& op,
                    MapiSession::StoreOpener opener);
    ~ExchangeHandOff() override;

    Result handOff(const QString& employeeNumber, const MailMessage& message) override;

private:
    void logOnOnce();
    void findEarlierRefusals();
    void removeEarlierRefusals(const MailMessage::RunTag& tag);

    MailProfiles m_profiles;
    QString m_profileName;
    Operator& m_operator;
    MapiSession::StoreOpener m_opener;
    std::unique_ptr<MapiSession> m_session;
    std::unique_ptr<ProfileSubmission> m_submission;
    std::optional<QString> m_logonFailure;
    // The refused messages earlier runs left in the Outbox, as found at logon.
    QList<std::pair<MailMessage::RunTag, EntryId>> m_earlierRefusals;
};

} // namespace quorvel::transport::mapi
