#include "EntryId.h"

#include <QDataStream>
#include <QIODevice>

namespace quorvel::transport::mapi {

namespace {
// Four bytes of flags (0, as in mail clients' identifiers), then our own provider mark and version.
const QByteArray kPrefix = QByteArray(4, '\0') + QByteArrayLiteral("QVRL\x01");
} // namespace

QByteArray EntryId::toBytes() const
{
    QByteArray bytes = kPrefix;
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    out << storeUri << folder << messageKey;
    return bytes;
}

std::optional<EntryId> EntryId::fromBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(kPrefix))
        return std::nullopt;
    QDataStream in(bytes.mid(kPrefix.size()));
    in.setVersion(QDataStream::Qt_6_0);
    EntryId id;
    in >> id.storeUri >> id.folder >> id.messageKey;
    if (in.status() != QDataStream::Ok || !in.atEnd() || id.storeUri.isEmpty())
        return std::nullopt;
    return id;
}

QString EntryId::toText() const
{
    return QString::fromLatin1(
        toBytes().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<EntryId> EntryId::fromText(const QString& text)
{
    const auto decoded = QByteArray::fromBase64Encoding(
        text.trimmed().toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return fromBytes(*decoded);
}

} // namespace quorvel::transport::mapi
