#include "transport/MailAddressList.h"

#include "common/QuorvelError.h"

#include <QRegularExpression>

namespace quorvel::transport {

QStringList MailAddressList::parse(const QString& field, const QString& role)
{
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
    // Local part: the atom characters of RFC 5322 and dots between them. Domain: dot-separated labels of
    // letters, digits and hyphens, or an address literal in brackets.
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*"
                       "@("
                       "[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)*"
                       "|\\[[0-9A-Fa-f:.]+\\]"
                       ")$"));
    return address.size() <= 254 && pattern.match(address).hasMatch();
}

} // namespace quorvel::transport
