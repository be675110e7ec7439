/*
 * Moves the mail server dialog's values between the settings and a form copy. Only the login flag
 * changes form on the way, from text to a bool and back.
 */
#include "settings/MailServerForm.h"

namespace quorvel::settings {

namespace {
// copyBackTo writes only these two texts, so after a save loginRequired holds exactly "true" or
// "false".
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
} // namespace

MailServerForm MailServerForm::fromSettings(const DispatchSettings& settings)
{
    MailServerForm form;
    form.smtpServer = settings.smtpServer;
    form.senderAddress = settings.senderAddress;
    form.smtpUser = settings.smtpUser;
    // The password is loaded even when login is off, so it survives a save with the box unticked.
    form.smtpPassword = settings.smtpPassword;
    form.smtpPort = settings.smtpPort;
    form.smtpSecurity = settings.smtpSecurity;
    form.caFile = settings.caFile;
    // Anything but the exact "true" (such as the unset "N") leaves the login off.
    form.isLoginRequired = settings.loginRequired == kTrue;
    return form;
}

void MailServerForm::copyBackTo(DispatchSettings& settings) const
{
    settings.smtpPort = smtpPort;
    settings.smtpSecurity = smtpSecurity;
    settings.caFile = caFile;
    settings.smtpServer = smtpServer;
    settings.senderAddress = senderAddress;
    settings.smtpUser = smtpUser;
    settings.smtpPassword = smtpPassword;
    // A loaded "N" comes back as "false" after a save, even when nothing was changed.
    settings.loginRequired = isLoginRequired ? kTrue : kFalse;
}

QString serverPanelText(const DispatchSettings& settings)
{
    // No space is added: "mail.local" gives "Server:mail.local".
    return QStringLiteral("Server:") + settings.smtpServer;
}

} // namespace quorvel::settings
