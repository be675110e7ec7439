/*
 * Lists the recipients a login sees. The option combination is checked before logging in. The show
 * sequence then runs over a dispatch session whose questions are answered No, and a preset query
 * with a full selection or a re-sort may follow. Each row prints employee number, email and name
 * in the chosen format.
 */
#include "cli/RecipientsCommand.h"

#include "cli/OutputFormat.h"
#include "cli/TerminalOperator.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/RecipientStatement.h"
#include "dispatch/session/ShowSequence.h"

namespace quorvel::cli {

namespace {
const QCommandLineOption
    queryOption(QStringLiteral("query"),
                QStringLiteral("Narrow the list by the preset query CODE of QUERYHD.ADT and "
                               "select every row, as \"&Select\" does."),
                QStringLiteral("CODE"));
const QCommandLineOption
    sortOption(QStringLiteral("sort"),
               QStringLiteral("Reload the list in ascending order of the employee field FIELD, "
                              "as a click on a column title does."),
               QStringLiteral("FIELD"));
} // namespace

void RecipientsCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOptions({queryOption, sortOption, OutputFormat::option()});
}

int RecipientsCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    // Both checks come before logIn, so a bad option combination fails before any login is made.
    if (parser.isSet(queryOption) && parser.isSet(sortOption))
        throw UsageError(QStringLiteral("give --query or --sort, not both: a sort drops the preset query"));
    // The sort field must pass isPlainFieldName before it is used; it is only uppercased later,
    // for sortBy.
    if (parser.isSet(sortOption) && !dispatch::RecipientStatement::isPlainFieldName(parser.value(sortOption)))
        throw UsageError(QStringLiteral("--sort takes a field name such as EMP_NAME, not '%1'")
                             .arg(parser.value(sortOption)));

    const CompanyLoginOptions::LoggedIn in = m_options.logIn(parser, context);
    // AssumeNo answers every question the show sequence or Select raises with No instead of
    // waiting for input.
    TerminalOperator op(context.out, context.err, TerminalOperator::Answers::AssumeNo);
    dispatch::DispatchSession session(*in.session, op);
    session.setCompanyName(in.company.name);
    session.applyLogin(in.login);
    dispatch::ShowSequence(session).run();

    dispatch::RecipientList& list = session.recipients();
    if (parser.isSet(queryOption)) {
        session.chooseQuery(parser.value(queryOption));
        // When Select fails the command ends with the failed exit code and prints no list.
        if (!session.Select())
            return exitcode::failed;
    } else if (parser.isSet(sortOption)) {
        list.sortBy(parser.value(sortOption).toUpper());
    }

    QList<QStringList> rows;
    rows.reserve(list.rowCount());
    for (int row = 0; row < list.rowCount(); ++row)
        rows << QStringList{list.empNo(row), list.email(row), list.name(row)};
    OutputFormat::print(context.out, format,
                        {QStringLiteral("emp_no"), QStringLiteral("email"), QStringLiteral("name")}, rows);
    // Only the text format gets the trailing count; with --query it also notes that every row is
    // selected.
    if (format == OutputFormat::Kind::Text)
        context.out << "\n"
                    << list.rowCount() << " recipient(s)"
                    << (parser.isSet(queryOption) ? ", all selected" : "") << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
