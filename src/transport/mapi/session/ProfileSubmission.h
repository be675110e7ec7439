#pragma once

#include "transport/SendResult.h"
#include "transport/smtp/SmtpSettings.h"

#include <QByteArray>
#include <QStringList>
#include <memory>

namespace quorvel::transport {
class SmtpTransport;
}

namespace quorvel::transport::mapi {

struct MailProfile;

// Submits a profile's messages: the SMTP server its SUBMIT URL names, with the profile's security mode,
// login, password and trusted certificates, over one connection kept for the whole session (the SMTP
// transport's rules for retries, time-outs and relay failures apply unchanged).
class ProfileSubmission {
public:
    // Throws MapiError (MAPI_E_UNCONFIGURED) naming the profile when SUBMIT is missing or malformed.
    ProfileSubmission(const MailProfile& profile, const QString& password);
    ~ProfileSubmission();

    // The SMTP settings the SUBMIT URL and the profile give; exposed for checks and tests.
    static SmtpSettings settingsFor(const MailProfile& profile, const QString& password);

    SendResult submit(const QByteArray& content, const QString& sender, const QStringList& recipients);

private:
    std::unique_ptr<SmtpTransport> m_transport;
};

} // namespace quorvel::transport::mapi
