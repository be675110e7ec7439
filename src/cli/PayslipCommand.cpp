/*
 * Writes one employee's payslip, for the session's period and cycle, to a PDF file. run validates
 * every option before logging in. It then takes the session's payslip settings and overrides
 * layout and protection only where an option was given. It gathers the employee's stored PDF,
 * password and, for dot-matrix, the payslip text, and hands them to PayslipDocumentWriter with a
 * renderer and a protector. The closing line reports which protection the settings say applies.
 */
#include "cli/PayslipCommand.h"

#include "app/StartupSettings.h"
#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "common/QuorvelError.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QFileInfo>

namespace quorvel::cli {

namespace {
// These references point at the shared options, so --emp and --out mean the same here as in the
// other commands.
const QCommandLineOption& empOption = OptionValues::employeeOption();
const QCommandLineOption& outOption = OptionValues::pdfFileOption();
// The payslip's layout; --format is the output format of the commands that print tables.
const QCommandLineOption
    layoutOption(QStringLiteral("layout"),
                 QStringLiteral("dot-matrix or graphical (default: the company's payslip format setting)."),
                 QStringLiteral("LAYOUT"));
const QCommandLineOption
    protectOption(QStringLiteral("protect"),
                  QStringLiteral("yes or no: protect with the employee's password (default: the company's "
                                 "setting)."),
                  QStringLiteral("yes|no"));
} // namespace

void PayslipCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOptions({empOption, outOption, layoutOption, protectOption});
}

int PayslipCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QString empNo = OptionValues::required(parser, empOption);
    const QString out = OptionValues::outputFile(parser, outOption);
    std::optional<QString> pdfFormat;
    if (parser.isSet(layoutOption)) {
        // Values are compared lowercased, so --layout Graphical is accepted, while the error
        // message quotes the value as it was typed.
        const QString layout = parser.value(layoutOption).toLower();
        if (layout == QLatin1String("dot-matrix"))
            pdfFormat = QStringLiteral("DOSMODE");
        else if (layout == QLatin1String("graphical"))
            pdfFormat = QStringLiteral("PDF");
        else
            throw UsageError(QStringLiteral("--layout takes dot-matrix or graphical, not '%1'")
                                 .arg(parser.value(layoutOption)));
    }
    // encrypted stays empty when --protect is absent, so value_or below keeps the company's
    // setting.
    std::optional<QString> encrypted;
    if (parser.isSet(protectOption)) {
        const QString protect = parser.value(protectOption).toLower();
        if (protect == QLatin1String("yes"))
            encrypted = QStringLiteral("YES");
        else if (protect == QLatin1String("no"))
            encrypted = QStringLiteral("NO");
        else
            throw UsageError(
                QStringLiteral("--protect takes yes or no, not '%1'").arg(parser.value(protectOption)));
    }

    DispatchWindowSession window(m_options.logIn(parser, context), context);
    dispatch::DispatchSession& session = window.session();

    dispatch::PayslipSettings settings = session.payslipSettings();
    // With no --layout and a company setting of PDF, the setting stays PDF, while --layout
    // dot-matrix replaces it with DOSMODE.
    settings.pdfFormat = pdfFormat.value_or(settings.pdfFormat);
    settings.encryptedPdf = encrypted.value_or(settings.encryptedPdf);
    // The document goes straight to the named file; its folder plays the part of the work folder.
    settings.workFolder = QFileInfo(out).absolutePath();
    // This check runs after the overrides, so --layout dot-matrix still lets a company without
    // stored payslip PDFs print a payslip.
    if (!settings.isDotMatrix() && !session.hasStoredPayslips())
        throw QuorvelError(QStringLiteral("Company %1 keeps no stored payslip PDFs (its payslip table has no "
                                          "TPAYSLIP column): use --layout dot-matrix")
                               .arg(session.companyCode()));

    const dispatch::PayslipRecipient recipient = window.recipient(empNo);
    dispatch::PayslipDocument document;
    document.employeeNumber = empNo;
    document.employeePassword = window.employeePassword();
    document.storedPdf = recipient.storedPdf;
    // Only the dot-matrix layout reads the payslip text from the database; otherwise the document
    // carries only recipient.storedPdf.
    if (settings.isDotMatrix()) {
        dispatch::PayslipQuery query(session.connection());
        const dispatch::PayslipRunValues run = window.runValues();
        document.payslipText = query.read(run.userId, run.period, run.cycle, empNo);
    }
    const dispatch::PayslipRenderer renderer{dispatch::PayslipLayout(window.logo())};
    const dispatch::PdfProtector protector(session.startupSettings().pdfOwnerPassword, settings.encryption);
    const dispatch::PayslipDocumentWriter writer(settings, renderer, protector);
    writer.write(document, out);

    // There are three outcomes: protected when protectionApplies; otherwise, when the stored
    // payslip is encrypted and encryptedPdf is not NO (set by --protect no or by the company
    // setting), the stored PDF is reported as already protected; in every other case the file is
    // unprotected.
    context.out << "Wrote the payslip of employee " << empNo << " for period " << session.period()
                << " cycle " << session.cycle() << " to " << out
                << (settings.protectionApplies()
                        ? ", protected with the employee's password"
                        : (settings.isPayslipEncrypted && settings.encryptedPdf != QLatin1String("NO")
                               ? ", as stored (the payroll system protects it)"
                               : ", unprotected"))
                << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
