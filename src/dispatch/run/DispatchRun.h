#pragma once

#include "dispatch/documents/CompanyLogo.h"
#include "dispatch/run/DispatchRunDocuments.h"
#include "dispatch/run/DispatchRunReport.h"
#include "dispatch/run/DispatchRunValues.h"
#include "dispatch/run/PreflightCheck.h"
#include "dispatch/run/PreflightFindings.h"
#include "dispatch/run/RelayPacer.h"
#include "dispatch/run/SendJournal.h"
#include "dispatch/run/SendStatus.h"
#include "transport/MailHandOff.h"
#include "transport/smtp/SmtpSettings.h"

#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

namespace quorvel {
class Operator;
}
namespace quorvel::data {
class Connection;
}
namespace quorvel::settings {
struct DispatchSettings;
}

namespace quorvel::dispatch {

class DispatchRecipients;
class DispatchRunDisplay;
class DispatchRunLock;

// The dispatch run and the three commands that start it. It walks the selection list in order and, for
// each employee, builds the subject, body and attachment, hands the message to the transport, records the
// employee as sent once the transport has accepted it, and deletes the employee's files. At the end it
// shows the send listing.
//
// The window and the command line drive the same object: it lives as long as the dispatch window, holds
// the run's own state between runs (listing heading, e-leave flag, relay timer, last attachment) and works
// on the window's settings and templates by reference, so a mail profile loaded by an e-leave run stays in
// effect afterwards as it always has.
//
// Errors: every command raises QuorvelError with the text the operator is to see in an error box (the
// employee look-up's "Employee ... cannot located, execution aborted !" among them); an error once the
// run has started is a DispatchRunStopped that also carries the summary of what was sent until then.
// However a run ends, the gauge is hidden, the list's display resumed, the selection emptied and the
// employee's files removed.
//
// Each employee gets at most one message per run, whatever the selection holds; an employee with several
// payslip rows for the period and cycle gets none. Only one run at a time may work for a company and user
// (DispatchRunLock), and a run never starts without a sender address.
//
// Every hand-off goes into the company's send journal (SendJournal). Before any of a message's content can
// reach the relay its entry is committed as in doubt; the relay's answer turns it into accepted (in one
// transaction with the send mark) or refused. A process that ends at any moment therefore leaves every
// message it handed over either answered or in doubt, and the next run sends none of them again on its own.
// A run whose journal cannot be written does not start.
//
// Throughput: the SMTP and dry-run hand-offs run on a thread of their own (HandOffLane), one message at a
// time, while the run's thread prepares the next employee's message, commits its entry in doubt together
// with the answers taken before, and keeps the window's events going; the run still takes each result in
// order before the next message's content goes, and asks, shows and deletes everything itself in the run's
// order. The records are written in short transactions (MarkGroup), never held open while the run waits.
class DispatchRun : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool inProgress READ isInProgress NOTIFY inProgressChanged)

public:
    // The send listing; receives the heading text the commands set.
    using Listing = std::function<void(const QString& heading)>;
    // Makes the hand-off of one run; tests and the dry run replace the transports with it.
    using HandOffFactory = std::function<std::unique_ptr<transport::MailHandOff>(
        MailProtocol protocol, const settings::DispatchSettings& settings)>;
    // Why an employee's message did not go out: the transport refused it, or the employee has several
    // payslips for the period. The window shows refusals in an error box; the command line prints lines.
    // InDoubt: the relay took the whole message but its answer was lost; it may have been delivered.
    enum class NotSentKind { Refused, InDoubt, DuplicatePayslips };
    using NotSentReporter = std::function<void(NotSentKind kind, const DispatchRunReport::NotSent& notSent)>;
    // Shown the findings of the check before the first message; false cancels the run with nothing
    // changed. Findings that block the run never reach it: the run stops with them as its error.
    using PreflightGate = std::function<bool(const PreflightFindings& findings)>;

    // What the run works with; all of it must outlive the run object.
    struct Parts {
        data::Connection& company;
        settings::DispatchSettings& settings;
        DispatchTemplates& templates;
        DispatchRecipients& recipients;
        DispatchRunDisplay& display;
        Operator& op;
    };

    DispatchRun(Parts parts, DispatchLogin login, QObject* parent = nullptr);
    ~DispatchRun() override;

    // "Payslip Advice": resets the user's send status and sends everyone selected their payslip.
    void sendPayslips();
    // "Payslip Password": resets the send status and sends everyone selected a password notice.
    void sendPasswordNotices();
    // "E.Leave Password": password notices with the e-leave texts, through the user's mail profile.
    void sendELeaveNotices();

    void send(MailProtocol protocol, bool isPassword);

    // True from the start of a command until the run has ended; a command started meanwhile is refused.
    bool isInProgress() const { return m_inProgress; }
    // The operator wants the run to end (Escape in the window). The run asks "Terminate processing ?" at
    // its next pause, which comes within a fraction of a second even while a relay holds a message, after
    // committing the marks it holds; Yes takes the result of the message in flight and ends the run there,
    // with its listing, and No goes on. Nothing happens when no run is in progress.
    void requestTermination();
    // Ends the run at its next pause as "Terminate processing ?" answered Yes would, without asking: the
    // answer of the message the relay has is taken, what was recorded is committed and the run ends with its
    // listing. why says what ended it in the summary ("SIGTERM", "the window was closed"). Also when the run
    // has not started yet: it then ends before its first message.
    void requestStop(const QString& why);
    static QString terminateQuestion();
    bool isELeave() const { return m_isELeave; }
    // The last attachment handed off.
    const QString& lastAttachmentFile() const { return m_lastAttachmentFile; }
    RelayPacer& relayPacer() { return m_pacer; }
    SendStatus& sendStatus() { return m_status; }
    // What the last run did, also when it stopped early.
    const DispatchRunReport& report() const { return m_report; }

    // How the run behaves, for the desktop program, the command line and tests alike. Changed between
    // commands, never while one is in progress.
    struct Options {
        // The send listing, shown at the end of a run.
        Listing listing;
        // The payroll system protects its stored PDFs itself (CUSTOM, "ENABLED_PWD").
        bool isPayslipEncrypted = false;
        // Writes every message to folder/<employee>.eml instead of sending it; empty: messages are sent.
        QString dryRunFolder;
        // The SMTP transport's own knobs (extra CA file, time-outs); the server comes from the settings.
        transport::SmtpSettings smtpTuning;
        // Makes the hand-off; none: the transport the settings choose.
        HandOffFactory handOffFactory;
        // How far ahead payslip documents are made on the second core.
        DispatchRunDocuments::Tuning documentTuning;
        // Replaces the operator's error box (refusals) and warning (duplicate payslips).
        NotSentReporter notSentReporter;
        // Checks the run before its first message (PreflightCheck) and asks the gate; none: no check.
        PreflightGate preflightGate;
        // The relay check of the check before a run; none: the SMTP transport's own.
        PreflightCheck::RelayCheck relayCheck;
        // The check of the mail-store profile made before a run when no SMTP server is set (e.g. a
        // MailProfileCheck); none: the profile is not checked and the findings say so.
        std::function<void(PreflightFindings&)> profileCheck;
        // A test send: each selected employee's message, exactly as it would go, goes to this address
        // instead. Nothing is recorded for the employee: no send mark, no reset of the marks, and the
        // journal keeps it as a "test", which never counts as the employee's message. Empty: off.
        QString testAddress;
    };
    Options& options() { return m_options; }
    const Options& options() const { return m_options; }

    // Takes over the company-and-user run lock its caller already holds (the command line takes it before
    // the login writes the user's service rows): the commands use it instead of taking their own, and it
    // is held until the run object ends.
    void adoptLock(std::unique_ptr<DispatchRunLock> held);

    // The check before a run, on the current selection, for payslips or password notices; sends nothing.
    PreflightFindings preflight(bool isPassword);
    // The company's send journal.
    SendJournal& journal() { return m_journal; }
    // The journal kind of the messages of a run of this sort.
    SendJournalEntry::Kind journalKind(bool isPassword) const;

    // The messages the operator sees when a run cannot start.
    static QString alreadyRunningText();
    // What the status panel says while nothing is being sent.
    static QString readyText();
    // The status while the check before sending reads the selection: "Checking before sending: 250 of
    // 30000".
    static QString checkingText(int done, int total);
    static QString noProfileServerText(const QString& userId);
    static QString senderMissingText(const QString& sender);
    static QString notRecordedText(const QStringList& employees, const QString& cause);
    static QString answerLostText(const QString& employee, const QString& refusal);
    static QString notWrittenText(const QString& cause);
    static QString blockedByCheckText(const PreflightFindings& findings);
    // Employees a message box names for each kind of problem; the rest are counted.
    static constexpr int namedInABox = 20;

Q_SIGNALS:
    void inProgressChanged(bool inProgress);

private:
    class Session;
    class Ending;
    friend class Session;
    friend class Ending;

    // Holds the company-and-user lock for the length of a command (taken once when commands nest).
    class LockScope;
    friend class LockScope;

    void refuseWhileInProgress() const;
    void checkSender() const;
    void resetStatusUnlessDryRun();
    // Journal, check and reset: what happens after the selection is known and before the first message.
    // False when the operator cancelled at the check.
    bool prepareRun(bool isPassword);
    std::optional<transport::SmtpSettings> relayToCheck(MailProtocol protocol, bool profileFound) const;
    void reportNotSent(NotSentKind kind, const QString& employee, const QString& reason);
    // Says which employees the run leaves out for several payslip rows, before the first message.
    void reportDuplicates();
    void setInProgress(bool inProgress);
    MailProtocol chosenProtocol() const;
    std::unique_ptr<transport::MailHandOff> makeHandOff(MailProtocol protocol, bool profileFound) const;
    transport::SmtpSettings smtpSettings() const;

    Parts m_parts;
    DispatchLogin m_login;
    SendStatus m_status;
    CompanyLogo m_logo;
    RelayPacer m_pacer;
    Options m_options;
    SendJournal m_journal;
    DispatchRunReport m_report;
    std::unique_ptr<DispatchRunLock> m_lock;
    bool m_terminationRequested = false;
    QString m_stopRequested; // why the run is to stop without asking; empty: it is not
    QString m_runId;
    MailProtocol m_protocol = MailProtocol::Smtp;
    bool m_profileFound = false;
    // Set by the payslip and password commands: the marks are reset once the run is sure to start.
    bool m_resetPending = false;
    QString m_listingHeading = QStringLiteral("Quorvel for the month");
    QString m_lastAttachmentFile;
    bool m_isELeave = false;
    bool m_inProgress = false;
};

} // namespace quorvel::dispatch
