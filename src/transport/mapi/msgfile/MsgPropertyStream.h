#pragma once

#include "transport/mapi/PropertySet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace quorvel::transport::mapi {

// The "__properties_version1.0" stream of one object in an Outlook message file and the
// "__substg1.0_TTTTYYYY" streams that hold its variable-length values. Fixed-size values (PT_LONG,
// PT_BOOLEAN, PT_SYSTIME, PT_I8, PT_ERROR) sit inline in the 16-byte entries; strings and binaries get a
// stream each, their size in the entry. Free of the compound-file library so that the byte layout can be
// checked on its own.
class MsgPropertyStream {
public:
    // The header before the entries: the message at the top of the file carries the recipient and
    // attachment counters, a recipient or attachment only eight reserved bytes.
    enum class Header { TopLevelMessage, SubObject };
    static constexpr int kTopLevelHeaderSize = 32;
    static constexpr int kSubObjectHeaderSize = 8;
    static constexpr int kEntrySize = 16;

    struct Counters {
        quint32 nextRecipientId = 0;
        quint32 nextAttachmentId = 0;
        quint32 recipientCount = 0;
        quint32 attachmentCount = 0;
    };

    struct Stream {
        QString name;
        QByteArray bytes;
    };

    struct Encoded {
        QByteArray properties; // the property stream itself
        QList<Stream> streams; // one per variable-length value
    };

    // Raises MapiError (MAPI_E_INVALID_PARAMETER) for a value of a type the file cannot hold.
    static Encoded encode(const PropertySet& properties, Header header, const Counters& counters);

    // Looks up a stream of the same storage by name; nullopt when the storage has none.
    using StreamLookup = std::function<std::optional<QByteArray>(const QString& name)>;

    struct Decoded {
        PropertySet properties;
        Counters counters; // zero for a sub-object
    };

    // Raises MapiError (MAPI_E_CORRUPT_DATA) naming `where` ("the file x.msg, attachment 2") when the
    // stream is cut short, an entry's size disagrees with its stream, or a stream is missing. Entries of
    // types this layer does not hold (multi-valued, object, GUID, ...) are passed over.
    static Decoded decode(const QByteArray& properties, Header header, const StreamLookup& lookup,
                          const QString& where);

    static QString streamName(PropertyTag tag);
};

} // namespace quorvel::transport::mapi
