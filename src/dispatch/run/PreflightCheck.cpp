/*
 * Checks everything a run would hit before it starts. The constructor falls back to the real relay
 * probe. run() settles the sender and the relay (or profile) first, then walks each employee once,
 * reading the recipient row and the employee.ADT record, and files the employee under each problem
 * kind that applies. Employees are gathered per kind and appended in the Kind enum's order, so the
 * report groups by kind, not by employee. An employee missing from either source is listed as not
 * listed, and no other check runs for them.
 */
#include "dispatch/run/PreflightCheck.h"

#include "common/IdentityCardPassword.h"
#include "common/PdfPasswordEncoding.h"
#include "common/QuorvelError.h"
#include "dispatch/documents/PayslipSettings.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/run/DispatchRecipients.h"
#include "dispatch/run/DuplicatePayslips.h"
#include "dispatch/run/TableLookup.h"
#include "settings/DispatchSettings.h"
#include "transport/mime/MailAddressList.h"
#include "transport/smtp/SmtpTransport.h"

namespace quorvel::dispatch {

namespace {

// The problems in the order the report names them.
enum Kind {
    // This order is the report's order and also indexes kWhat and the affected lists; each entry
    // of kWhat must sit at the same place as its kind.
    NotListed,
    BadAddress,
    BlankPassword,
    PasswordNotCarried,
    SeveralPayslips,
    NoStoredPdf,
    UnreadableStoredPdf,
    KindCount
};

const char* const kWhat[KindCount] = {
    "not in the recipient list",
    "no valid e-mail address",
    "blank password",
    "password holds a character a PDF password cannot carry",
    "several payslips for the period",
    "no stored payslip PDF",
    "stored payslip PDF cannot be read",
};

} // namespace

QString PreflightCheck::relayName(const transport::SmtpSettings& relay)
{
    return relay.host + QLatin1Char(':') + QString::number(relay.port);
}

namespace {

// What the check went through, so that a relay that took a plain connection without a login does not
// read as one that took TLS and a login.
QString connectionUsed(const transport::SmtpSettings& relay)
{
    QString connection;
    switch (relay.security) {
    case transport::SmtpSecurity::Plain:
        connection = QStringLiteral("plain connection (no TLS)");
        break;
    case transport::SmtpSecurity::StartTls:
        connection = QStringLiteral("STARTTLS accepted");
        break;
    case transport::SmtpSecurity::ImplicitTls:
        connection = QStringLiteral("TLS accepted");
        break;
    }
    // For example, StartTls with a login reads "STARTTLS accepted, login accepted", and Plain
    // without one reads "plain connection (no TLS), no login".
    return connection + (relay.login ? QStringLiteral(", login accepted") : QStringLiteral(", no login"));
}

} // namespace

PreflightCheck::PreflightCheck(Setup setup, RelayCheck relayCheck)
    : m_setup(std::move(setup)), m_relayCheck(std::move(relayCheck))
{
    if (!m_relayCheck)
        m_relayCheck = [](const transport::SmtpSettings& relay) {
            return transport::SmtpTransport(relay).checkRelay();
        };
}

QString PreflightCheck::senderProblem(const QString& sender)
{
    // "N" counts as no sender, the same as an empty setting.
    if (sender.isEmpty() || sender == QLatin1String("N"))
        return QStringLiteral("no sender address is set (setting EMAIL)");
    bool valid = false;
    try {
        // The sender counts only when it parses to exactly one mailbox; two addresses, or a parse
        // error, make it invalid.
        valid = transport::MailAddressList::parse(sender, QStringLiteral("sender")).size() == 1;
    } catch (const QuorvelError&) {
        valid = false;
    }
    return valid ? QString()
                 : QStringLiteral("the sender address '%1' (setting EMAIL) is not an e-mail address")
                       .arg(sender);
}

PreflightFindings PreflightCheck::run(DispatchRecipients& recipients, const QStringList& employees)
{
    const settings::DispatchSettings& settings = m_setup.settings;
    PreflightFindings findings;
    findings.employees = int(employees.size());
    findings.senderProblem = senderProblem(settings.senderAddress);

    // Branch order: a profile check without a relay comes first, then a relay-settings problem,
    // then the note that the profile goes unchecked, and only then the live probe of the relay.
    if (!m_setup.relay && m_setup.profileCheck) {
        m_setup.profileCheck(findings);
    } else if (!m_setup.relaySettingsProblem.isEmpty()) {
        findings.relayProblem = m_setup.relaySettingsProblem;
    } else if (!m_setup.relay) {
        findings.relayNote =
            QStringLiteral("no SMTP server is set: the messages go through the mail-store profile, "
                           "which is not checked here");
    } else {
        try {
            const transport::SendResult checked = m_relayCheck(*m_setup.relay);
            if (checked.ok)
                findings.relayNote = QStringLiteral("%1 answers; %2")
                                         .arg(relayName(*m_setup.relay), connectionUsed(*m_setup.relay));
            else
                findings.relayProblem = QStringLiteral("%1 cannot be used: Error #%2, %3")
                                            .arg(relayName(*m_setup.relay))
                                            .arg(checked.code)
                                            .arg(checked.description);
        } catch (const QuorvelError& error) {
            findings.relayProblem = error.text();
        }
    }

    const PayslipSettings payslip = PayslipSettings::from(settings, m_setup.isPayslipEncrypted);
    // As the run decides it: a blank password stops a notice or a protected attachment.
    const bool needsPassword = m_setup.isPassword || settings.fileType != QLatin1String("PDF") ||
                               settings.encryptedPDF != QLatin1String("NO");
    // For example, with isPassword false, fileType PDF and encryptedPDF NO, needsPassword is
    // false, so a blank password is not reported; for password notices, protects and usesStoredPdf
    // are both off.
    const bool protects = !m_setup.isPassword && payslip.protectionApplies();
    const bool usesStoredPdf = !m_setup.isPassword && !payslip.isDotMatrix();
    std::optional<PdfProtector> protector;
    // Only PDFs that do not come protected already can be opened here; otherwise protector stays
    // empty, and below only the PDF header is looked at.
    if (usesStoredPdf && !m_setup.isPayslipEncrypted)
        protector.emplace(m_setup.pdfOwnerPassword, payslip.encryption);
    std::optional<DuplicatePayslips> duplicates;
    if (!m_setup.isPassword)
        duplicates.emplace(m_setup.company, m_setup.period, m_setup.cycle);
    TableLookup employeeTable(m_setup.company, QStringLiteral("employee.ADT"), QStringLiteral("EMP_NO"));

    const auto tellProgress = [this, total = int(employees.size())](int done) {
        if (m_setup.progress)
            m_setup.progress(done, total);
    };
    const QString identityCard = QStringLiteral("NEW_IC"); // a table without it has nothing to tell
    QList<QStringList> affected(KindCount);
    int checked = 0;
    tellProgress(0);
    for (const QString& employee : employees) {
        // Progress is sent before each multiple of kProgressStep. With 600 employees, the calls
        // are 0, 250 and 500, then 600 after the loop.
        if (checked > 0 && checked % kProgressStep == 0)
            tellProgress(checked);
        ++checked;
        const std::optional<DispatchRecipientRow> row =
            recipients.read(employee, usesStoredPdf ? DispatchRecipients::StoredPdf::Read
                                                    : DispatchRecipients::StoredPdf::Skip);
        const std::optional<data::Record> record = employeeTable.find(employee);
        // The continue skips every later check, so such an employee appears under this one kind
        // only.
        if (!row || !record) {
            affected[NotListed] << employee;
            continue;
        }
        try {
            transport::MailAddressList::parse(record->asString(QStringLiteral("EMAIL_AC_NO")),
                                              QStringLiteral("recipient"));
        } catch (const QuorvelError&) {
            affected[BadAddress] << employee;
        }
        const QString password = record->asString(QStringLiteral("E_PASS"));
        // The password kinds exclude one another: blank first, then a character the PDF cannot
        // carry. Only a password that passes both is compared with the identity card number, and a
        // match goes to identityCardPasswords, not to problems.
        if (password.isEmpty() && needsPassword)
            affected[BlankPassword] << employee;
        else if (protects && !PdfPasswordEncoding::characterItCannotCarry(password).isEmpty())
            affected[PasswordNotCarried] << employee;
        else if (protects && record->hasField(identityCard) &&
                 IdentityCardPassword::matches(password, record->asString(identityCard)))
            findings.identityCardPasswords << employee;
        if (duplicates && duplicates->count(employee) > 0)
            affected[SeveralPayslips] << employee;
        // When the row brings no storedPdf value, nothing is said about the PDF; an empty byte
        // array counts as no stored PDF.
        if (usesStoredPdf && row->storedPdf) {
            const QByteArray& pdf = *row->storedPdf;
            if (pdf.isEmpty()) {
                affected[NoStoredPdf] << employee;
            } else if (!protector) {
                // Protected by the payroll system: it cannot be opened here, only told to be a PDF.
                if (!pdf.startsWith("%PDF-"))
                    affected[UnreadableStoredPdf] << employee;
            } else {
                try {
                    // A trial protection proves the PDF can be opened and protected; its result is
                    // discarded, and nothing is stored.
                    protector->protect(pdf, QStringLiteral("check"));
                } catch (const PdfProtector::Error&) {
                    affected[UnreadableStoredPdf] << employee;
                }
            }
        }
    }
    tellProgress(checked);
    // Kinds with no employee in them are left out of the findings entirely.
    for (int kind = 0; kind < KindCount; ++kind)
        if (!affected[kind].isEmpty())
            findings.problems.append({QLatin1String(kWhat[kind]), affected[kind]});
    return findings;
}

} // namespace quorvel::dispatch
