/*
 * Builds an SMTP transport from a mail profile's SUBMIT address and settings, then passes prepared
 * message bytes to it for sending. settingsFor turns the profile into SmtpSettings; the
 * constructor reports any failure of that step, or of the transport's setup, as an unconfigured
 * profile; and submit wraps each message for the transport.
 */
#include "transport/mapi/session/ProfileSubmission.h"

#include "transport/mapi/MapiError.h"
#include "transport/mapi/session/MailProfile.h"
#include "transport/smtp/SmtpTransport.h"

#include <QUrl>

namespace quorvel::transport::mapi {

namespace {

MapiError notConfigured(const MailProfile& profile, const QString& why)
{
    MapiErrorInfo info;
    info.component = QStringLiteral("Mail submission");
    info.text = QStringLiteral("The mail profile \"%1\" cannot send: %2").arg(profile.name, why);
    return MapiError(MAPI_E_UNCONFIGURED, info);
}

} // namespace

SmtpSettings ProfileSubmission::settingsFor(const MailProfile& profile, const QString& password)
{
    const QString text = profile.submit.trimmed();
    if (text.isEmpty())
        throw notConfigured(profile, QStringLiteral("it names no submission server (SUBMIT)."));
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")))
        throw notConfigured(profile,
                            QStringLiteral("SUBMIT '%1' is not an smtp:// or smtps:// address.").arg(text));

    SmtpSettings settings;
    settings.host = url.host();
    // An explicit sslMode overrides what the scheme implies; without one, smtps means implicit TLS
    // and smtp means STARTTLS.
    if (!profile.sslMode.isEmpty())
        settings.security = SmtpSettings::securityFromText(profile.sslMode);
    else
        settings.security =
            scheme == QLatin1String("smtps") ? SmtpSecurity::ImplicitTls : SmtpSecurity::StartTls;
    // QUrl gives -1 for an address without a port, so the default port for the chosen security is
    // used instead.
    settings.port = url.port() > 0 ? url.port() : SmtpSettings::portFromText(QString(), settings.security);
    const QString user = url.userName(QUrl::FullyDecoded);
    // Logging in is turned on only when the address carries a user name.
    settings.login = !user.isEmpty();
    settings.user = user;
    settings.password = password;
    settings.sender = profile.sender;
    settings.caFile = profile.caFile;
    return settings;
}

ProfileSubmission::ProfileSubmission(const MailProfile& profile, const QString& password)
{
    try {
        m_transport = std::make_unique<SmtpTransport>(settingsFor(profile, password));
    } catch (const MapiError&) {
        throw;
    } catch (const QuorvelError& error) {
        throw notConfigured(profile, error.text());
    }
}

ProfileSubmission::~ProfileSubmission() = default;

SendResult ProfileSubmission::submit(const QByteArray& content, const QString& sender,
                                     const QStringList& recipients)
{
    WrittenMessage mail;
    mail.content = content;
    mail.sender = sender;
    mail.recipients = recipients;
    mail.attached = true;
    return m_transport->sendPrepared(mail);
}

} // namespace quorvel::transport::mapi
