/*
 * Turns the settings file's texts into typed SmtpSettings, keeping the time-outs, CA file and
 * connection limit of the tuning value passed in.
 */
#include "transport/smtp/SmtpSettings.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>
#include <utility>

namespace quorvel::transport {

SmtpSettings SmtpSettings::fromTexts(const Texts& texts, SmtpSettings tuning)
{
    SmtpSettings settings = std::move(tuning);
    settings.host = texts.host;
    settings.security = securityFromText(texts.security);
    // Security must be parsed first: an empty port text takes its default from it.
    settings.port = portFromText(texts.port, settings.security);
    settings.login = texts.loginRequired == QLatin1String("true");
    settings.user = texts.user;
    settings.password = texts.password;
    settings.sender = texts.sender;
    return settings;
}

SmtpSettings SmtpSettings::fromTexts(const Texts& texts)
{
    return fromTexts(texts, SmtpSettings());
}

SmtpSecurity SmtpSettings::securityFromText(const QString& text)
{
    // "N" is what a missing setting reads as; it must not switch TLS on.
    if (text.isEmpty() || text == QLatin1String("None") || text == QLatin1String("N"))
        return SmtpSecurity::Plain;
    if (text == QLatin1String("Use StartTLS"))
        return SmtpSecurity::StartTls;
    // Any other text, an unknown or misspelt one included, selects implicit TLS.
    return SmtpSecurity::ImplicitTls;
}

int SmtpSettings::portFromText(const QString& text, SmtpSecurity security)
{
    if (text.isEmpty())
        return security == SmtpSecurity::ImplicitTls ? 465 : 25;

    // Only an optional sign and digits pass, so "25 " or "0x19" gets the integer message; "+25"
    // passes and gives 25.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    if (!decimal.match(text).hasMatch())
        throw QuorvelError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    bool ok = false;
    const int value = text.toInt(&ok);
    // ok is false for digit strings beyond int's range, such as "99999999999", which the pattern
    // lets through; those get the port message, as do "0" and "70000".
    if (!ok || value < 1 || value > 65535)
        throw QuorvelError(
            QStringLiteral("'%1' is not a valid SMTP port number (1 to 65535 expected)").arg(text));
    return value;
}

} // namespace quorvel::transport
