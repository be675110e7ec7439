/*
 * Turns the demo-install command line into DemoInstaller options, runs the installer and reports
 * what it created. The single positional folder becomes an absolute path. --employees must lie
 * between 10 and 1000000. --dictionary, when given, is split into host, port and database prefix
 * and must come with --admin-user. Progress is written to the error stream while rows are written,
 * and the list of companies and the start-up file go to standard output.
 */
#include "cli/DemoInstallCommand.h"

#include "app/DemoInstaller.h"

#include <QDir>
#include <QRegularExpression>

namespace quorvel::cli {

namespace {
// The default value means the option always yields text, so the range check in run applies even
// when the user leaves it out.
const QCommandLineOption employeesOption(QStringLiteral("employees"),
                                         QStringLiteral("Employees of the main demo company (default 40)."),
                                         QStringLiteral("N"), QStringLiteral("40"));
const QCommandLineOption dictionaryOption(
    QStringLiteral("dictionary"),
    QStringLiteral("Put the company data on a PostgreSQL server: one database DBNAME_<company> per company, "
                   "reached through dictionary files."),
    QStringLiteral("HOST:PORT/DBNAME"));
const QCommandLineOption adminUserOption(
    QStringLiteral("admin-user"),
    QStringLiteral("Server user allowed to create roles and databases (its password comes from PGPASSWORD "
                   "or ~/.pgpass)."),
    QStringLiteral("USER"));
} // namespace

void DemoInstallCommand::configure(QCommandLineParser& parser) const
{
    parser.addPositionalArgument(QStringLiteral("DIR"),
                                 QStringLiteral("New, empty folder for the installation."));
    parser.addOptions({employeesOption, dictionaryOption, adminUserOption});
}

int DemoInstallCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const QStringList positional = parser.positionalArguments();
    if (positional.size() != 1)
        throw UsageError(QStringLiteral("give exactly one folder"));

    DemoInstaller::Options options;
    // Made absolute so the summary and the start-up file path show the full folder whatever the
    // working directory was.
    options.folder = QDir(positional.first()).absolutePath();
    bool ok = false;
    options.employees = parser.value(employeesOption).toInt(&ok);
    // toInt clears ok on text that is not a whole number, such as "4O" or "". A number such as "5"
    // parses but fails the lower bound, and both cases give the same usage error.
    if (!ok || options.employees < 10 || options.employees > 1000000)
        throw UsageError(QStringLiteral("--employees must be a number from 10 to 1000000, not '%1'")
                             .arg(parser.value(employeesOption)));
    if (parser.isSet(dictionaryOption)) {
        // The host is anything before the first colon or slash, the port is digits only, and the
        // name must start with a letter or underscore. For example "db1:5432/pay" gives host db1,
        // port "5432" and prefix pay, while "db1/pay" has no port and is refused.
        static const QRegularExpression target(QStringLiteral("^([^:/]+):(\\d+)/([A-Za-z_][A-Za-z0-9_]*)$"));
        const auto match = target.match(parser.value(dictionaryOption));
        if (!match.hasMatch())
            throw UsageError(QStringLiteral("--dictionary must read HOST:PORT/DBNAME, not '%1'")
                                 .arg(parser.value(dictionaryOption)));
        if (!parser.isSet(adminUserOption))
            throw UsageError(QStringLiteral("--dictionary needs --admin-user"));
        // The fourth member is left value-initialized, so no password is taken from the command
        // line here.
        options.server = data::DatabaseCreator::Server{
            match.captured(1), match.captured(2), parser.value(adminUserOption), {}};
        options.databasePrefix = match.captured(3);
    }

    DemoInstaller installer(options);
    // Each call starts with a carriage return, so the count overwrites itself on one line of the
    // error stream. The flush shows it at once.
    installer.setProgressHandler([&context](qint64 done, qint64 total) {
        context.err << "\rwriting rows: " << done << " / " << total;
        context.err.flush();
    });
    installer.install();
    if (options.employees >= 1000)
        context.err << '\n';
    context.out << "Demo installation created in " << options.folder << "\n";
    // One line per company the installer reports, each with its own code, name and employee count.
    for (const auto& company : installer.companies())
        context.out << "  " << company.code << "  " << company.name << " (" << company.employees
                    << " employees)\n";
    context.out << "Start-up file: " << QDir(options.folder).filePath(QStringLiteral("VORTAN.ini")) << "\n"
                << "Log in as ADMIN with the password admin123 (period "
                << "202612"
                << ", cycle E).\n";
    return exitcode::ok;
}

} // namespace quorvel::cli
