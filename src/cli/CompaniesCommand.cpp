/*
 * Lists the installation's companies. It connects to the master database at the installation's
 * base path and reads it with CompanyList. It prints one row per company with its code, name and
 * staff number, in the format the output option picks, and names the staff column separately to
 * the printer.
 */
#include "cli/CompaniesCommand.h"

#include "app/CompanyList.h"
#include "app/Installation.h"
#include "cli/OutputFormat.h"
#include "data/Connection.h"

namespace quorvel::cli {

void CompaniesCommand::configure(QCommandLineParser& parser) const
{
    parser.addOption(OutputFormat::option());
}

int CompaniesCommand::run(const QCommandLineParser& parser, CliContext& context)
{
    const OutputFormat::Kind format = OutputFormat::parse(parser.value(OutputFormat::option()));
    const Installation installation = Installation::locate(context.programFolder, context.iniPath);
    data::Connection master;
    master.setPath(installation.basePath());
    master.connect();
    const CompanyList list = CompanyList::read(master);

    QList<QStringList> rows;
    for (const auto& company : list.companies())
        rows << QStringList{company.code, company.name, QString::number(company.staff)};
    OutputFormat::print(context.out, format,
                        {QStringLiteral("code"), QStringLiteral("name"), QStringLiteral("staff")}, rows,
                        {QStringLiteral("staff")});
    // Only text output gets the staff total line; the other formats hold the rows alone.
    if (format == OutputFormat::Kind::Text)
        context.out << "\nTotal Staff: " << list.totalStaff() << '\n';
    return exitcode::ok;
}

} // namespace quorvel::cli
