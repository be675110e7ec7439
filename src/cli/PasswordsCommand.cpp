/*
 * Runs one of three password actions against a company that the shared login options open; run
 * picks reset, generate-all or report from the single positional argument. reset and report work
 * inside a DispatchWindowSession built from the login. reset resolves its employees through
 * resetSelection, writes through PasswordReset with the window's operator, and can read the stored
 * passwords back. generate-all checks --yes, then uses the plain login with a TerminalOperator
 * that answers yes to every question. report writes a PDF file.
 */
#include "cli/PasswordsCommand.h"

#include "app/StartupSettings.h"
#include "cli/DispatchWindowSession.h"
#include "cli/OptionValues.h"
#include "common/QuorvelError.h"
#include "data/Table.h"
#include "passwords/BulkPasswordGeneration.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordReport.h"
#include "passwords/PasswordReportPdf.h"
#include "passwords/PasswordReset.h"

namespace quorvel::cli {

namespace {
// The options live at file scope so that configure registers, and the actions later test, the very
// same objects.
const QCommandLineOption nricOption(QStringLiteral("nric"),
                                    QStringLiteral("reset: set the password to the identity card number."));
const QCommandLineOption generateOption(QStringLiteral("generate"),
                                        QStringLiteral("reset: set a newly generated password."));
const QCommandLineOption
    message1Option(QStringLiteral("message1"),
                   QStringLiteral("reset: also copy the password into ePayslip Message 1."));
const QCommandLineOption empOption(QStringLiteral("emp"),
                                   QStringLiteral("reset: an employee to reset (repeat for more)."),
                                   QStringLiteral("NO"));
const QCommandLineOption
    queryOption(QStringLiteral("query"),
                QStringLiteral("reset: the employees the preset query CODE selects; "
                               "report: the query the report is narrowed by (default ALL)."),
                QStringLiteral("CODE"));
const QCommandLineOption showOption(QStringLiteral("show"),
                                    QStringLiteral("reset: print the new passwords beside the employees."));
const QCommandLineOption yesOption(QStringLiteral("yes"),
                                   QStringLiteral("generate-all: confirm overwriting every password."));
const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("report: the PDF file to write."),
                                   QStringLiteral("FILE"));

const QString kReset = QStringLiteral("reset");
const QString kGenerateAll = QStringLiteral("generate-all");
const QString kReport = QStringLiteral("report");
} // namespace

void PasswordsCommand::configure(QCommandLineParser& parser) const
{
    parser.addPositionalArgument(QStringLiteral("action"), QStringLiteral("reset, generate-all or report."),
                                 QStringLiteral("reset|generate-all|report"));
    m_options.addTo(parser);
    parser.addOptions({nricOption, generateOption, message1Option, empOption, queryOption, showOption,
                       yesOption, outOption});
}

int PasswordsCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QStringList positional = parser.positionalArguments();
    // Zero or several positional arguments are refused, so "reset report" does not quietly run
    // only the first action.
    if (positional.size() != 1)
        throw UsageError(QStringLiteral("give one action: reset, generate-all or report"));
    const QString& action = positional.constFirst();
    if (action == kReset)
        return reset(parser, context);
    if (action == kGenerateAll)
        return generateAll(parser, context);
    if (action == kReport)
        return report(parser, context);
    throw UsageError(QStringLiteral("unknown action '%1': use reset, generate-all or report").arg(action));
}

QStringList PasswordsCommand::resetSelection(const QCommandLineParser& parser, DispatchWindowSession& window)
{
    dispatch::DispatchSession& session = window.session();
    QStringList selection;
    if (parser.isSet(queryOption)) {
        session.chooseQuery(parser.value(queryOption));
        if (!session.Select())
            throw QuorvelError(QStringLiteral("The preset query %1 could not select the employees")
                                   .arg(parser.value(queryOption)));
        // The dialog's grid shows the employee table through its filter, so only the rows the filter
        // admits end up selected.
        const dispatch::RecipientList& list = session.recipients();
        // The recipient list may name an employee twice or hold numbers the employee table lacks;
        // both are skipped quietly here, whereas with --emp a refused employee stops the run.
        // findKey also leaves the table on the row that acceptsEmployee then reads.
        for (const dispatch::RecipientList::Bookmark row : list.selection()) {
            const QString& empNo = list.empNo(row);
            if (selection.contains(empNo) || !session.employees().findKey({empNo}))
                continue;
            if (session.acceptsEmployee(session.employees().record()))
                selection << empNo;
        }
        return selection;
    }
    // Numbers are taken in the order given, and a repeated one only once, so --emp 7 --emp 7
    // resets employee 7 once.
    for (const QString& empNo : parser.values(empOption)) {
        if (selection.contains(empNo))
            continue;
        // The check below reads the employee table's current record right after requireEmployee,
        // so these two calls must stay in this order.
        window.requireEmployee(empNo);
        if (!session.acceptsEmployee(session.employees().record()))
            throw QuorvelError(
                QStringLiteral(
                    "Employee %1 is not in the Change Password list of user %2 for period %3 cycle "
                    "%4: no payslip within the user's scope, no e-mail address, or last paid "
                    "before the period")
                    .arg(empNo, session.userid(), session.period(), session.cycle()));
        selection << empNo;
    }
    return selection;
}

int PasswordsCommand::reset(const QCommandLineParser& parser, CliContext& context)
{
    // Equal isSet results mean both or neither option was given, and each pair needs exactly one;
    // --emp together with --query stops here.
    if (parser.isSet(nricOption) == parser.isSet(generateOption))
        throw UsageError(QStringLiteral("reset needs either --nric or --generate"));
    if (parser.isSet(empOption) == parser.isSet(queryOption))
        throw UsageError(QStringLiteral("reset needs either --emp NO (one or more) or --query CODE"));
    // An empty --emp value such as --emp "" is refused before logging in, so no session is opened
    // for a usage mistake.
    for (const QString& empNo : parser.values(empOption)) {
        if (empNo.isEmpty())
            throw UsageError(QStringLiteral("--emp needs an employee number"));
    }

    DispatchWindowSession window(m_options.logIn(parser, context), context);
    dispatch::DispatchSession& session = window.session();
    const QStringList selection = resetSelection(parser, window);

    passwords::ResetChoice choice;
    choice.toIdentityCard = parser.isSet(nricOption);
    choice.toGenerated = parser.isSet(generateOption);
    choice.intoMessage1 = parser.isSet(message1Option);
    const QString& tablePassword = session.startupSettings().tablePassword;
    QStringList written;
    {
        passwords::EmployeePasswordTable employees(session.connection(), tablePassword);
        // The count and the listing below come from written, which is what reset returns, not from
        // selection.
        written = passwords::PasswordReset(employees, window.op()).reset(selection, choice);
    }

    context.out << "Reset the password of " << written.size() << " employee(s)\n";
    if (!parser.isSet(showOption)) {
        for (const QString& empNo : written)
            context.out << empNo << '\n';
        return exitcode::ok;
    }
    // Read back from the table, so what is printed is what the payslips will be protected with.
    data::Table employees(session.connection(), QStringLiteral("employee.ADT"));
    // The EMP_NO index lets findKey below look each written employee up by number.
    employees.setIndexFieldNames(QStringLiteral("EMP_NO"));
    session.company().openEncrypted(employees);
    for (const QString& empNo : written) {
        employees.findKey({empNo});
        context.out << empNo << '\t' << employees.asString(QStringLiteral("E_PASS")) << '\n';
    }
    return exitcode::ok;
}

int PasswordsCommand::generateAll(const QCommandLineParser& parser, CliContext& context)
{
    // The --yes check runs before any login, so a run without it touches no database; the message
    // quotes the dialog's own question.
    if (!parser.isSet(yesOption))
        throw UsageError(
            QStringLiteral("generate-all overwrites the password of every employee of the company "
                           "(\"%1\"): add --yes to go ahead")
                .arg(passwords::BulkPasswordGeneration::question()));

    const CompanyLoginOptions::LoggedIn in = m_options.logIn(parser, context);
    // AssumeYes answers the bulk generation's questions without waiting on the terminal, because
    // --yes has already confirmed.
    TerminalOperator op(context.out, context.err, TerminalOperator::Answers::AssumeYes);
    data::Connection& connection = in.session->connection();
    passwords::EmployeePasswordTable employees(connection,
                                               in.session->installation().settings().tablePassword);
    // The count is taken before the run, so the message reports the employees present when
    // generation started.
    const qsizetype count = employees.employeeNumbers().size();
    // A false result returns exitcode::failed without printing the success line.
    if (!passwords::BulkPasswordGeneration(employees, op).run())
        return exitcode::failed;
    context.out << "Generated a new password for each of the " << count << " employee(s) of company "
                << in.company.code << '\n';
    return exitcode::ok;
}

int PasswordsCommand::report(const QCommandLineParser& parser, CliContext& context)
{
    // The output path is checked before logging in, so a bad --out fails without opening a
    // session.
    const QString out = OptionValues::outputFile(parser, outOption);

    DispatchWindowSession window(m_options.logIn(parser, context), context);
    dispatch::DispatchSession& session = window.session();
    // Without --query, the report uses the session's own chosen query.
    if (parser.isSet(queryOption))
        session.chooseQuery(parser.value(queryOption));
    const passwords::PasswordReport report(
        session.connection(),
        session.connection().isDictionary() ? QString() : session.startupSettings().tablePassword,
        {session.userid(), session.period(), session.cycle(), session.queryid(), session.isHideWage()});
    // The row count in the final message is the number of rows of this content, which is exactly
    // what goes into the PDF.
    const passwords::PasswordReportContent content =
        report.reppass(session.chosenQuery(), session.companyName());
    passwords::PasswordReportPdf::write(out, content);

    context.out << "Wrote the password report of " << content.rows.size() << " employee(s) to " << out
                << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
