/*
 * Logs in with the company options, opens the dispatch window's session for that login and finds
 * the employee's recipient row. It then writes that employee's preview document to a PDF file in
 * the company's PdfFormat setting, and reports the period and cycle on standard output.
 */
#include "cli/PreviewCommand.h"

#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "dispatch/reports/PayslipPreviewDocument.h"

namespace quorvel::cli {

namespace {
const QCommandLineOption& empOption = OptionValues::employeeOption();
const QCommandLineOption& outOption = OptionValues::pdfFileOption();
} // namespace

void PreviewCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOptions({empOption, outOption});
}

int PreviewCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QString empNo = OptionValues::required(parser, empOption);
    const QString out = OptionValues::outputFile(parser, outOption);

    // The session below is a reference into window, so window must stay alive until the document
    // has been written.
    DispatchWindowSession window(m_options.logIn(parser, context), context);
    dispatch::DispatchSession& session = window.session();
    const dispatch::PayslipRecipient recipient = window.recipient(empNo);
    dispatch::PayslipPreviewDocument(session.connection(), window.runValues(), window.logo())
        .write(recipient, session.settings().PdfFormat, out);

    context.out << "Wrote the payslip preview of employee " << empNo << " for period " << session.period()
                << " cycle " << session.cycle() << " to " << out << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
