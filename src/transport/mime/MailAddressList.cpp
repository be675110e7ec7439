// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mime/MailAddressList.h"

#include "common/QuorvelError.h"
#include "transport/mime/GMimeLibrary.h"
#include "transport/mime/GObjectPointers.h"

#include <QRegularExpression>
#include <memory>

namespace quorvel::transport {

namespace {

struct ParserOptionsFree {
    void operator()(GMimeParserOptions* options) const { g_mime_parser_options_free(options); }
};

// The one mailbox GMime reads from the text, or null when it reads anything else (a group, a list).
QString soleMailbox(const QByteArray& text)
{
    static const std::unique_ptr<GMimeParserOptions, ParserOptionsFree> strict = [] {
        GMimeLibrary::ensureInitialised();
        std::unique_ptr<GMimeParserOptions, ParserOptionsFree> options(g_mime_parser_options_new());
        g_mime_parser_options_set_address_compliance_mode(options.get(), GMIME_RFC_COMPLIANCE_STRICT);
        return options;
    }();
    GObjectPtr<InternetAddressList> list(internet_address_list_parse(strict.get(), text.constData()));
    if (!list || internet_address_list_length(list.get()) != 1)
        return {};
    InternetAddress* address = internet_address_list_get_address(list.get(), 0);
    const char* name = internet_address_get_name(address);
    if (!INTERNET_ADDRESS_IS_MAILBOX(address) || (name && *name))
        return {};
    return QString::fromUtf8(internet_address_mailbox_get_addr(INTERNET_ADDRESS_MAILBOX(address)));
}

} // namespace

QStringList MailAddressList::parse(const QString& field, const QString& role)
{
    // GMime reads ";" as the end of a group, so the field is split here and each piece read alone.
    static const QRegularExpression separators(QStringLiteral("[;,]"));
    QStringList addresses;
    for (const QString& part : field.split(separators)) {
        // Only blanks are trimmed: a line break inside the field is never an innocent separator.
        QString address = part;
        while (address.startsWith(QLatin1Char(' ')) || address.startsWith(QLatin1Char('\t')))
            address.remove(0, 1);
        while (address.endsWith(QLatin1Char(' ')) || address.endsWith(QLatin1Char('\t')))
            address.chop(1);
        if (address.isEmpty())
            continue;
        if (!isValidAddress(address))
            throw QuorvelError(QStringLiteral("'%1' is not a valid e-mail address").arg(address));
        addresses.append(address);
    }
    if (addresses.isEmpty())
        throw QuorvelError(QStringLiteral("No %1 address given").arg(role));
    return addresses;
}

bool MailAddressList::isValidAddress(const QString& address)
{
    // Printable ASCII only, and no quoting: GMime would take a line break as the end of the address and
    // read what follows as more of them, and a quoted local part could carry "<" or ">" into SMTP commands.
    if (address.isEmpty() || address.size() > 254)
        return false;
    for (QChar c : address) {
        if (c.unicode() <= 0x20 || c.unicode() >= 0x7f || c == u'"' || c == u'\\')
            return false;
    }
    // GMime drops comments, angle brackets and a trailing dot, and reads a bare word as a local address:
    // only an address that reads back unchanged and has a domain is one.
    if (soleMailbox(address.toLatin1()) != address)
        return false;
    // GMime takes any atom for a domain; SMTP needs host names (letters, digits, inner hyphens) or a literal.
    static const QRegularExpression domain(
        QStringLiteral("@([A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*|"
                       "\\[[0-9A-Fa-f:.]+\\])$"));
    return domain.match(address).hasMatch();
}

} // namespace quorvel::transport
