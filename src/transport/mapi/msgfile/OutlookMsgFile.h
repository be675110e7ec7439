#pragma once

#include "transport/mapi/MapiMessage.h"

#include <QByteArray>
#include <QString>

namespace quorvel::transport::mapi {

// One message as an Outlook message file (.msg): a compound file whose root storage holds the message's
// property stream and value streams, a storage per recipient and per attachment, and an empty named
// property map. Files are written so that other mail programs and converters open them.
class OutlookMsgFile {
public:
    // Writes to a temporary name beside path and renames it into place, owner-only (0600): a failure
    // leaves no partial file. Raises MapiError naming the file.
    static void write(const MapiMessage& message, const QString& path);
    // The file's bytes, as write() stores them.
    static QByteArray toBytes(const MapiMessage& message);

    // Raises MapiError: MAPI_E_NOT_FOUND / MAPI_E_NO_ACCESS when the file cannot be opened,
    // MAPI_E_CORRUPT_DATA naming the file and the fault when it is no sound message file.
    static MapiMessage read(const QString& path);
    // The same for bytes in memory; name stands for them in error texts.
    static MapiMessage read(const QByteArray& bytes,
                            const QString& name = QStringLiteral("the message data"));
};

} // namespace quorvel::transport::mapi
