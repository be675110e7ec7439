#include "settings/MailServerForm.h"

namespace quorvel::settings {

namespace {
const QString kTrue = QStringLiteral("true");
const QString kFalse = QStringLiteral("false");
} // namespace

MailServerForm MailServerForm::fromSettings(const DispatchSettings& settings)
{
    MailServerForm form;
    form.smtpip = settings.smtpip;
    form.emailusr = settings.emailusr;
    form.username = settings.username;
    form.UserPass = settings.UserPass;
    form.MAIL_port = settings.MAIL_port;
    form.SSLMODE = settings.SSLMODE;
    form.caFile = settings.caFile;
    // Anything but the exact "true" (such as the unset "N") leaves the login off.
    form.isLoginRequired = settings.loginRequired == kTrue;
    return form;
}

void MailServerForm::copyBackTo(DispatchSettings& settings) const
{
    settings.MAIL_port = MAIL_port;
    settings.SSLMODE = SSLMODE;
    settings.caFile = caFile;
    settings.smtpip = smtpip;
    settings.emailusr = emailusr;
    settings.username = username;
    settings.UserPass = UserPass;
    settings.loginRequired = isLoginRequired ? kTrue : kFalse;
}

QString serverPanelText(const DispatchSettings& settings)
{
    return QStringLiteral("Server:") + settings.smtpip;
}

} // namespace quorvel::settings
