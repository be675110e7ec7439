#pragma once

#include "dispatch/run/PreflightCheck.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"

#include <optional>

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// The check of the mail profile a run without SMTP server sends through, as the relay check does it for
// an SMTP server: logs on to the profile's store (asking for its password when the profile holds none)
// and checks its submission server (connect, TLS verified, login, NOOP and QUIT: no message). Sends
// nothing and changes nothing beyond what a logon does (the standard folders exist afterwards).
class MailProfileCheck {
public:
    // profiles: nothing reads the user's profiles file until run().
    MailProfileCheck(
        Operator& op, PreflightCheck::RelayCheck relayCheck,
        std::optional<transport::mapi::MailProfiles> profiles = std::nullopt, QString profileName = {},
        transport::mapi::MapiSession::StoreOpener opener = transport::mapi::MapiSession::realStores());
    ~MailProfileCheck();

    // Sets the findings' relay note ("the mail profile "Default": store ... opens; submission server
    // host:port answers ...") or their relay problem (which then blocks the run).
    void run(PreflightFindings& findings);

private:
    Operator& m_operator;
    PreflightCheck::RelayCheck m_relayCheck;
    std::optional<transport::mapi::MailProfiles> m_profiles;
    QString m_profileName;
    transport::mapi::MapiSession::StoreOpener m_opener;
};

} // namespace quorvel::dispatch
