#include "dispatch/run/DispatchRun.h"

#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "dispatch/run/DispatchRecipients.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "dispatch/run/DispatchRunLock.h"
#include "dispatch/run/DispatchRunSession.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/DuplicatePayslips.h"
#include "dispatch/templates/ELeaveNotice.h"
#include "settings/DispatchSettings.h"
#include "settings/MailProfile.h"
#include "settings/SettingsFolder.h"
#include "transport/mapi/outbox/ExchangeHandOff.h"
#include "transport/mime/MailAddressList.h"
#include "transport/smtp/DryRunHandOff.h"
#include "transport/smtp/SmtpHandOff.h"

#include <QDir>
#include <QScopeGuard>
#include <QSet>
#include <QUuid>

namespace quorvel::dispatch {

namespace {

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

} // namespace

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
        if (m_run.m_options.listing && m_run.m_options.testAddress.isEmpty())
            m_run.m_options.listing(m_run.m_listingHeading);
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

// Holds the company-and-user run lock for one command. Commands nest (a command calls send), so only
// the outermost one takes and releases it. A dry run records and resets nothing and needs no lock.
class DispatchRun::LockScope {
public:
    explicit LockScope(DispatchRun& run) : m_run(run)
    {
        if (run.m_lock || !run.m_options.dryRunFolder.isEmpty())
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

void DispatchRun::adoptLock(std::unique_ptr<DispatchRunLock> held)
{
    m_lock = std::move(held);
}

QString DispatchRun::terminateQuestion()
{
    return QStringLiteral("Terminate processing ?");
}

void DispatchRun::requestTermination()
{
    if (m_inProgress)
        m_terminationRequested = true;
}

void DispatchRun::requestStop(const QString& why)
{
    if (m_stopRequested.isEmpty())
        m_stopRequested = why;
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

QString DispatchRun::readyText()
{
    return QStringLiteral("Ready to send");
}

QString DispatchRun::checkingText(int done, int total)
{
    return QStringLiteral("Checking before sending: %1 of %2").arg(done).arg(total);
}

QString DispatchRun::answerLostText(const QString& employee, const QString& refusal)
{
    return QStringLiteral("The message to %1 may have been delivered: the mail server took all of it but its "
                          "answer was lost (%2). It is in doubt: sending to those not yet sent leaves it out "
                          "until you know whether it arrived.")
        .arg(employee, refusal);
}

QString DispatchRun::notWrittenText(const QString& cause)
{
    return QStringLiteral("The send journal could not be written: %1\nThe run was stopped so that no message "
                          "goes out unrecorded.")
        .arg(cause);
}

QString DispatchRun::blockedByCheckText(const PreflightFindings& findings)
{
    return QStringLiteral("The check before the run found problems that would refuse every message; nothing "
                          "was sent.\n") +
           (findings.summaryLines(namedInABox) << findings.closingLine()).join(QLatin1Char('\n'));
}

SendJournalEntry::Kind DispatchRun::journalKind(bool isPassword) const
{
    if (!m_options.testAddress.isEmpty())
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
        if (!profileFound || m_parts.settings.smtpServer.isEmpty())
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
    PreflightCheck::Setup setup{m_parts.company,
                                m_parts.settings,
                                m_login.period,
                                m_login.cycle,
                                isPassword,
                                m_options.isPayslipEncrypted,
                                m_login.pdfOwnerPassword,
                                std::nullopt};
    // A dry run hands nothing to a relay.
    if (m_options.dryRunFolder.isEmpty()) {
        try {
            setup.relay = relayToCheck(protocol, m_inProgress ? m_profileFound : true);
        } catch (const QuorvelError& error) {
            setup.relaySettingsProblem = error.text();
        }
        if (protocol == MailProtocol::Exchange)
            setup.profileCheck = m_options.profileCheck;
    }
    // The window stays drawn and tells how far the check is; a large company takes seconds.
    setup.progress = [this](int done, int total) {
        m_parts.display.setStatus(checkingText(done, total));
        m_parts.op.processEvents();
    };
    PreflightCheck check(setup, m_options.relayCheck);
    PreflightFindings findings = check.run(m_parts.recipients, employees);
    if (!m_options.testAddress.isEmpty() &&
        !transport::MailAddressList::isValidAddress(m_options.testAddress))
        findings.senderProblem +=
            (findings.senderProblem.isEmpty() ? QString() : QStringLiteral("; ")) +
            QStringLiteral("the test address '%1' is not an e-mail address").arg(m_options.testAddress);
    return findings;
}

bool DispatchRun::prepareRun(bool isPassword)
{
    // Before anything changes: a run that could not record what it sends must not send it.
    m_journal.prepare();
    if (m_options.preflightGate) {
        // The check reads every selected employee and may ask the relay: seconds on a large company. The
        // busy cursor at once, and the window drawn (its menu closed) before it starts; back to the normal
        // cursor for the findings.
        PreflightFindings findings;
        {
            m_parts.display.setBusy(true);
            const auto notBusy = qScopeGuard([this] { m_parts.display.setBusy(false); });
            findings = preflight(isPassword);
        }
        // Stopped at the check, nothing was sent: the window says it is ready again rather than showing
        // the check's last count.
        auto readyAgain = qScopeGuard([this] { m_parts.display.setStatus(readyText()); });
        if (findings.blocksRun())
            throw QuorvelError(blockedByCheckText(findings));
        if (!m_options.preflightGate(findings)) {
            m_report.cancelledAtCheck = true;
            return false;
        }
        readyAgain.dismiss();
    }
    if (m_resetPending && m_options.testAddress.isEmpty())
        resetStatusUnlessDryRun();
    m_resetPending = false;
    return true;
}

void DispatchRun::checkSender() const
{
    // One clear message before anything is sent, instead of a refusal per employee that seems to blame
    // the recipient.
    const QString& sender = m_parts.settings.senderAddress;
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
    if (m_options.notSentReporter) {
        m_options.notSentReporter(kind, {employee, reason});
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
    if (m_options.notSentReporter) {
        for (const DispatchRunReport::NotSent& duplicate : std::as_const(m_report.duplicates))
            m_options.notSentReporter(NotSentKind::DuplicatePayslips, duplicate);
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
    return m_parts.settings.smtpServer.isEmpty() ? MailProtocol::Exchange : MailProtocol::Smtp;
}

void DispatchRun::sendPayslips()
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    m_listingHeading = QStringLiteral("Quorvel for the month ");
    checkSender();
    m_resetPending = true;
    m_parts.display.setGaugeLabel(QStringLiteral("Connecting to Mail Server"));
    send(chosenProtocol(), false);
}

void DispatchRun::sendPasswordNotices()
{
    refuseWhileInProgress();
    const LockScope lock(*this);
    m_listingHeading = QStringLiteral("Password Report");
    checkSender();
    m_resetPending = true;
    m_isELeave = false;
    send(chosenProtocol(), true);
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
    send(MailProtocol::Lotus, true);
}

transport::SmtpSettings DispatchRun::smtpSettings() const
{
    const settings::DispatchSettings& settings = m_parts.settings;
    // The caller's tuning (time-outs, a certificate file) with the company's server.
    transport::SmtpSettings smtp = transport::SmtpSettings::fromTexts(
        {settings.smtpServer, settings.smtpPort, settings.smtpSecurity, settings.loginRequired,
         settings.smtpUser, settings.smtpPassword, settings.senderAddress},
        m_options.smtpTuning);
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
    if (m_options.handOffFactory)
        return m_options.handOffFactory(protocol, m_parts.settings);
    if (!m_options.dryRunFolder.isEmpty())
        return std::make_unique<transport::DryRunHandOff>(m_options.dryRunFolder);
    switch (protocol) {
    case MailProtocol::Exchange:
        // No SMTP server: the messages go through the mail store of the user's default mail profile.
        return std::make_unique<transport::mapi::ExchangeHandOff>(
            transport::mapi::MailProfiles(), transport::mapi::MailProfiles::kDefaultProfile, m_parts.op,
            transport::mapi::MapiSession::realStores());
    case MailProtocol::Lotus:
        // Lotus Notes delivers nothing; the e-leave notices go through the profile's SMTP server instead.
        if (!profileFound || m_parts.settings.smtpServer.isEmpty())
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
    if (m_options.dryRunFolder.isEmpty())
        m_status.reset();
}

void DispatchRun::send(MailProtocol protocol, bool isPassword)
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
    const auto stopDone = qScopeGuard([this] { m_stopRequested.clear(); });
    m_runId = QUuid::createUuid().toString(QUuid::WithoutBraces);

    settings::DispatchSettings& settings = m_parts.settings;
    bool profileFound = false;
    if (protocol == MailProtocol::Lotus)
        profileFound = settings::readMailProfile(m_parts.company, m_login.userId, settings);
    m_profileFound = profileFound;
    m_report = DispatchRunReport();
    m_report.dryRun = !m_options.dryRunFolder.isEmpty();
    m_report.test = !m_options.testAddress.isEmpty();
    checkSender();
    if (!m_options.testAddress.isEmpty() &&
        !transport::MailAddressList::isValidAddress(m_options.testAddress))
        throw QuorvelError(QStringLiteral("The test address '%1' is not an e-mail address; nothing was sent.")
                               .arg(m_options.testAddress));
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
        throw DispatchRunStopped(text, m_report.summaryLine(m_options.dryRunFolder));
    }
    ending.finish();
}

} // namespace quorvel::dispatch
