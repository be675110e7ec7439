#pragma once

#include "transport/mapi/EntryId.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/MapiMessage.h"
#include "transport/mapi/mime/MimeMessageWriter.h"
#include "transport/mapi/outbox/OutboxNote.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace quorvel::transport::mapi {

class MapiSession;
class ProfileSubmission;

// One message being composed in the Outbox of a session's store and then submitted: create, attach,
// save, resolve the recipients, submit. Saved, the message is an unsent message in the Outbox; once the
// submission server accepted it, it is moved to Sent Items marked read (the store's sent-mail folder,
// PR_SENTMAIL_ENTRYID); refused, it stays in the Outbox. The Outbox copy carries the message's
// OutboxNote (its run tag, and its refusal once noted), which the submitted message does not.
class OutboxMessage {
public:
    enum class SaveOutcome { Saved, MissingSubject, MissingRecipient };

    // Finds the Outbox and Sent Items of the store. Throws MapiError (MAPI_E_NOT_FOUND) when the store has
    // no Outbox.
    explicit OutboxMessage(MapiSession& session);

    MapiMessage& message() { return m_message; }
    const MapiMessage& message() const { return m_message; }

    // Takes over a message read from a file to send it on: its properties and attachments, without its
    // recipients and sender; returns the forwarded subject, "Fw:" + its subject.
    QString loadFrom(const MapiMessage& message);

    // Attaches a file by value under its file name. A file that does not exist adds nothing (nullopt);
    // one that exists but cannot be read throws QuorvelError naming it. Returns the attachment line
    // text: the name and " (N bytes)" below 1024 bytes or " (N KB)", then ";".
    std::optional<QString> attachFile(const QString& path);

    // Trims subject and "To" (blanks and control characters), then: "Subject is missing!" and
    // "Recipient To is missing!" come back as outcomes and nothing is saved. Otherwise the subject,
    // conversation topic, class "IPM.Note", body and recipients are set and the message is written to the
    // Outbox (replacing the copy saved before). Recipients that cannot be resolved (not an e-mail address)
    // leave the message without recipients; that failure is given to resolveFailure and the save goes on.
    SaveOutcome save(const QString& subject, const QString& to, const QString& cc, const QString& bcc,
                     const QString& body, std::optional<MapiError>* resolveFailure = nullptr);

    // The run tag the Outbox copy is to carry; set before save().
    void setRunTag(const std::optional<MailMessage::RunTag>& tag) { m_note.tag = tag; }

    // Throws MapiError (MAPI_E_UNCONFIGURED) naming the key SENDER and the profile when the session's
    // profile has no sender address: what is composed here (New Message, a forwarded file) goes out from
    // it, and without it the message would have no From and an empty envelope sender. Called before
    // anything is saved or sent.
    void requireProfileSender() const;

    // Submits the saved message. Refused: it stays in the Outbox and SubmissionRefused is thrown.
    // Accepted: it is sent, whatever happens to its copy. The copy is moved to Sent Items, read; when the
    // store cannot do that, the copy is left where the store has it (in the Outbox, marked read as far as
    // the store allows) and the store's error comes back: the message is not to be sent again.
    [[nodiscard]] std::optional<MapiError> submit(ProfileSubmission& submission);

    // Writes the refusal into the Outbox copy's note (the copy is replaced by one with the note). Throws
    // the store's MapiError when it cannot; the old copy then stays as it was.
    void noteRefusal(const QString& refusal);

    // The Message-ID of the saved message (angle brackets included), by which its copy is found again;
    // empty before save.
    const QString& messageId() const { return m_saved.messageId; }

    // The entry of the saved copy (in the Outbox, or in Sent Items after submission); empty before save.
    const EntryId& entryId() const { return m_entry; }

    // Splits an address text at ";" as the address fields are read: trimmed, one ";" at the end ignored,
    // empty parts between two ";" kept as empty names.
    static QStringList splitRecipients(const QString& text);
    // The names of a field sorted case-insensitively, case-insensitive repeats dropped.
    static QStringList recipientList(const QString& text);

    static QString subjectMissingText() { return QStringLiteral("Subject is missing!"); }
    static QString recipientMissingText() { return QStringLiteral("Recipient To is missing!"); }

private:
    void resolveRecipients(const QString& to, const QString& cc, const QString& bcc);

    MapiSession& m_session;
    MapiMessage m_message;
    EntryId m_entry;
    ComposedMessage m_saved; // the message as submitted: the Outbox copy without its note
    OutboxNote m_note;
    QDateTime m_created;
};

// The submission server refused a message (or could not be used at all: relayFailure; or took all of it
// without an answer: answerLost, the message may have gone).
class SubmissionRefused : public MapiError {
public:
    SubmissionRefused(HResult code, MapiErrorInfo info, bool relayFailure, bool answerLost = false)
        : MapiError(code, std::move(info)), m_relayFailure(relayFailure), m_answerLost(answerLost)
    {
    }
    bool relayFailure() const { return m_relayFailure; }
    bool answerLost() const { return m_answerLost; }

private:
    bool m_relayFailure;
    bool m_answerLost;
};

} // namespace quorvel::transport::mapi
