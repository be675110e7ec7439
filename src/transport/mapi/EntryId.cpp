#include "transport/mapi/EntryId.h"

#include <QDataStream>
#include <QIODevice>

namespace quorvel::transport::mapi {

namespace {
// Four bytes of flags (0, as in mail clients' identifiers), then our own provider mark and version.
const QByteArray kPrefix = QByteArray(4, '\0') + QByteArrayLiteral("QVRL\x02");
constexpr QChar kFolderSeparator = QChar(0x1F);
} // namespace

QByteArray EntryId::toBytes() const
{
    QByteArray bytes = kPrefix;
    QDataStream out(&bytes, QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_0);
    // UTF-8 keeps the printed form short; the folder names are joined by a character no name holds.
    out << storeUri.toUtf8() << folder.join(kFolderSeparator).toUtf8() << messageKey.toUtf8();
    return bytes;
}

std::optional<EntryId> EntryId::fromBytes(const QByteArray& bytes)
{
    if (!bytes.startsWith(kPrefix))
        return std::nullopt;
    QDataStream in(bytes.mid(kPrefix.size()));
    in.setVersion(QDataStream::Qt_6_0);
    QByteArray store;
    QByteArray folder;
    QByteArray key;
    in >> store >> folder >> key;
    EntryId id{QString::fromUtf8(store), {}, QString::fromUtf8(key)};
    if (!folder.isEmpty())
        id.folder = QString::fromUtf8(folder).split(kFolderSeparator);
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
