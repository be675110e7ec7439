#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

namespace quorvel::dispatch {

// One hand-off of one message, as the send journal keeps it: who sent what to whom, when, and what the
// relay made of it.
struct SendJournalEntry {
    // What was sent. A test message goes to the operator, not to the employee it was made for, and so
    // never counts as that employee's message.
    enum class Kind { Payslip, PasswordNotice, ELeaveNotice, Test };
    // Accepted by the relay, refused (by the relay or before it), or only kept (a dry run's file). InDoubt
    // is written, and committed, before the message's content may reach the relay, and turned into the
    // relay's answer once it comes: an entry still in doubt after the run is a message the relay may or may
    // not have taken (the process ended while it was being handed over), so it is neither sent again on
    // its own nor counted as sent.
    enum class Outcome { Accepted, Refused, Kept, InDoubt };

    QString runId;
    QString companyCode;
    QString userId;
    QString period;
    QString cycle;
    Kind kind = Kind::Payslip;
    QString employee;
    QString address;
    QDateTime at;
    Outcome outcome = Outcome::Accepted;
    // The relay's reply to the message, or the refusal text; queueId is taken from it when the relay
    // named its queue entry ("... queued as 4F2A1").
    QString reply;
    QString queueId;
    QString attachmentSha256; // hex; empty without an attachment
    qint64 attachmentSize = 0;
    QString messageId;

    // "payslip", "password", "eleave", "test" and "accepted", "refused", "kept", "in-doubt": the words the
    // journal stores and the command line shows.
    static QString kindName(Kind kind);
    static std::optional<Kind> kindFromName(const QString& name);
    static QString outcomeName(Outcome outcome);
    static std::optional<Outcome> outcomeFromName(const QString& name);

    // The queue id a relay names in its reply to the end of a message, e.g. "4F2A1" of
    // "250 2.0.0 Ok: queued as 4F2A1"; empty when it names none.
    static QString queueIdOf(const QString& reply);
};

} // namespace quorvel::dispatch
