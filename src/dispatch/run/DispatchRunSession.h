#pragma once

#include "data/Record.h"
#include "dispatch/documents/EmployeeFiles.h"
#include "dispatch/run/DispatchRecipients.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunDocuments.h"
#include "dispatch/run/HandOffLane.h"
#include "dispatch/run/MarkGroup.h"
#include "dispatch/run/SendJournalEntry.h"
#include "dispatch/run/TableLookup.h"
#include "dispatch/templates/MessageComposer.h"
#include "dispatch/templates/TemplateContext.h"
#include "transport/MailHandOff.h"

#include <QHash>
#include <QStringList>
#include <memory>
#include <optional>
#include <variant>

namespace quorvel::dispatch {

class PayslipQuery;

// Everything one run sets up at its start and drops at its end: the look-ups, the documents made ahead, the
// hand-off lane and the group of marks. It takes the run one employee at a time, in the run's order.
class DispatchRun::Session {
public:
    enum class Next { Continue, Stop };

    Session(DispatchRun& run, bool isPassword, const QStringList& selection,
            std::unique_ptr<transport::MailHandOff> handOff);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    Next send(qsizetype index, const QString& employeeNumber);

    // Takes the result of the message in flight, if any, and records it: called before the next message
    // goes, before the operator is asked anything and at the end of the run.
    void complete();

    // Commits the marks written so far; a run that stops or ends calls this last.
    void commitMarks();

    // True once the operator has confirmed that the run is to end. Asks when Escape was pressed since the
    // last look; what was accepted before is committed first, as before any question.
    bool terminated();

private:
    // A message handed to the lane whose result the run has not taken yet.
    struct InFlight {
        QString employeeNumber;
        EmployeeFiles files;
        SendJournalEntry entry;
        bool isTest = false;
    };
    struct Finished {
        InFlight flight;
        transport::MailHandOff::Result result;
    };
    // A message ready to go: composed, its attachment made, its journal entry filled in.
    struct Prepared {
        transport::MailMessage message;
        InFlight flight;
    };

    // Waits for the message in flight, if any, and takes its result without recording it.
    std::optional<Finished> takeInFlight();

    void commitMarksIfDue();

    template <typename Commit> void commitMarksWith(Commit commit);
    // The wait between two tries of a commit: the window keeps painting and answering, as while a relay
    // works, instead of freezing for the seconds the tries may take.
    void pauseAnswering(std::chrono::milliseconds pause);

    // One message's life from its turn to its hand-off; the steps below, in their order.
    Next prepareAndSend(qsizetype index, const QString& employeeNumber);
    // False when the run is to stop instead.
    bool waitForTurn();
    // The message, or what the run does instead (the operator's answer about a blank password).
    std::variant<Prepared, Next> prepare(qsizetype index, const QString& employeeNumber);
    Next askAboutBlankPassword(const QString& employeeNumber);
    void handOff(Prepared& next);

    void showSending(const QString& employeeNumber);

    // The journal entry, the mark of an accepted message and the refusal's report: everything that must
    // be done before the next message may go.
    void recordOutcome(InFlight& flight, const transport::MailHandOff::Result& result);

    // The rest of a message's end: it may wait until the next message has gone.
    void afterHandOff(InFlight& flight);

    // The send mark of a message the relay accepted and its journal entry, for the next commit. When they
    // cannot be committed the run stops: the message stays in doubt, and going on would deliver more.
    void record(const QString& employeeNumber, const SendJournalEntry& entry);

    // Writes the message's journal entry as in doubt and commits it, with everything held before it,
    // before any of its content may reach the relay: a process that ends while the relay takes it leaves
    // the entry in doubt, and the next run neither sends it again on its own nor counts it as sent. A dry
    // run delivers nothing and writes no such entry.
    void makeDurable(const SendJournalEntry& entry);
    // The message whose entry makeDurable wrote will not go after all (the run stopped before its turn
    // came): nothing of it reached the relay, so its entry goes with the next commit.
    void dropDoubt(const SendJournalEntry& entry);

    // content: the attachment as it was written, when at hand, so that it is not read back.
    SendJournalEntry journalEntry(const QString& employeeNumber, const transport::MailMessage& message,
                                  const QByteArray* content) const;

    static QString relayFailedText(const QString& employeeNumber, const QString& refusal);

    // What the document maker reads for an upcoming employee, on this thread.
    std::optional<DispatchRunDocuments::Input> readAhead(const QString& employeeNumber);

    // True when the employee's stored PDF was read ahead and no other connection has changed the database
    // since: the one read ahead is the one the turn would read (this program never writes payslips), and
    // reading it again, decrypted page by page, would cost the turn more than the rest of its row.
    bool storedPdfUnchangedSinceReadAhead(const QString& employeeNumber);

    // The payslip attachment of the employee whose turn it is; the returned object deletes the employee's
    // files when it goes, also when a later step fails.
    EmployeeFiles producePayslipFile(qsizetype index, const DispatchRecipientRow& row,
                                     const QString& password, QByteArray& content, bool storedPdfAsReadAhead);

    EmployeeFiles passwordNotice(const Recipient& recipient, transport::MailMessage& message);

    DispatchRun& m_run;
    Parts& m_parts;
    const bool m_isPassword;
    std::unique_ptr<transport::MailHandOff> m_handOff;
    TableLookup m_employees;
    TableLookup m_internetPasswords;
    TemplateContext m_context;
    MessageComposer m_composer;
    std::unique_ptr<PayslipQuery> m_payslipQuery;
    std::unique_ptr<DispatchRunDocuments> m_documents;
    QString m_employeeKey;
    std::optional<data::Record> m_employee;
    MarkGroup m_marks;
    // Set once a commit failed for good: what the run still commits on its way out is tried once, not for
    // another quarter of a minute.
    bool m_recordingFailed = false;
    std::optional<InFlight> m_inFlight;
    // Only the stored ("Graphical") payslips are read with the recipient's row.
    DispatchRecipients::StoredPdf m_storedPdf = DispatchRecipients::StoredPdf::Skip;
    // For upcoming employees whose stored PDF was read ahead: the database's count of other connections'
    // changes just before.
    QHash<QString, qint64> m_storedPdfReadAt;
    bool m_terminated = false;
    // Declared after what the hand-off reads (the message's files among it), so that it goes first and
    // waits for the message in flight.
    HandOffLane m_lane;
};

} // namespace quorvel::dispatch
