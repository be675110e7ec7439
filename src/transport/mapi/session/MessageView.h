#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/MapiMessage.h"
#include "transport/mapi/session/MapiSession.h"

#include <QList>
#include <QString>
#include <optional>

namespace quorvel::transport::mapi {

// One message opened for reading: the texts the message viewer shows, its attachments, and saving an
// attachment or the whole message as an Outlook message file. Opening marks the message read (no read
// receipt is ever sent); a store that cannot be written leaves it as it was.
class MessageView {
public:
    enum class BodyKind { Plain, RichText, Html };

    struct Attachment {
        QString name; // the file name, or "No Name"
        qint32 number = 0;
        qint32 method = 0;
        QString line; // the attachment list's text: name + " -> " + kilobytes + " K"
    };

    // Throws MapiError when the message cannot be opened, and whatever progress throws (which is told
    // how far the reading of the message's bytes, then of its parts, has come).
    MessageView(MapiSession& session, const EntryId& message, const MapiSession::ReadProgress& progress = {});
    // For a message already in memory (a loaded .msg file); nothing is marked.
    explicit MessageView(MapiMessage message);

    const MapiMessage& message() const { return m_message; }
    // Why opening could not mark the message read (a store that cannot be written), or nothing.
    const std::optional<MapiError>& markReadFailure() const { return m_markReadFailure; }
    QString messageClass() const; // or "Not Defined"
    QString subject() const;      // or "No Subject"
    QString sender() const;       // or empty
    // The To and Cc recipients, "Name <address>" (or the address alone), "; " between them.
    QString to() const;
    QString cc() const;
    // When the message was written (its Date header), else when the store took it, in the list's format;
    // empty when neither is known.
    QString date() const;
    // "True"/"False" from PR_HASATTACH, or the number of attachments when there are any.
    QString attachmentsLabel() const;

    BodyKind bodyKind() const { return m_bodyKind; }
    // Plain text, or HTML for RichText and Html bodies (RTF shown as its text or its HTML). The HTML is
    // the sender's own: whatever shows it loads nothing it names but the message's inline parts
    // (inlinePart) and data: URLs, since a remote image would tell the sender the message was opened.
    const QString& body() const { return m_body; }
    // The bytes of the inline part (or attachment) with this Content-ID, as a cid: reference names it,
    // with or without its <>; nothing when the message has no such part.
    std::optional<QByteArray> inlinePart(const QString& contentId) const;

    const QList<Attachment>& attachments() const { return m_attachments; }
    // Writes the attachment's bytes to path (replacing it). Throws MapiError for an attachment number
    // the message does not have, QuorvelError when the file cannot be written.
    void saveAttachment(qint32 number, const QString& path) const;

    // The file name proposed for "Save Message": the subject (or "MAPI_MESSAGE_FROM_BRALTE") + ".msg",
    // every ":", "\" and "/" made "_"; kept short enough for a file name.
    static QString proposedFileName(const QString& subject);
    // Saves the message as an Outlook message file, without the properties that describe the store's
    // copy only (access rights, the RTF sync state, the Unicode body when an RTF body is there).
    void saveMessage(const QString& path) const;

private:
    QString recipients(qint32 type) const;
    void loadBody();
    void loadAttachments();

    MapiMessage m_message;
    BodyKind m_bodyKind = BodyKind::Plain;
    QString m_body;
    QList<Attachment> m_attachments;
    std::optional<MapiError> m_markReadFailure;
};

} // namespace quorvel::transport::mapi
