/*
 * Turns the text a profile holds into a StoreAddress, writes it back in full form, and opens the
 * store it names. A Maildir address becomes an absolute, cleaned path. An IMAP address is split
 * into user, host and port, with the scheme giving the default port. Each rejection goes through
 * refuse, which throws MapiError with MAPI_E_INVALID_PARAMETER and quotes the text as given, so
 * parse returns only a complete address.
 */
#include "transport/mapi/store/StoreAddress.h"

#include "transport/mapi/store/ImapStore.h"
#include "transport/mapi/store/MaildirStore.h"
#include "transport/mapi/store/StoreErrors.h"

#include <QDir>
#include <QUrl>
#include <arpa/inet.h>

namespace quorvel::transport::mapi {

namespace {

[[noreturn]] void refuse(const QString& text, const QString& why)
{
    store::fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("Mail store address"),
                QStringLiteral("\"%1\" is no mail store address: %2").arg(text, why));
}

} // namespace

StoreAddress StoreAddress::parse(const QString& text, const QString& baseFolder)
{
    const QString trimmed = text.trimmed();
    StoreAddress address;
    if (trimmed.startsWith(QLatin1String("maildir:"), Qt::CaseInsensitive)) {
        // 8 skips "maildir:", which is matched in any letter case.
        QString path = trimmed.mid(8);
        if (path.isEmpty())
            refuse(text, QStringLiteral("the Maildir folder is missing (maildir:/path/to/Maildir)"));
        // Only "~" alone or before "/" is expanded; "~user" stays a relative path.
        if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
            path = QDir::homePath() + path.mid(1);
        if (QDir::isRelativePath(path)) {
            // A relative path needs an absolute base: "Mail" with base "/home/a/profile" gives
            // "/home/a/profile/Mail".
            if (baseFolder.isEmpty() || QDir::isRelativePath(baseFolder))
                refuse(text, QStringLiteral("the Maildir folder must be an absolute path"));
            path = QDir(baseFolder).absoluteFilePath(path);
        }
        address.m_kind = Kind::Maildir;
        address.m_path = QDir::cleanPath(path);
        return address;
    }

    qsizetype rest = 0;
    if (trimmed.startsWith(QLatin1String("imaps://"), Qt::CaseInsensitive)) {
        address.m_kind = Kind::Imaps;
        address.m_port = 993;
        rest = 8;
    } else if (trimmed.startsWith(QLatin1String("imap://"), Qt::CaseInsensitive)) {
        address.m_kind = Kind::Imap;
        address.m_port = 143;
        rest = 7;
    } else {
        refuse(text, QStringLiteral("it must start with maildir:, imap:// or imaps://"));
    }
    QString authority = trimmed.mid(rest);
    if (authority.endsWith(QLatin1Char('/')))
        authority.chop(1);
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at <= 0)
        refuse(text, QStringLiteral("the user is missing (imap://USER@HOST)"));
    address.m_user = QUrl::fromPercentEncoding(authority.left(at).toUtf8());
    QString hostPort = authority.mid(at + 1);
    QString portText;
    // Inside brackets the colons belong to the host: "[::1]:1430" gives host "::1" and port text
    // "1430".
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close < 0)
            refuse(text, QStringLiteral("the IPv6 address has no closing \"]\""));
        address.m_host = hostPort.mid(1, close - 1);
        const QString after = hostPort.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            refuse(text, QStringLiteral("unexpected \"%1\" after the host").arg(after));
        portText = after.mid(1);
        in6_addr ipv6{};
        if (inet_pton(AF_INET6, address.m_host.toLatin1().constData(), &ipv6) != 1)
            refuse(text, QStringLiteral("\"%1\" is no IPv6 address").arg(address.m_host));
        if (!after.isEmpty() && portText.isEmpty())
            refuse(text, QStringLiteral("the port after \":\" is missing"));
    } else {
        // Without brackets the first ":" starts the port, so "fe80::1" gives host "fe80" and port
        // text ":1", which the port check refuses.
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        address.m_host = colon < 0 ? hostPort : hostPort.left(colon);
        if (colon >= 0) {
            portText = hostPort.mid(colon + 1);
            if (portText.isEmpty())
                refuse(text, QStringLiteral("the port after \":\" is missing"));
        }
    }
    if (address.m_host.isEmpty())
        refuse(text, QStringLiteral("the server is missing (imap://USER@HOST)"));
    for (const QChar c : std::as_const(address.m_host)) {
        if (c.isSpace() || c == u'/' || c == u'@' || c == u'?' || c == u'#' || c == u'[' || c == u']')
            refuse(text, QStringLiteral("\"%1\" is no server name").arg(address.m_host));
    }
    if (!portText.isEmpty()) {
        bool ok = false;
        const uint port = portText.toUInt(&ok);
        // Besides failing to parse or leaving the range (0 and 65536 fail), a port text must start
        // with a digit.
        if (!ok || port == 0 || port > 65535 || !portText.front().isDigit())
            refuse(text, QStringLiteral("\"%1\" is no port number (1 to 65535)").arg(portText));
        address.m_port = static_cast<quint16>(port);
    }
    return address;
}

QString StoreAddress::uri() const
{
    if (m_kind == Kind::Maildir)
        return QStringLiteral("maildir:") + m_path;
    const QString host =
        m_host.contains(QLatin1Char(':')) ? QLatin1Char('[') + m_host + QLatin1Char(']') : m_host;
    return QStringLiteral("%1://%2@%3:%4")
        .arg(m_kind == Kind::Imaps ? QStringLiteral("imaps") : QStringLiteral("imap"), m_user, host)
        .arg(m_port);
}

std::unique_ptr<MessageStore> StoreAddress::open(const QString& password, const QString& caFile) const
{
    // The password and the certificate file matter only for IMAP.
    if (m_kind == Kind::Maildir)
        return std::make_unique<MaildirStore>(m_path);
    return std::make_unique<ImapStore>(*this, password, caFile);
}

} // namespace quorvel::transport::mapi
