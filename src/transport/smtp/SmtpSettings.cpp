#include "transport/smtp/SmtpSettings.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::transport {

SmtpSecurity SmtpSettings::security() const
{
    // "N" is what a missing setting reads as; it must not switch TLS on.
    if (SSLMODE.isEmpty() || SSLMODE == QLatin1String("None") || SSLMODE == QLatin1String("N"))
        return SmtpSecurity::Plain;
    if (SSLMODE == QLatin1String("Use StartTLS"))
        return SmtpSecurity::StartTls;
    return SmtpSecurity::ImplicitTls;
}

bool SmtpSettings::loginEnabled() const
{
    return loginRequired == QLatin1String("true");
}

int SmtpSettings::port() const
{
    if (MAIL_port.isEmpty())
        return security() == SmtpSecurity::ImplicitTls ? 465 : 25;

    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(MAIL_port).hasMatch())
        throw QuorvelError(QStringLiteral("'%1' is not a valid integer value").arg(MAIL_port));
    bool ok = false;
    const int value = MAIL_port.toInt(&ok);
    if (!ok || value < 1 || value > 65535)
        throw QuorvelError(
            QStringLiteral("'%1' is not a valid SMTP port number (1 to 65535 expected)").arg(MAIL_port));
    return value;
}

void SmtpSettings::validate() const
{
    port();
}

} // namespace quorvel::transport
