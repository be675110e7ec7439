/*
 * Fills a run's findings for the mail-profile path. It logs on to the named profile through
 * MapiSession, derives SMTP settings for the profile's submission server and hands them to the
 * relay check. Each outcome becomes either the relay note or the relay problem. A logon failure or
 * a failed or throwing relay check sets only relayProblem, with the error's own text. Only a check
 * that succeeds sets relayNote, which names the opened store and the answering server.
 */
#include "dispatch/run/MailProfileCheck.h"

#include "transport/mapi/MapiErrorText.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/ProfileSubmission.h"
#include "transport/smtp/SmtpTransport.h"

namespace quorvel::dispatch {

using namespace transport::mapi;

MailProfileCheck::MailProfileCheck(Operator& op, PreflightCheck::RelayCheck relayCheck,
                                   std::optional<MailProfiles> profiles, QString profileName,
                                   MapiSession::StoreOpener opener)
    : m_operator(op), m_relayCheck(std::move(relayCheck)), m_profiles(std::move(profiles)),
      m_profileName(profileName.isEmpty() ? MailProfiles::kDefaultProfile : std::move(profileName)),
      m_opener(std::move(opener))
{
    // Without a check passed in, the real SMTP probe is used, the same default PreflightCheck sets
    // for itself.
    if (!m_relayCheck)
        m_relayCheck = [](const transport::SmtpSettings& relay) {
            return transport::SmtpTransport(relay).checkRelay();
        };
}

MailProfileCheck::~MailProfileCheck() = default;

void MailProfileCheck::run(PreflightFindings& findings)
{
    const QString profile = QStringLiteral("the mail profile \"%1\"").arg(m_profileName);
    std::unique_ptr<MapiSession> session;
    try {
        // Created on the first run() and kept, so a later run() reuses the same profiles.
        if (!m_profiles)
            m_profiles.emplace();
        session = MapiSession::logon(*m_profiles, m_profileName, m_operator, m_opener);
    } catch (const MapiError& error) {
        // MapiError is caught ahead of QuorvelError, so a logon failure reads "cannot log on to
        // its mail store" and any other error reads "cannot be read"; either way run() stops here.
        findings.relayProblem = QStringLiteral("no SMTP server is set, and %1 cannot log on to its mail "
                                               "store: %2")
                                    .arg(profile, error.text());
        return;
    } catch (const QuorvelError& error) {
        findings.relayProblem =
            QStringLiteral("no SMTP server is set, and %1 cannot be read: %2").arg(profile, error.text());
        return;
    }
    const QString storeNote = QStringLiteral("no SMTP server is set: %1 is used; its mail store %2 opens")
                                  .arg(profile, session->store().uri());
    // A throw while deriving the submission settings or probing the server also becomes the relay
    // problem, prefixed by the store note so the operator still sees that the store opened.
    try {
        const transport::SmtpSettings relay =
            ProfileSubmission::settingsFor(session->profile(), session->password());
        const transport::SendResult checked = m_relayCheck(relay);
        if (checked.ok)
            findings.relayNote =
                storeNote + QStringLiteral("; its submission server %1 answers; TLS and login "
                                           "as set were accepted")
                                .arg(PreflightCheck::relayName(relay));
        else
            findings.relayProblem = storeNote + QStringLiteral(", but its submission server %1 cannot be "
                                                               "used: Error #%2, %3")
                                                    .arg(PreflightCheck::relayName(relay))
                                                    .arg(checked.code)
                                                    .arg(checked.description);
    } catch (const QuorvelError& error) {
        findings.relayProblem =
            storeNote + QStringLiteral(", but its submission server cannot be used: ") + error.text();
    }
}

} // namespace quorvel::dispatch
