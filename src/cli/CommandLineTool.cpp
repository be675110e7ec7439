#include "cli/CommandLineTool.h"

#include "app/QuorvelError.h"
#include "cli/CompaniesCommand.h"
#include "cli/ConfigCommand.h"
#include "cli/DemoInstallCommand.h"
#include "cli/LoginCommand.h"
#include "cli/LoginRefused.h"
#include "cli/PasswordsCommand.h"
#include "cli/PayslipCommand.h"
#include "cli/PreviewCommand.h"
#include "cli/RecipientsCommand.h"
#include "cli/SendCommand.h"

namespace quorvel::cli {

CommandLineTool::CommandLineTool(QTextStream& out, QTextStream& err, QString programFolder)
    : m_out(out), m_err(err), m_programFolder(std::move(programFolder))
{
    m_commands.push_back(std::make_unique<CompaniesCommand>());
    m_commands.push_back(std::make_unique<DemoInstallCommand>());
    m_commands.push_back(std::make_unique<LoginCommand>());
    m_commands.push_back(std::make_unique<RecipientsCommand>());
    m_commands.push_back(std::make_unique<PayslipCommand>());
    m_commands.push_back(std::make_unique<PreviewCommand>());
    m_commands.push_back(std::make_unique<SendCommand>());
    m_commands.push_back(std::make_unique<PasswordsCommand>());
    m_commands.push_back(std::make_unique<ConfigCommand>());
}

CliCommand* CommandLineTool::find(const QString& name) const
{
    for (const auto& command : m_commands) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

void CommandLineTool::printUsage(QTextStream& stream) const
{
    stream << "Usage: quorvel-cli [--ini FILE] COMMAND [options]\n\n"
           << "Mails payslips and password notices of a payroll installation.\n\n"
           << "Global options:\n"
           << "  --ini FILE   the start-up file to use instead of VORTAN.ini beside the program\n"
           << "  --help       this text; COMMAND --help describes one command\n\n"
           << "Commands:\n";
    for (const auto& command : m_commands)
        stream << "  " << command->name().leftJustified(14) << command->summary() << "\n";
    stream.flush();
}

int CommandLineTool::run(const QStringList& arguments)
{
    CliContext context{m_out, m_err, {}, m_programFolder};
    int i = 0;
    for (; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            printUsage(m_out);
            return exitcode::ok;
        }
        if (arg == QLatin1String("--ini")) {
            if (++i >= arguments.size()) {
                m_err << "quorvel-cli: --ini needs a file name\n";
                m_err.flush();
                return exitcode::usage;
            }
            context.iniPath = arguments[i];
        } else if (arg.startsWith(QLatin1String("--ini="))) {
            context.iniPath = arg.mid(6);
        } else {
            break;
        }
    }
    if (i >= arguments.size()) {
        printUsage(m_err);
        return exitcode::usage;
    }
    CliCommand* command = find(arguments[i]);
    if (!command) {
        m_err << "quorvel-cli: unknown command '" << arguments[i] << "'\n\n";
        printUsage(m_err);
        return exitcode::usage;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(command->summary());
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    command->configure(parser);
    const QStringList commandArguments = QStringList{QStringLiteral("quorvel-cli ") + command->name()} +
                                         arguments.mid(i + 1);
    if (!parser.parse(commandArguments)) {
        m_err << "quorvel-cli " << command->name() << ": " << parser.errorText() << "\n\n" << parser.helpText();
        m_err.flush();
        return exitcode::usage;
    }
    if (parser.isSet(help)) {
        m_out << parser.helpText();
        m_out.flush();
        return exitcode::ok;
    }
    try {
        const int status = command->run(parser, context);
        m_out.flush();
        m_err.flush();
        return status;
    } catch (const UsageError& e) {
        m_err << "quorvel-cli " << command->name() << ": " << e.text() << "\n\n" << parser.helpText();
        m_err.flush();
        return exitcode::usage;
    } catch (const LoginRefused& e) {
        m_out.flush();
        m_err << e.text() << "\n";
        m_err.flush();
        return exitcode::loginRefused;
    } catch (const QuorvelError& e) {
        m_out.flush();
        m_err << e.text() << "\n";
        m_err.flush();
        return exitcode::failed;
    }
}

} // namespace quorvel::cli
