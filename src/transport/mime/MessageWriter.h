#pragma once

#include "transport/MailMessage.h"
#include "transport/WrittenMessage.h"
#include "transport/mime/OutgoingMessage.h"

#include <QByteArray>
#include <QDateTime>

namespace quorvel::transport {

// Writes outgoing messages with GMime, for the SMTP transport, its dry run and the mail store alike:
// RFC 5322 with MIME, CR LF line ends, headers From, To, Cc, Subject, Date, Message-ID and MIME-Version,
// the body as text/plain UTF-8 quoted-printable and each attachment as base64 under its file name.
//
// Header safety: addresses are checked (MailAddressList) and a malformed one is refused with QuorvelError;
// the subject and file names are free text, so their line breaks become blanks instead of failing the
// message. Data therefore never adds a header line of its own.
class MessageWriter {
public:
    static WrittenMessage write(const OutgoingMessage& message);

    // A dispatch run's message: multipart/mixed, the attachment read from its file (left out, and
    // attached false, when the file cannot be read). Throws QuorvelError for a malformed sender or
    // recipient address or attachment content type.
    static WrittenMessage write(const MailMessage& message,
                                const QDateTime& now = QDateTime::currentDateTime());

    // The MIME type for an attachment file: application/pdf for .pdf, text/plain for .txt, else
    // application/octet-stream.
    static QString contentTypeFor(const QString& fileName);

    // The file-name part of a path, after the last "\" or "/".
    static QString fileNameOf(const QString& path);

    // RFC 5322 date-time, English names whatever the locale, e.g. "Tue, 4 Mar 2025 09:05:00 +0800".
    static QByteArray dateHeader(const QDateTime& when);
};

} // namespace quorvel::transport
