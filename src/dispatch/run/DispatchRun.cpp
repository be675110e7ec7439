#include "dispatch/run/DispatchRun.h"

#include "common/Operator.h"
#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "common/Sha256.h"
#include "data/Connection.h"
#include "dispatch/documents/EmployeeFiles.h"
#include "dispatch/documents/PasswordNoticeFile.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/run/DispatchRecipients.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "dispatch/run/DispatchRunDocuments.h"
#include "dispatch/run/DispatchRunLock.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/DuplicatePayslips.h"
#include "dispatch/run/HandOffLane.h"
#include "dispatch/run/MarkGroup.h"
#include "dispatch/run/TableLookup.h"
#include "dispatch/templates/ELeaveNotice.h"
#include "dispatch/templates/MessageComposer.h"
#include "settings/DispatchSettings.h"
#include "settings/MailProfile.h"
#include "settings/SettingsFolder.h"
#include "transport/mapi/ExchangeHandOff.h"
#include "transport/smtp/DryRunHandOff.h"
#include "transport/smtp/MailAddressList.h"
#include "transport/smtp/SmtpHandOff.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QUuid>

namespace quorvel::dispatch {

namespace {

const QString kPayslipNoticeFile = QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT");
const QString kELeaveNoticeFile = QStringLiteral("PASSWORD FOR E-SERVICES.TXT");

// The selection with each employee once, in the order first selected: a list with two rows for one
// employee (two payslip rows, or a row selected twice) must not mail that employee twice.
QStringList distinctEmployees(const QStringList& selection)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString& employee : selection) {
        if (!seen.contains(employee)) {
            seen.insert(employee);
            distinct << employee;
        }
    }
    return distinct;
}

// The attachment as the journal keeps it: SHA-256 in hex and the size; nothing when there is no file.
std::pair<QString, qint64> digestOf(const QByteArray& content)
{
    return {QString::fromLatin1(Sha256::hex(content)), content.size()};
}

std::pair<QString, qint64> attachmentDigest(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return digestOf(file.readAll());
}

} // namespace

// Everything one run sets up at its start and drops at its end.
class DispatchRun::Session {
public:
    enum class Next { Continue, Stop };

    Session(DispatchRun& run, bool isPassword, const QStringList& selection,
            std::unique_ptr<transport::MailHandOff> handOff)
        : m_run(run), m_parts(run.m_parts), m_isPassword(isPassword), m_handOff(std::move(handOff)),
          m_employees(m_parts.company, QStringLiteral("employee.ADT"), QStringLiteral("EMP_NO")),
          m_internetPasswords(m_parts.company, QStringLiteral("INTPASS.ADT"), QStringLiteral("ID")),
          m_composer(m_context, m_parts.op), m_marks(m_parts.company), m_lane(*m_handOff)
    {
        m_context.period = run.m_login.period;
        m_context.cycle = run.m_login.cycle;
        m_context.companyName = run.m_login.companyName;
        m_context.isELeave = run.m_isELeave;
        m_context.findEmployee = [this](const QString& key) -> std::optional<data::Record> {
            if (m_employee && key == m_employeeKey)
                return m_employee;
            return m_employees.find(key);
        };
        m_context.findInternetPassword = [this](const QString& key) { return m_internetPasswords.find(key); };

        if (!isPassword) {
            const PayslipSettings payslip = PayslipSettings::from(m_parts.settings, run.m_isPayslipEncrypted);
            if (!payslip.isDotMatrix())
                m_storedPdf = DispatchRecipients::StoredPdf::Read;
            m_payslipQuery = std::make_unique<PayslipQuery>(m_parts.company);
            m_documents = std::make_unique<DispatchRunDocuments>(
                payslip, PayslipLayout(run.m_logo.image()), run.m_login.pdfOwnerPassword, run.m_login.period,
                selection, [this](const QString& employeeNumber) { return readAhead(employeeNumber); },
                run.m_documentTuning);
        }
    }

    Next send(qsizetype index, const QString& employeeNumber)
    {
        try {
            return prepareAndSend(index, employeeNumber);
        } catch (...) {
            // The message in flight went before this employee: its result (and its mark) comes first, and
            // so does its error. One queued behind it does not go.
            m_lane.withdraw();
            complete();
            throw;
        }
    }

    // Takes the result of the message in flight, if any, and records it: called before the next message
    // goes, before the operator is asked anything and at the end of the run.
    void complete()
    {
        if (std::optional<Finished> finished = takeInFlight()) {
            recordOutcome(finished->flight, finished->result);
            afterHandOff(finished->flight);
        }
    }

    // Commits the marks written so far; a run that stops or ends calls this last.
    void commitMarks()
    {
        commitMarksWith([this] { m_marks.commit(); });
    }

    // True once the operator has confirmed that the run is to end. Asks when Escape was pressed since the
    // last look; what was accepted before is committed first, as before any question.
    bool terminated()
    {
        if (m_terminated || !m_run.m_terminationRequested)
            return m_terminated;
        m_run.m_terminationRequested = false;
        // The operator may take long to answer: a message queued ahead does not hold the relay meanwhile,
        // and goes again in its turn if the run goes on.
        m_lane.withdraw();
        commitMarks();
        if (m_parts.op.confirm(terminateQuestion())) {
            m_terminated = true;
            m_run.m_report.terminated = true;
        }
        return m_terminated;
    }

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

    // Waits for the message in flight, if any, and takes its result without recording it.
    std::optional<Finished> takeInFlight()
    {
        if (!m_inFlight)
            return std::nullopt;
        while (!m_lane.waitFor(std::min(m_marks.waitLeft(), std::chrono::milliseconds(100)))) {
            commitMarksIfDue();
            m_parts.op.processEvents();
            // Asked while the relay still holds the message: its result is taken after the answer.
            terminated();
        }
        // Out of the run before its result is taken, so that a hand-off's error leaves nothing in flight.
        InFlight flight = std::move(*std::exchange(m_inFlight, std::nullopt));
        return Finished{std::move(flight), m_lane.take()};
    }

    void commitMarksIfDue()
    {
        commitMarksWith([this] { m_marks.commitIfDue(); });
    }

    template <typename Commit> void commitMarksWith(Commit commit)
    {
        const QStringList pending = m_pendingMarks;
        try {
            commit();
        } catch (const QuorvelError& error) {
            m_pendingMarks.clear();
            m_run.m_report.deliveredNotRecorded << pending;
            throw QuorvelError(notRecordedText(m_run.m_report.deliveredNotRecorded, error.text()));
        }
        if (!m_marks.isOpen())
            m_pendingMarks.clear();
    }

    Next prepareAndSend(qsizetype index, const QString& employeeNumber)
    {
        const settings::DispatchSettings& settings = m_parts.settings;
        Operator& op = m_parts.op;
        if (settings.isRelayEnabled) {
            // The pause between messages counts from the last one's end; the operator may wait there long.
            complete();
            commitMarks();
        }
        m_run.m_pacer.waitForTurn(settings.isRelayEnabled, op, [this] { return terminated(); });
        if (terminated())
            return Next::Stop;

        m_parts.recipients.moveTo(employeeNumber);
        const bool storedPdfAsReadAhead = storedPdfUnchangedSinceReadAhead(employeeNumber);
        const std::optional<DispatchRecipientRow> row = m_parts.recipients.read(
            employeeNumber, storedPdfAsReadAhead ? DispatchRecipients::StoredPdf::Skip : m_storedPdf);
        m_employee.reset();
        m_employeeKey = employeeNumber;
        m_employee = m_employees.find(employeeNumber);
        if (!row || !m_employee || m_employee->asString(QStringLiteral("EMP_NO")) != employeeNumber)
            throw QuorvelError(QStringLiteral("Employee ") + employeeNumber +
                               QStringLiteral(" cannot located, execution aborted !"));
        const data::Record& employee = *m_employee;
        const QString EMP_NO = employee.asString(QStringLiteral("EMP_NO"));
        const Recipient recipient{employeeNumber, row->name};

        transport::MailMessage message;
        message.from = settings.emailusr;
        message.body = m_isPassword ? QString() : m_composer.payslipBody(recipient, m_parts.templates.vMsg);
        message.subject = m_composer.subject(recipient, m_isPassword, settings.vSubject);

        const QString password = employee.asString(QStringLiteral("E_PASS"));
        if (password.isEmpty() && (m_isPassword || settings.fileType != QLatin1String("PDF") ||
                                   settings.encryptedPDF != QLatin1String("NO"))) {
            complete();
            commitMarks();
            if (terminated())
                return Next::Stop;
            showSending(employeeNumber, EMP_NO);
            // Yes cancels the rest of the run (which still ends with the listing); No skips this one.
            const QString question = QStringLiteral("Password for ") + EMP_NO +
                                     QStringLiteral(" is blank. ") + QStringLiteral("Cancel Operation?");
            const bool cancel = op.confirm(question);
            if (cancel)
                m_run.m_report.stoppedAt = question;
            else
                ++m_run.m_report.blankSkipped;
            return cancel ? Next::Stop : Next::Continue;
        }

        // A password notice goes out of one file, rewritten for each employee: the message before must
        // be gone first.
        if (m_isPassword)
            complete();
        QByteArray content;
        EmployeeFiles files = m_isPassword
                                  ? passwordNotice(recipient, message)
                                  : ProducePayslipFile(index, *row, password, content, storedPdfAsReadAhead);

        const bool isTest = !m_run.m_testAddress.isEmpty();
        message.to = isTest ? m_run.m_testAddress : employee.asString(QStringLiteral("EMAIL_AC_NO"));
        message.attachmentPath = files.attachmentFile();
        if (!m_isPassword)
            message.attachmentContent = content;
        m_handOff->prepare(message);
        InFlight next{employeeNumber, std::move(files),
                      journalEntry(employeeNumber, message, m_isPassword ? nullptr : &content), isTest};

        // The relay would be idle from the previous message's answer until this one goes. So this one is
        // queued behind it: once the relay has accepted the previous message, this one's envelope goes at
        // once, and its content as soon as the previous message's mark is written; the rest of the previous
        // message's end (its files, the gauge, the window's events) happens while the relay works. After a
        // refusal, or a mark that could not be written, nothing of it is delivered before the run has dealt
        // with that, as before.
        if (m_inFlight && m_lane.threaded() && !m_run.m_terminationRequested)
            m_lane.submitAhead(employeeNumber, message);
        std::optional<Finished> previous = takeInFlight();
        if (previous) {
            recordOutcome(previous->flight, previous->result);
            if (previous->result.delivered() && !terminated()) {
                const bool wentAhead = m_lane.release();
                m_inFlight = std::move(next);
                if (!wentAhead)
                    m_lane.submit(employeeNumber, message);
                afterHandOff(previous->flight);
                showSending(employeeNumber, EMP_NO);
                m_run.m_fOutBondName = m_inFlight->files.attachmentFile();
                op.processEvents();
                return Next::Continue;
            }
            m_lane.withdraw();
            afterHandOff(previous->flight);
        }
        if (terminated())
            return Next::Stop; // the employee's files go with `next`
        showSending(employeeNumber, EMP_NO);
        m_run.m_fOutBondName = next.files.attachmentFile();
        op.processEvents();
        handOn(employeeNumber, message, std::move(next));
        // A hand-off on this thread is done already: its result is taken at once, as it always was.
        if (m_lane.waitFor(std::chrono::milliseconds(0)) && !m_lane.threaded())
            complete();
        return Next::Continue;
    }

    void handOn(const QString& employeeNumber, const transport::MailMessage& message, InFlight flight)
    {
        m_inFlight = std::move(flight);
        m_lane.submit(employeeNumber, message);
    }

    void showSending(const QString& employeeNumber, const QString& EMP_NO)
    {
        m_parts.display.setGaugeLabel(QStringLiteral("Sending to ") + employeeNumber);
        m_parts.display.setStatus(QStringLiteral("Sending To Employee(") + EMP_NO + QLatin1Char(')'));
    }

    // The journal entry, the mark of an accepted message and the refusal's report: everything that must
    // be done before the next message may go.
    void recordOutcome(InFlight& flight, const transport::MailHandOff::Result& result)
    {
        const QString& employeeNumber = flight.employeeNumber;
        SendJournalEntry& entry = flight.entry;
        entry.at = QDateTime::currentDateTime();
        entry.messageId = result.messageId;
        entry.reply =
            result.outcome == transport::MailHandOff::Outcome::Accepted ? result.reply : result.refusal;
        entry.queueId = SendJournalEntry::queueIdOf(result.reply);
        DispatchRunReport& report = m_run.m_report;
        switch (result.outcome) {
        case transport::MailHandOff::Outcome::Accepted:
            ++report.accepted;
            entry.outcome = SendJournalEntry::Outcome::Accepted;
            // A test message is no employee's: it leaves the marks alone.
            if (flight.isTest)
                m_run.m_journal.append(entry);
            else
                record(employeeNumber, entry);
            break;
        case transport::MailHandOff::Outcome::Refused:
            report.refused.append({employeeNumber, result.refusal});
            entry.outcome = SendJournalEntry::Outcome::Refused;
            m_run.m_journal.append(entry);
            // The operator's box waits for an answer: what was accepted before is committed first.
            commitMarks();
            m_run.reportNotSent(NotSentKind::Refused, employeeNumber, result.refusal);
            break;
        case transport::MailHandOff::Outcome::Kept:
            ++report.accepted;
            entry.outcome = SendJournalEntry::Outcome::Kept;
            // In the group of marks: a transaction of its own would cost a commit (and its syncs to disk)
            // per message, as much as writing the message itself in a dry run.
            m_marks.add([&] { m_run.m_journal.append(entry); });
            break;
        case transport::MailHandOff::Outcome::RelayFailed:
            // The relay's fault, not the employee's: every later message would fail the same way (and
            // each failed login counts against the relay account), so the run stops here.
            entry.outcome = SendJournalEntry::Outcome::Refused;
            m_run.m_journal.append(entry);
            throw QuorvelError(relayFailedText(employeeNumber, result.refusal));
        case transport::MailHandOff::Outcome::Withdrawn:
            // The run's own doing, before anything was delivered: the lane does not return these.
            break;
        }
    }

    // The rest of a message's end: it may wait until the next message has gone.
    void afterHandOff(InFlight& flight)
    {
        Operator& op = m_parts.op;
        commitMarksIfDue();
        op.processEvents();

        flight.files.removeMailFiles(op);
        m_parts.display.advanceGauge();
    }

    // The send mark of a message the relay accepted. When it cannot be written the run stops: going on
    // would deliver more messages that the next run would send again.
    void record(const QString& employeeNumber, const SendJournalEntry& entry)
    {
        try {
            m_marks.add([&] {
                m_run.m_status.recordSent(employeeNumber, [this, &entry] { m_run.m_journal.append(entry); });
            });
            m_pendingMarks << employeeNumber;
        } catch (const QuorvelError& error) {
            m_run.m_report.deliveredNotRecorded << employeeNumber;
            throw QuorvelError(notRecordedText(m_run.m_report.deliveredNotRecorded, error.text()));
        }
    }

    // content: the attachment as it was written, when at hand, so that it is not read back.
    SendJournalEntry journalEntry(const QString& employeeNumber, const transport::MailMessage& message,
                                  const QByteArray* content) const
    {
        const DispatchLogin& login = m_run.m_login;
        SendJournalEntry entry;
        entry.runId = m_run.m_runId;
        entry.companyCode = login.companyCode;
        entry.userId = login.userId;
        entry.period = login.period;
        entry.cycle = login.cycle;
        entry.kind = m_run.journalKind(m_isPassword);
        entry.employee = employeeNumber;
        entry.address = message.to;
        const auto [sha256, size] = content ? digestOf(*content) : attachmentDigest(message.attachmentPath);
        entry.attachmentSha256 = sha256;
        entry.attachmentSize = size;
        return entry;
    }

    static QString relayFailedText(const QString& employeeNumber, const QString& refusal)
    {
        return QStringLiteral("The mail server cannot be used (%1). The run was stopped at %2: nothing more "
                              "was sent.")
            .arg(refusal, employeeNumber);
    }

    // What the document maker reads for an upcoming employee, on this thread.
    std::optional<DispatchRunDocuments::Input> readAhead(const QString& employeeNumber)
    {
        if (m_storedPdf == DispatchRecipients::StoredPdf::Read) {
            // Taken before the read: a change committed meanwhile shows at the turn.
            if (const std::optional<qint64> count = m_parts.company.engine().othersChangeCount())
                m_storedPdfReadAt.insert(employeeNumber, *count);
        }
        const std::optional<DispatchRecipientRow> row = m_parts.recipients.read(employeeNumber, m_storedPdf);
        const std::optional<data::Record> employee = m_employees.find(employeeNumber);
        if (!row || !employee)
            return std::nullopt;
        DispatchRunDocuments::Input input{
            employeeNumber, employee->asString(QStringLiteral("E_PASS")), {}, row->storedPdf};
        if (m_documents->settings().isDotMatrix())
            input.payslipText = m_payslipQuery->read(m_run.m_login.userId, m_run.m_login.period,
                                                     m_run.m_login.cycle, employeeNumber);
        return input;
    }

    // True when the employee's stored PDF was read ahead and no other connection has changed the database
    // since: the one read ahead is the one the turn would read (this program never writes payslips), and
    // reading it again, decrypted page by page, would cost the turn more than the rest of its row.
    bool storedPdfUnchangedSinceReadAhead(const QString& employeeNumber)
    {
        const auto readAt = m_storedPdfReadAt.constFind(employeeNumber);
        if (readAt == m_storedPdfReadAt.constEnd())
            return false;
        const qint64 count = *readAt;
        m_storedPdfReadAt.erase(readAt);
        return m_parts.company.engine().othersChangeCount() == count;
    }

    // The payslip attachment of the employee whose turn it is; the returned object deletes the employee's
    // files when it goes, also when a later step fails.
    EmployeeFiles ProducePayslipFile(qsizetype index, const DispatchRecipientRow& row,
                                     const QString& password, QByteArray& content, bool storedPdfAsReadAhead)
    {
        const PayslipSettings& payslip = m_documents->settings();
        PayslipDocumentWriter::requireWorkFolder(payslip.workFolder, row.employeeNumber);
        const QDateTime now = m_run.m_clock ? m_run.m_clock() : QDateTime::currentDateTime();
        const PayslipFileNames names(payslip.workFolder, row.employeeNumber, m_run.m_login.period, now);
        EmployeeFiles files(names.workFile(), names.attachmentFile());
        content =
            m_documents->take(index, {row.employeeNumber, password, {}, row.storedPdf}, storedPdfAsReadAhead);
        try {
            OwnerOnlyFile::write(names.attachmentFile(), content);
        } catch (const QuorvelError& error) {
            if (!payslip.protectionApplies())
                throw;
            throw PdfProtector::Error(PdfProtector::WriteFailed, names.attachmentFile(), error.text());
        }
        return files;
    }

    EmployeeFiles passwordNotice(const Recipient& recipient, transport::MailMessage& message)
    {
        const QString path = settings::SettingsFolder(m_parts.settings.tempDir)
                                 .filePath(m_run.m_isELeave ? kELeaveNoticeFile : kPayslipNoticeFile);
        const MessageComposer::PasswordNotice notice =
            m_composer.passwordNotice(recipient, m_parts.templates.vMsg_Password);
        if (!notice.body.isEmpty())
            message.body = notice.body;
        // Owned before it is written, so a failure half-way leaves no password behind.
        EmployeeFiles files(path, path);
        PasswordNoticeFile(path).write(notice.fileContent);
        return files;
    }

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
    QStringList m_pendingMarks; // the employees of the open group of marks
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

// Puts the window back however the run ends: the gauge hidden, the list's display resumed, the selection
// emptied and the normal cursor, also after an error or an abort.
class DispatchRun::Ending {
public:
    explicit Ending(DispatchRun& run) : m_parts(run.m_parts), m_run(run) {}
    ~Ending()
    {
        try {
            if (!m_gaugeHidden)
                m_parts.display.hideGauge();
            if (!m_selectionCleared)
                m_parts.recipients.clearSelection();
            if (m_displaySuspended)
                m_parts.recipients.displayUpdates().resume();
            if (m_busy)
                m_parts.display.setBusy(false);
        } catch (...) {
            // The run's own error is what the operator needs to see.
        }
    }
    Ending(const Ending&) = delete;
    Ending& operator=(const Ending&) = delete;

    void startLoop()
    {
        m_parts.display.setBusy(true);
        m_busy = true;
        m_parts.recipients.displayUpdates().suspend();
        m_displaySuspended = true;
    }

    // The end of a run that was not stopped by an error.
    void finish()
    {
        m_parts.op.processEvents();
        m_parts.display.hideGauge();
        m_gaugeHidden = true;
        m_parts.recipients.clearSelection();
        m_selectionCleared = true;
        // A test send records nothing, so the listing of the marks would only show the last real run.
        if (m_run.m_listing && m_run.m_testAddress.isEmpty())
            m_run.m_listing(m_run.m_listingHeading);
        m_parts.recipients.switchRecordFilterOff();
        if (m_displaySuspended) {
            m_displaySuspended = false;
            m_parts.recipients.displayUpdates().resume();
        }
        m_parts.display.resetGauges();
        m_parts.display.setStatus(QStringLiteral("Send Completed"));
    }

private:
    Parts& m_parts;
    DispatchRun& m_run;
    bool m_gaugeHidden = false;
    bool m_selectionCleared = false;
    bool m_displaySuspended = false;
    bool m_busy = false;
};

// Holds the company-and-user run lock for one command. Commands nest (a command calls SendMail), so only
// the outermost one takes and releases it. A dry run records and resets nothing and needs no lock.
class DispatchRun::LockScope {
public:
    explicit LockScope(DispatchRun& run) : m_run(run)
    {
        if (run.m_lock || !run.m_dryRunFolder.isEmpty())
            return;
        run.m_lock = std::make_unique<DispatchRunLock>(run.m_parts.company, run.m_login.companyCode,
                                                       run.m_login.userId);
        m_owner = true;
    }
    ~LockScope()
    {
        if (m_owner)
            m_run.m_lock.reset();
    }
    LockScope(const LockScope&) = delete;
    LockScope& operator=(const LockScope&) = delete;

private:
    DispatchRun& m_run;
    bool m_owner = false;
};

DispatchRun::DispatchRun(Parts parts, DispatchLogin login, QObject* parent)
    : QObject(parent), m_parts(parts), m_login(std::move(login)), m_status(parts.company, m_login.userId),
      m_pacer(parts.settings.relayInterval, parts.settings.isRelayTimerActive), m_journal(parts.company)
{
}

DispatchRun::~DispatchRun() = default;

QString DispatchRun::terminateQuestion()
{
    return QStringLiteral("Terminate processing ?");
}

void DispatchRun::requestTermination()
{
    if (m_inProgress)
        m_terminationRequested = true;
}

QString DispatchRun::alreadyRunningText()
{
    return QStringLiteral("A dispatch run is already in progress. Wait until it has finished before starting "
                          "another.");
}

QString DispatchRun::noProfileServerText(const QString& userId)
{
    return QStringLiteral(
               "The e-leave password run sends through the SMTP server of the mail profile of user "
               "%1, but that profile (EMAILPROFILE) gives no server. Nothing was sent.")
        .arg(userId);
}

QString DispatchRun::senderMissingText(const QString& sender)
{
    if (sender.isEmpty() || sender == QLatin1String("N"))
        return QStringLiteral(
            "No sender address is set (setting EMAIL of the mail server settings). Set the "
            "address the messages are sent from and start the run again; nothing was sent.");
    return QStringLiteral("The sender address '%1' (setting EMAIL of the mail server settings) is not an "
                          "e-mail address. Correct it and start the run again; nothing was sent.")
        .arg(sender);
}

QString DispatchRun::notRecordedText(const QStringList& employees, const QString& cause)
{
    return QStringLiteral("The mail server accepted the message to %1, but it could not be recorded as sent: "
                          "%2\nThe run was stopped so that no more messages go out unrecorded. Delivered but "
                          "not recorded: %1.")
        .arg(employees.join(QStringLiteral(", ")), cause);
}

QString DispatchRun::blockedByCheckText(const PreflightFindings& findings)
{
    return QStringLiteral("The check before the run found problems that would refuse every message; nothing "
                          "was sent.\n") +
           findings.lines().join(QLatin1Char('\n'));
}

SendJournalEntry::Kind DispatchRun::journalKind(bool isPassword) const
{
    if (!m_testAddress.isEmpty())
        return SendJournalEntry::Kind::Test;
    if (!isPassword)
        return SendJournalEntry::Kind::Payslip;
    return m_isELeave ? SendJournalEntry::Kind::ELeaveNotice : SendJournalEntry::Kind::PasswordNotice;
}

std::optional<transport::SmtpSettings> DispatchRun::relayToCheck(MailProtocol protocol,
                                                                 bool profileFound) const
{
    switch (protocol) {
    case MailProtocol::Exchange:
        return std::nullopt;
    case MailProtocol::Lotus:
        if (!profileFound || m_parts.settings.smtpip.isEmpty())
            return std::nullopt;
        break;
    case MailProtocol::Smtp:
        break;
    }
    return smtpSettings();
}

PreflightFindings DispatchRun::preflight(bool isPassword)
{
    const QStringList employees = distinctEmployees(m_parts.recipients.selectedEmployees());
    const MailProtocol protocol =
        m_inProgress ? m_protocol : (m_isELeave ? MailProtocol::Lotus : chosenProtocol());
    PreflightCheck::Setup setup{
        m_parts.company, m_parts.settings,     m_login.period,           m_login.cycle,
        isPassword,      m_isPayslipEncrypted, m_login.pdfOwnerPassword, std::nullopt};
    // A dry run hands nothing to a relay.
    if (m_dryRunFolder.isEmpty())
        setup.relay = relayToCheck(protocol, m_inProgress ? m_profileFound : true);
    PreflightCheck check(setup, m_relayCheck);
    PreflightFindings findings = check.run(m_parts.recipients, employees);
    if (!m_testAddress.isEmpty() && !transport::MailAddressList::isValidAddress(m_testAddress))
        findings.senderProblem +=
            (findings.senderProblem.isEmpty() ? QString() : QStringLiteral("; ")) +
            QStringLiteral("the test address '%1' is not an e-mail address").arg(m_testAddress);
    return findings;
}

bool DispatchRun::prepareRun(bool isPassword)
{
    // Before anything changes: a run that could not record what it sends must not send it.
    m_journal.prepare();
    if (m_preflightGate) {
        const PreflightFindings findings = preflight(isPassword);
        if (findings.blocksRun())
            throw QuorvelError(blockedByCheckText(findings));
        if (!m_preflightGate(findings)) {
            m_report.cancelledAtCheck = true;
            return false;
        }
    }
    if (m_resetPending && m_testAddress.isEmpty())
        resetStatusUnlessDryRun();
    m_resetPending = false;
    return true;
}

void DispatchRun::checkSender() const
{
    // One clear message before anything is sent, instead of a refusal per employee that seems to blame
    // the recipient.
    const QString& sender = m_parts.settings.emailusr;
    bool valid = false;
    try {
        valid = transport::MailAddressList::parse(sender, QStringLiteral("sender")).size() == 1;
    } catch (const QuorvelError&) {
        valid = false;
    }
    if (!valid || sender == QLatin1String("N"))
        throw QuorvelError(senderMissingText(sender));
}

void DispatchRun::reportNotSent(NotSentKind kind, const QString& employee, const QString& reason)
{
    if (m_notSentReporter) {
        m_notSentReporter(kind, {employee, reason});
        return;
    }
    if (kind == NotSentKind::Refused)
        m_parts.op.error(reason);
    else
        m_parts.op.warn(reason);
}

void DispatchRun::reportDuplicates()
{
    if (m_report.duplicates.isEmpty())
        return;
    if (m_notSentReporter) {
        for (const DispatchRunReport::NotSent& duplicate : std::as_const(m_report.duplicates))
            m_notSentReporter(NotSentKind::DuplicatePayslips, duplicate);
        return;
    }
    // The window says it once for all of them, not in a box per employee.
    QStringList lines;
    for (const DispatchRunReport::NotSent& duplicate : std::as_const(m_report.duplicates))
        lines << duplicate.reason;
    m_parts.op.warn(lines.join(QLatin1Char('\n')));
}

void DispatchRun::refuseWhileInProgress() const
{
    if (m_inProgress)
        throw QuorvelError(alreadyRunningText());
}

void DispatchRun::setInProgress(bool inProgress)
{
    if (m_inProgress == inProgress)
        return;
    m_inProgress = inProgress;
    Q_EMIT inProgressChanged(inProgress);
}

MailProtocol DispatchRun::chosenProtocol() const
{
    // A missing setting reads as the placeholder "N", which is not empty and so chooses SMTP.
    return m_parts.settings.smtpip.isEmpty() ? MailProtocol::Exchange : MailProtocol::Smtp;
}

void DispatchRun::sendPayslips()
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    m_listingHeading = QStringLiteral("Quorvel for the month ");
    checkSender();
    m_resetPending = true;
    m_parts.display.setGaugeLabel(QStringLiteral("Connecting to Mail Server"));
    SendMail(chosenProtocol(), false);
}

void DispatchRun::sendPasswordNotices()
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    m_listingHeading = QStringLiteral("Password Report");
    checkSender();
    m_resetPending = true;
    m_isELeave = false;
    SendMail(chosenProtocol(), true);
}

void DispatchRun::sendELeaveNotices()
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    m_parts.display.setGaugeLabel(QStringLiteral("Connecting to email Server"));
    m_isELeave = true;
    DispatchTemplates& templates = m_parts.templates;
    templates.vMsg_Password.clear();
    templates.cFILENAME = QDir(m_login.programFolder).filePath(QStringLiteral("TEMPLATE/ELOGIN.TXT"));
    templates.vMsg_Password = loadELeaveNotice(templates.cFILENAME, m_parts.settings.hrPortal);
    SendMail(MailProtocol::Lotus, true);
}

transport::SmtpSettings DispatchRun::smtpSettings() const
{
    const settings::DispatchSettings& settings = m_parts.settings;
    transport::SmtpSettings smtp = m_smtpTuning;
    smtp.smtpip = settings.smtpip;
    smtp.MAIL_port = settings.MAIL_port;
    smtp.SSLMODE = settings.SSLMODE;
    smtp.loginRequired = settings.loginRequired;
    smtp.username = settings.username;
    smtp.UserPass = settings.UserPass;
    smtp.emailusr = settings.emailusr;
    // The variable overrides the company's certificate file for the desktop program and the command
    // line alike; without either, the caller's tuning keeps its own.
    if (const QString variable = qEnvironmentVariable(settings::DispatchSettings::kCaFileVariable);
        !variable.isEmpty())
        smtp.caFile = variable;
    else if (!settings.caFile.isEmpty())
        smtp.caFile = settings.caFile;
    smtp.maxMessagesPerConnection = settings.maxMessagesPerConnection;
    return smtp;
}

std::unique_ptr<transport::MailHandOff> DispatchRun::makeHandOff(MailProtocol protocol,
                                                                 bool profileFound) const
{
    if (m_handOffFactory)
        return m_handOffFactory(protocol, m_parts.settings);
    if (!m_dryRunFolder.isEmpty())
        return std::make_unique<transport::DryRunHandOff>(m_dryRunFolder);
    switch (protocol) {
    case MailProtocol::Exchange:
        // No SMTP server: the messages go through the mail store of the user's default mail profile.
        return std::make_unique<transport::mapi::ExchangeHandOff>(
            transport::mapi::MailProfiles(), transport::mapi::MailProfiles::kDefaultProfile, m_parts.op,
            transport::mapi::MapiSession::realStores());
    case MailProtocol::Lotus:
        // Lotus Notes delivers nothing; the e-leave notices go through the profile's SMTP server instead.
        if (!profileFound || m_parts.settings.smtpip.isEmpty())
            throw QuorvelError(noProfileServerText(m_login.userId));
        break;
    case MailProtocol::Smtp:
        break;
    }
    return std::make_unique<transport::SmtpHandOff>(smtpSettings());
}

void DispatchRun::resetStatusUnlessDryRun()
{
    // A dry run records nobody, so it must not erase the marks of the last real run either.
    if (m_dryRunFolder.isEmpty())
        m_status.reset();
}

void DispatchRun::SendMail(MailProtocol protocol, bool isPassword)
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    setInProgress(true);
    struct Done {
        DispatchRun& run;
        ~Done()
        {
            run.setInProgress(false);
            run.m_resetPending = false;
        }
    } done{*this};
    m_protocol = protocol;
    m_terminationRequested = false;
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);

    settings::DispatchSettings& settings = m_parts.settings;
    bool profileFound = false;
    if (protocol == MailProtocol::Lotus)
        profileFound = settings::GetMailProfile(m_parts.company, m_login.userId, settings);
    m_profileFound = profileFound;
    m_report = DispatchRunReport();
    m_report.dryRun = !m_dryRunFolder.isEmpty();
    m_report.test = !m_testAddress.isEmpty();
    checkSender();
    if (!m_testAddress.isEmpty() && !transport::MailAddressList::isValidAddress(m_testAddress))
        throw QuorvelError(QStringLiteral("The test address '%1' is not an e-mail address; nothing was sent.")
                               .arg(m_testAddress));
    // An unset work folder falls back to the settings folder's own default, a per-user folder, not the
    // root of a drive.
    if (settings.tempDir.isEmpty())
        settings.tempDir = settings::SettingsFolder::defaultPath();

    const QStringList distinct = distinctEmployees(m_parts.recipients.selectedEmployees());
    m_report.selected = int(distinct.size());
    QStringList selection;
    if (isPassword) {
        selection = distinct;
    } else {
        // Payslips only: a password notice does not depend on which payslip row is right.
        const DuplicatePayslips duplicates(m_parts.company, m_login.period, m_login.cycle);
        for (const QString& employee : distinct) {
            if (const int count = duplicates.count(employee); count > 0) {
                m_report.duplicates.append(
                    {employee, DuplicatePayslips::text(employee, count, m_login.period, m_login.cycle)});
            } else {
                selection << employee;
            }
        }
    }
    if (!prepareRun(isPassword))
        return;
    m_parts.display.showGauge(int(selection.size()));
    Ending ending(*this);
    m_logo.reload(m_login.programFolder, m_login.companyCode);
    Session session(*this, isPassword, selection, makeHandOff(protocol, profileFound));

    reportDuplicates();

    ending.startLoop();
    try {
        for (qsizetype i = 0; i < selection.size(); ++i) {
            if (session.send(i, selection.at(i)) == Session::Next::Stop)
                break;
        }
        session.complete();
        session.commitMarks();
    } catch (const QuorvelError& error) {
        QString text = error.text();
        try {
            // What was accepted before the error is recorded before the run says where it stopped.
            session.commitMarks();
        } catch (const QuorvelError& notRecorded) {
            text = notRecorded.text();
        }
        m_report.stoppedBecause = text;
        throw DispatchRunStopped(text, m_report.summaryLine(m_dryRunFolder));
    }
    ending.finish();
}

} // namespace quorvel::dispatch
