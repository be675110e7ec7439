/*
 * Logs in through the shared company login options and reports the result, either as one keyed row
 * in a machine format or as labelled text. The key list and the value list are parallel, ten
 * entries each, and must keep the same order. The text form differs from the row in two places:
 * queryid reads "(unchanged)" when the login gave none, and the service-row line reports when a
 * run by the same user left the rows alone.
 */
#include "cli/LoginCommand.h"

#include "cli/OutputFormat.h"

namespace quorvel::cli {

void LoginCommand::configure(QCommandLineParser& parser) const
{
    m_options.addTo(parser);
    parser.addOption(OutputFormat::option());
}

int LoginCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    // The format is read before the login.
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    const CompanyLoginOptions::LoggedIn in = m_options.logIn(parser, context);
    const LoginResult& login = in.login;

    const QStringList keys{QStringLiteral("company"),    QStringLiteral("userid"),
                           QStringLiteral("period"),     QStringLiteral("cycle"),
                           QStringLiteral("caption"),    QStringLiteral("status"),
                           QStringLiteral("isHideWage"), QStringLiteral("queryid"),
                           QStringLiteral("prepared"),   QStringLiteral("failed")};
    // "MASTER" leaves the dispatch window's restriction as it was; a fresh window holds none.
    const QString queryid = login.queryid.value_or(QString());
    const QStringList values{in.company.code,
                             login.userid,
                             login.period,
                             login.cycle,
                             login.caption,
                             login.periodStatus,
                             login.isHideWage,
                             queryid,
                             QString::number(in.prepared.prepared),
                             QString::number(in.prepared.failed)};
    // Every kind except Text prints the single row, naming prepared and failed separately as count
    // columns.
    if (format != OutputFormat::Kind::Text) {
        OutputFormat::print(context.out, format, keys, {values},
                            {QStringLiteral("prepared"), QStringLiteral("failed")});
        return exitcode::ok;
    }
    QTextStream& out = context.out;
    out << "Company:      " << in.company.code << "  " << in.company.name << '\n'
        << "User:         " << login.userid << '\n'
        << "Period:       " << login.period << '\n'
        << "Cycle:        " << login.cycle << '\n'
        << "Caption:      " << login.caption << '\n'
        << "Status:       " << login.periodStatus << '\n'
        << "isHideWage:   " << login.isHideWage << '\n'
        << "queryid:      " << (login.queryid ? *login.queryid : QStringLiteral("(unchanged)")) << '\n';
    // While a run of this user is in progress, the text form omits the prepared and failed counts,
    // though the machine row still carries them.
    if (in.prepared.leftToRun)
        out << "Service rows: left as they are, a dispatch run of " << login.userid << " is in progress\n";
    else
        out << "Service rows: " << in.prepared.prepared << " prepared, " << in.prepared.failed << " failed\n";
    return exitcode::ok;
}

} // namespace quorvel::cli
