#pragma once

#include "transport/MailMessage.h"
#include "transport/smtp/WrittenMessage.h"

#include <QByteArray>
#include <QDateTime>
#include <QStringList>

namespace quorvel::transport {

// Writes a MailMessage as an RFC 5322 message with MIME: headers From, To, Subject, Date, Message-ID and
// MIME-Version, then multipart/mixed with the body as text/plain UTF-8 quoted-printable and the attachment
// (if its file can be read) as base64 under its own file name.
//
// Header safety: addresses are checked (MailAddressList) and a malformed one is refused with QuorvelError;
// the subject and file name are free text, so their line breaks are folded to blanks instead of failing
// the message. Data therefore never adds a header line of its own.
class MimeMessageBuilder {
public:
    using Result = WrittenMessage;

    // Throws QuorvelError for a malformed sender or recipient address or attachment content type.
    static Result build(const MailMessage& message, const QDateTime& now = QDateTime::currentDateTime());

    // The MIME type for an attachment file: application/pdf for .pdf, text/plain for .txt, else
    // application/octet-stream.
    static QString contentTypeFor(const QString& fileName);

    // The file-name part of a path, after the last "\" or "/".
    static QString fileNameOf(const QString& path);

    // RFC 5322 date-time, English names whatever the locale, e.g. "Tue, 4 Mar 2025 09:05:00 +0800".
    static QByteArray dateHeader(const QDateTime& when);
};

} // namespace quorvel::transport
