#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <optional>

namespace quorvel::transport {

struct WrittenMessage;

// One outgoing message as the dispatch run hands it over.
struct MailMessage {
    QString from;    // sender address
    QString to;      // one or more recipient addresses separated by ";" or ","
    QString subject; // any text; line breaks in it are folded to blanks
    QString body;    // plain text, may be empty
    // A file to attach; empty for none. A file that does not exist (or cannot be read) is left out and
    // the message goes out without it.
    QString attachmentPath;
    // MIME type of the attachment; empty picks it from the file name's extension.
    QString attachmentContentType;
    // The attachment file's content, when the caller has it at hand: the file is then not read back.
    std::optional<QByteArray> attachmentContent;
    // The message as a hand-off wrote it out ahead (MailHandOff::prepare); it then goes exactly so.
    std::shared_ptr<const WrittenMessage> written;
    // Whom and what a dispatch run made the message for. Transports that deliver at once ignore it; the
    // mail store keeps it with the Outbox copy, so that a later run finds what an earlier one left there.
    struct RunTag {
        QString company;
        QString employee;
        QString period;
        QString cycle;
        QString kind; // the send journal's word: "payslip", "password", "eleave", "test"
        bool operator==(const RunTag&) const = default;
    };
    std::optional<RunTag> runTag;
};

} // namespace quorvel::transport
