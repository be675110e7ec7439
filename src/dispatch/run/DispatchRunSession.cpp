#include "dispatch/run/DispatchRunSession.h"

#include "common/Operator.h"
#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "common/Sha256.h"
#include "data/Connection.h"
#include "dispatch/documents/PasswordNoticeFile.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "settings/DispatchSettings.h"
#include "settings/SettingsFolder.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>

namespace quorvel::dispatch {

namespace {

const QString kPayslipNoticeFile = QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT");
const QString kELeaveNoticeFile = QStringLiteral("PASSWORD FOR E-SERVICES.TXT");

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

DispatchRun::Session::Session(DispatchRun& run, bool isPassword, const QStringList& selection,
                              std::unique_ptr<transport::MailHandOff> handOff)
    : m_run(run), m_parts(run.m_parts), m_isPassword(isPassword), m_handOff(std::move(handOff)),
      m_employees(m_parts.company, QStringLiteral("employee.ADT"), QStringLiteral("EMP_NO")),
      m_internetPasswords(m_parts.company, QStringLiteral("INTPASS.ADT"), QStringLiteral("ID")),
      m_composer(m_context, m_parts.op), m_marks(m_parts.company), m_lane(*m_handOff)
{
    m_marks.setRetry(run.m_status.attempts(), run.m_status.firstPause(),
                     [this](std::chrono::milliseconds pause) { pauseAnswering(pause); });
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
        const PayslipSettings payslip =
            PayslipSettings::from(m_parts.settings, run.m_options.isPayslipEncrypted);
        if (!payslip.isDotMatrix())
            m_storedPdf = DispatchRecipients::StoredPdf::Read;
        m_payslipQuery = std::make_unique<PayslipQuery>(m_parts.company);
        m_documents = std::make_unique<DispatchRunDocuments>(
            payslip, PayslipLayout(run.m_logo.image()), run.m_login.pdfOwnerPassword, run.m_login.period,
            selection, [this](const QString& employeeNumber) { return readAhead(employeeNumber); },
            run.m_options.documentTuning);
    }
}

DispatchRun::Session::~Session() = default;

DispatchRun::Session::Next DispatchRun::Session::send(qsizetype index, const QString& employeeNumber)
{
    try {
        return prepareAndSend(index, employeeNumber);
    } catch (...) {
        // The message in flight went before this employee: its result (and its mark) comes first, and
        // so does its error.
        complete();
        throw;
    }
}

void DispatchRun::Session::complete()
{
    if (std::optional<Finished> finished = takeInFlight()) {
        recordOutcome(finished->flight, finished->result);
        afterHandOff(finished->flight);
    }
}

void DispatchRun::Session::commitMarks()
{
    commitMarksWith([this] { m_marks.commit(); });
}

bool DispatchRun::Session::terminated()
{
    if (!m_terminated && !m_run.m_stopRequested.isEmpty()) {
        // As Yes to the question would, without the question.
        m_terminated = true;
        m_run.m_report.terminated = true;
        m_run.m_report.interruptedBy = m_run.m_stopRequested;
        commitMarks();
        return true;
    }
    if (m_terminated || !m_run.m_terminationRequested)
        return m_terminated;
    m_run.m_terminationRequested = false;
    commitMarks();
    if (m_parts.op.confirm(terminateQuestion())) {
        m_terminated = true;
        m_run.m_report.terminated = true;
    }
    return m_terminated;
}

std::optional<DispatchRun::Session::Finished> DispatchRun::Session::takeInFlight()
{
    if (!m_inFlight)
        return std::nullopt;
    // The window's events run at least every RelayPacer::kPollMs while the relay works, as in the pause
    // between messages: about a frame, never the tenth of a second a slow relay would otherwise cost.
    while (!m_lane.waitFor(std::min(m_marks.waitLeft(), std::chrono::milliseconds(RelayPacer::kPollMs)))) {
        commitMarksIfDue();
        m_parts.op.processEvents();
        // Asked while the relay still holds the message: its result is taken after the answer.
        terminated();
    }
    // Out of the run before its result is taken, so that a hand-off's error leaves nothing in flight.
    InFlight flight = std::move(*std::exchange(m_inFlight, std::nullopt));
    return Finished{std::move(flight), m_lane.take()};
}

void DispatchRun::Session::commitMarksIfDue()
{
    commitMarksWith([this] { m_marks.commitIfDue(); });
}

void DispatchRun::Session::pauseAnswering(std::chrono::milliseconds pause)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        m_parts.op.processEvents();
        const qint64 left = pause.count() - waited.elapsed();
        if (left <= 0)
            return;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(left, RelayPacer::kPollMs)));
    }
}

template <typename Commit> void DispatchRun::Session::commitMarksWith(Commit commit)
{
    if (m_recordingFailed)
        m_marks.setRetry(1, std::chrono::milliseconds(0));
    try {
        commit();
    } catch (const MarkGroup::CommitFailed& error) {
        m_recordingFailed = true;
        m_run.m_report.deliveredNotRecorded << error.labels();
        // Nothing the relay has went unrecorded: what failed was the entry of a message still to go.
        if (m_run.m_report.deliveredNotRecorded.isEmpty())
            throw QuorvelError(notWrittenText(error.text()));
        throw QuorvelError(notRecordedText(m_run.m_report.deliveredNotRecorded, error.text()));
    }
}

// A message's life, in the order it happens; each step is a function below, in the same order.
//   1. Its turn: the relay's pause between messages is over and no stop was asked for.
//   2. Prepared: the employee read, the message composed, its attachment made (or the operator asked
//      about a blank password).
//   3. Durable: its journal entry committed in doubt before any of its content can reach the relay, while
//      the relay still works on the message before it.
//   4. The answer before it: the message in flight answers; its mark and journal entry are written.
//   5. Handed off: the relay takes this message while the run clears up after the one before it (its
//      files, the gauge) and then prepares the next employee.
DispatchRun::Session::Next DispatchRun::Session::prepareAndSend(qsizetype index,
                                                                const QString& employeeNumber)
{
    if (!waitForTurn())
        return Next::Stop;

    std::variant<Prepared, Next> prepared = prepare(index, employeeNumber);
    if (const Next* answered = std::get_if<Next>(&prepared))
        return *answered;
    Prepared& next = std::get<Prepared>(prepared);

    makeDurable(next.flight.entry);
    // Until the message is handed over for delivery, a stop takes its entry back.
    struct Undecided {
        Session& session;
        const SendJournalEntry& entry;
        bool handedOver = false;
        ~Undecided()
        {
            if (!handedOver)
                session.dropDoubt(entry);
        }
    } undecided{*this, next.flight.entry};

    std::optional<Finished> previous = takeInFlight();
    if (previous)
        recordOutcome(previous->flight, previous->result);
    if (terminated()) {
        if (previous)
            afterHandOff(previous->flight);
        return Next::Stop; // the employee's files go with `next`
    }
    undecided.handedOver = true;
    if (!previous) {
        // The window names the employee first: a hand-off on this thread may ask the operator about it.
        showSending(employeeNumber);
        handOff(next);
    } else {
        // The relay takes this message while the run clears up after the one before it.
        handOff(next);
        afterHandOff(previous->flight);
        showSending(employeeNumber);
    }
    m_parts.op.processEvents();
    return Next::Continue;
}

bool DispatchRun::Session::waitForTurn()
{
    if (m_parts.settings.isRelayEnabled) {
        // The pause between messages counts from the last one's end; the operator may wait there long.
        complete();
        commitMarks();
    }
    m_run.m_pacer.waitForTurn(m_parts.settings.isRelayEnabled, m_parts.op, [this] { return terminated(); });
    return !terminated();
}

std::variant<DispatchRun::Session::Prepared, DispatchRun::Session::Next>
DispatchRun::Session::prepare(qsizetype index, const QString& employeeNumber)
{
    const settings::DispatchSettings& settings = m_parts.settings;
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
    const Recipient recipient{employeeNumber, row->name};

    transport::MailMessage message;
    message.from = settings.senderAddress;
    message.body = m_isPassword ? QString() : m_composer.payslipBody(recipient, m_parts.templates.vMsg);
    message.subject = m_composer.subject(recipient, m_isPassword, settings.subjectTemplate);
    message.runTag = transport::MailMessage::RunTag{
        m_run.m_login.companyCode, employeeNumber, m_run.m_login.period, m_run.m_login.cycle,
        SendJournalEntry::kindName(m_run.journalKind(m_isPassword))};

    const QString password = employee.asString(QStringLiteral("E_PASS"));
    if (password.isEmpty() && (m_isPassword || settings.fileType != QLatin1String("PDF") ||
                               settings.encryptedPDF != QLatin1String("NO")))
        return askAboutBlankPassword(employeeNumber);

    // A password notice goes out of one file, rewritten for each employee: the message before must
    // be gone first.
    if (m_isPassword)
        complete();
    QByteArray content;
    EmployeeFiles files = m_isPassword
                              ? passwordNotice(recipient, message)
                              : producePayslipFile(index, *row, password, content, storedPdfAsReadAhead);

    const bool isTest = !m_run.m_options.testAddress.isEmpty();
    message.to = isTest ? m_run.m_options.testAddress : employee.asString(QStringLiteral("EMAIL_AC_NO"));
    message.attachmentPath = files.attachmentFile();
    if (!m_isPassword)
        message.attachmentContent = content;
    m_handOff->prepare(message);
    SendJournalEntry entry = journalEntry(employeeNumber, message, m_isPassword ? nullptr : &content);
    return Prepared{std::move(message), InFlight{employeeNumber, std::move(files), std::move(entry), isTest}};
}

DispatchRun::Session::Next DispatchRun::Session::askAboutBlankPassword(const QString& employeeNumber)
{
    complete();
    commitMarks();
    if (terminated())
        return Next::Stop;
    showSending(employeeNumber);
    // Yes cancels the rest of the run (which still ends with the listing); No skips this one.
    const QString question = QStringLiteral("Password for ") + employeeNumber +
                             QStringLiteral(" is blank. ") + QStringLiteral("Cancel Operation?");
    const bool cancel = m_parts.op.confirm(question);
    if (cancel)
        m_run.m_report.stoppedAt = question;
    else
        ++m_run.m_report.blankSkipped;
    return cancel ? Next::Stop : Next::Continue;
}

void DispatchRun::Session::handOff(Prepared& next)
{
    m_run.m_lastAttachmentFile = next.flight.files.attachmentFile();
    m_inFlight = std::move(next.flight);
    m_lane.submit(m_inFlight->employeeNumber, next.message);
    // A hand-off on this thread is done already: its result is taken at once, as it always was.
    if (!m_lane.threaded())
        complete();
}

void DispatchRun::Session::makeDurable(const SendJournalEntry& entry)
{
    if (m_run.m_report.dryRun)
        return;
    SendJournalEntry inDoubt = entry;
    inDoubt.outcome = SendJournalEntry::Outcome::InDoubt;
    inDoubt.at = QDateTime::currentDateTime();
    m_marks.add([&journal = m_run.m_journal, inDoubt] { journal.append(inDoubt); });
    try {
        commitMarks();
    } catch (const QuorvelError&) {
        // The message does not go; an entry written on its own after all goes again.
        dropDoubt(entry);
        throw;
    }
}

void DispatchRun::Session::dropDoubt(const SendJournalEntry& entry)
{
    if (m_run.m_report.dryRun)
        return;
    m_marks.add([&journal = m_run.m_journal, entry] { journal.withdraw(entry); });
}

void DispatchRun::Session::showSending(const QString& employeeNumber)
{
    m_parts.display.setGaugeLabel(QStringLiteral("Sending to ") + employeeNumber);
    m_parts.display.setStatus(QStringLiteral("Sending To Employee(") + employeeNumber + QLatin1Char(')'));
}

void DispatchRun::Session::recordOutcome(InFlight& flight, const transport::MailHandOff::Result& result)
{
    const QString& employeeNumber = flight.employeeNumber;
    SendJournalEntry& entry = flight.entry;
    entry.at = QDateTime::currentDateTime();
    entry.messageId = result.messageId;
    entry.reply = result.outcome == transport::MailHandOff::Outcome::Accepted ? result.reply : result.refusal;
    entry.queueId = SendJournalEntry::queueIdOf(result.reply);
    DispatchRunReport& report = m_run.m_report;
    switch (result.outcome) {
    case transport::MailHandOff::Outcome::Accepted:
        ++report.accepted;
        entry.outcome = SendJournalEntry::Outcome::Accepted;
        // A test message is no employee's: it leaves the marks alone.
        if (flight.isTest)
            m_marks.add([&journal = m_run.m_journal, entry] { journal.settle(entry); });
        else
            record(employeeNumber, entry);
        break;
    case transport::MailHandOff::Outcome::Refused:
        report.refused.append({employeeNumber, result.refusal});
        entry.outcome = SendJournalEntry::Outcome::Refused;
        m_marks.add([&journal = m_run.m_journal, entry] { journal.settle(entry); });
        // The operator's box waits for an answer: what was accepted before is committed first.
        commitMarks();
        m_run.reportNotSent(NotSentKind::Refused, employeeNumber, result.refusal);
        break;
    case transport::MailHandOff::Outcome::InDoubt:
        // The relay has all of the content but its answer never came: it may deliver the message. So the
        // employee is not marked, and the entry stays in doubt (with why), which keeps "those not yet
        // sent" from sending it again unasked.
        report.inDoubt.append({employeeNumber, result.refusal});
        entry.outcome = SendJournalEntry::Outcome::InDoubt;
        m_marks.add([&journal = m_run.m_journal, entry] { journal.settle(entry); });
        commitMarks();
        m_run.reportNotSent(NotSentKind::InDoubt, employeeNumber,
                            DispatchRun::answerLostText(employeeNumber, result.refusal));
        break;
    case transport::MailHandOff::Outcome::Kept:
        ++report.accepted;
        entry.outcome = SendJournalEntry::Outcome::Kept;
        // In the group of marks: a transaction of its own would cost a commit (and its syncs to disk)
        // per message, as much as writing the message itself in a dry run.
        m_marks.add([&journal = m_run.m_journal, entry, dryRun = m_run.m_report.dryRun] {
            if (dryRun)
                journal.append(entry);
            else
                journal.settle(entry);
        });
        break;
    case transport::MailHandOff::Outcome::RelayFailed:
        // The relay's fault, not the employee's: every later message would fail the same way (and
        // each failed login counts against the relay account), so the run stops here.
        entry.outcome = SendJournalEntry::Outcome::Refused;
        m_marks.add([&journal = m_run.m_journal, entry] { journal.settle(entry); });
        throw QuorvelError(relayFailedText(employeeNumber, result.refusal));
    }
}

void DispatchRun::Session::afterHandOff(InFlight& flight)
{
    Operator& op = m_parts.op;
    commitMarksIfDue();
    op.processEvents();

    flight.files.removeMailFiles(op);
    m_parts.display.advanceGauge();
}

void DispatchRun::Session::record(const QString& employeeNumber, const SendJournalEntry& entry)
{
    m_marks.add(
        [&status = m_run.m_status, &journal = m_run.m_journal, employeeNumber, entry] {
            status.markSent(employeeNumber);
            journal.settle(entry);
        },
        employeeNumber);
}

SendJournalEntry DispatchRun::Session::journalEntry(const QString& employeeNumber,
                                                    const transport::MailMessage& message,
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

QString DispatchRun::Session::relayFailedText(const QString& employeeNumber, const QString& refusal)
{
    return QStringLiteral("The mail server cannot be used (%1). The run was stopped at %2: nothing more "
                          "was sent.")
        .arg(refusal, employeeNumber);
}

std::optional<DispatchRunDocuments::Input> DispatchRun::Session::readAhead(const QString& employeeNumber)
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

bool DispatchRun::Session::storedPdfUnchangedSinceReadAhead(const QString& employeeNumber)
{
    const auto readAt = m_storedPdfReadAt.constFind(employeeNumber);
    if (readAt == m_storedPdfReadAt.constEnd())
        return false;
    const qint64 count = *readAt;
    m_storedPdfReadAt.erase(readAt);
    return m_parts.company.engine().othersChangeCount() == count;
}

EmployeeFiles DispatchRun::Session::producePayslipFile(qsizetype index, const DispatchRecipientRow& row,
                                                       const QString& password, QByteArray& content,
                                                       bool storedPdfAsReadAhead)
{
    const PayslipSettings& payslip = m_documents->settings();
    PayslipDocumentWriter::requireWorkFolder(payslip.workFolder, row.employeeNumber);
    const QDateTime now = QDateTime::currentDateTime();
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

EmployeeFiles DispatchRun::Session::passwordNotice(const Recipient& recipient,
                                                   transport::MailMessage& message)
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

} // namespace quorvel::dispatch
