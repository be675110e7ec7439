#pragma once

#include "transport/mapi/PropertySet.h"

#include <QList>
#include <functional>
#include <memory>

namespace quorvel::transport::mapi {

// Takes the bytes of an attachment piece by piece.
using ByteSink = std::function<void(const char* data, qint64 size)>;

// The bytes of an attachment that stay in their source until they are asked for: a part of a large stored
// message is decoded only when it is saved, not when the message is opened.
class AttachmentContent {
public:
    virtual ~AttachmentContent() = default;
    virtual qint64 size() const = 0;
    // Gives the bytes to sink in order, one piece at a time.
    virtual void read(const ByteSink& sink) const = 0;
};

// One attachment: PR_ATTACH_NUM, PR_ATTACH_METHOD, PR_ATTACH_FILENAME_W, PR_ATTACH_LONG_FILENAME_W,
// PR_DISPLAY_NAME_W, PR_ATTACH_SIZE, PR_ATTACH_MIME_TAG_W, PR_ATTACH_DATA_BIN (the bytes), and optionally
// PR_ATTACH_RENDERING / PR_RENDERING_POSITION. The bytes are either PR_ATTACH_DATA_BIN or, for an
// attachment read from a store, content; data() and readData() give them either way.
struct MapiAttachment {
    PropertySet properties;
    std::shared_ptr<const AttachmentContent> content = {};

    bool hasData() const { return content || properties.has(PR_ATTACH_DATA_BIN); }
    qint64 dataSize() const
    {
        return content ? content->size() : properties.binary(PR_ATTACH_DATA_BIN).size();
    }
    QByteArray data() const
    {
        if (!content)
            return properties.binary(PR_ATTACH_DATA_BIN);
        QByteArray bytes;
        bytes.reserve(qsizetype(content->size()));
        content->read([&bytes](const char* data, qint64 size) { bytes.append(data, qsizetype(size)); });
        return bytes;
    }
    void readData(const ByteSink& sink) const
    {
        if (content) {
            content->read(sink);
            return;
        }
        const QByteArray bytes = properties.binary(PR_ATTACH_DATA_BIN);
        sink(bytes.constData(), bytes.size());
    }
    // The properties with PR_ATTACH_DATA_BIN filled in, for writers that store every property.
    PropertySet withData() const
    {
        PropertySet all = properties;
        if (content)
            all.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, data()));
        return all;
    }
    bool operator==(const MapiAttachment&) const = default;
};

// One recipient: PR_EMAIL_ADDRESS_W, PR_ADDRTYPE_W ("SMTP"), PR_DISPLAY_NAME_W, PR_RECIPIENT_TYPE.
struct MapiRecipient {
    PropertySet properties;
    bool operator==(const MapiRecipient&) const = default;
};

// A whole message as the layer handles it between a store, a .msg file and the windows: the message's
// own properties (subject, class, bodies, sender, times, flags, size), its recipients and attachments.
struct MapiMessage {
    PropertySet properties;
    QList<MapiRecipient> recipients;
    QList<MapiAttachment> attachments;
    // The parts of a stored message that its HTML body shows by Content-ID (cid:), each with
    // PR_ATTACH_CONTENT_ID_W and PR_ATTACH_MIME_TAG_W: for the viewer only. An unnamed one is part of the
    // body, not a file, so it is never listed, saved or sent; a named one is an attachment as well.
    QList<MapiAttachment> inlineParts;
    bool operator==(const MapiMessage&) const = default;
};

} // namespace quorvel::transport::mapi
