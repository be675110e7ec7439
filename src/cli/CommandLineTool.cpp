/*
 * Runs quorvel-cli. The leading --ini options are read first, and the first other argument is
 * either an option of the tool itself (--help, -h, --version) or the name of a subcommand. The
 * subcommand is looked up in the list that addCommands builds. It then gets a fresh
 * QCommandLineParser holding its own options plus a help option, and it runs with a CliContext
 * that carries the streams, the --ini path and the program folder. Every outcome becomes an
 * exitcode status: usage mistakes print the usage or the command's help on the error stream, and
 * exceptions from a command become one prefixed error line.
 */
#include "cli/CommandLineTool.h"

#include "Version.h"
#include "cli/CheckCommand.h"
#include "cli/CompaniesCommand.h"
#include "cli/ConfigCommand.h"
#include "cli/DemoInstallCommand.h"
#include "cli/JournalCommand.h"
#include "cli/LoginCommand.h"
#include "cli/LoginRefused.h"
#include "cli/MailboxCommand.h"
#include "cli/PasswordsCommand.h"
#include "cli/PayslipCommand.h"
#include "cli/PreviewCommand.h"
#include "cli/RecipientsCommand.h"
#include "cli/SendCommand.h"
#include "common/QuorvelError.h"

#include <QCoreApplication>

namespace quorvel::cli {

namespace {

// Where the global options end: the command's name, an option of the tool itself (--help, --version),
// nothing, or an "--ini" without its file.
struct GlobalOptions {
    enum class Next { Command, Option, Nothing, IniWithoutFile };
    Next next = Next::Nothing;
    // The index stays -1 unless next is Command or Option.
    qsizetype index = -1; // of the command or the option
    QString iniPath;
};

// Takes "--ini FILE" and "--ini=FILE" any number of times, with the last one winning, and stops at
// the first other argument. Examples: {"--ini", "a.ini", "send", "--all"} gives iniPath "a.ini",
// Command and index 2; {"--ini"} gives IniWithoutFile; {} gives Nothing; {"-x"} gives Option at
// index 0.
GlobalOptions readGlobalOptions(const QStringList& arguments)
{
    GlobalOptions global;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == QLatin1String("--ini")) {
            if (++i >= arguments.size()) {
                global.next = GlobalOptions::Next::IniWithoutFile;
                return global;
            }
            global.iniPath = arguments[i];
        } else if (arg.startsWith(QLatin1String("--ini="))) {
            // 6 is the length of "--ini=". "--ini=" alone leaves an empty path, which means the
            // default start-up file.
            global.iniPath = arg.mid(6);
        } else {
            // Anything that starts with '-' and is not --ini counts as an option of the tool. So a
            // command's own option placed before the command name is reported by run as an unknown
            // option.
            global.next =
                arg.startsWith(QLatin1Char('-')) ? GlobalOptions::Next::Option : GlobalOptions::Next::Command;
            global.index = i;
            return global;
        }
    }
    return global;
}

} // namespace

CommandLineTool::CommandLineTool(QTextStream& out, QTextStream& err, QString programFolder)
    : m_out(out), m_err(err), m_programFolder(std::move(programFolder))
{
    // Each tool gets its own command objects. The static drawsDocuments builds a separate list
    // with the same function.
    addCommands(m_commands);
}

void CommandLineTool::addCommands(std::vector<std::unique_ptr<CliCommand>>& commands)
{
    commands.push_back(std::make_unique<CompaniesCommand>());
    commands.push_back(std::make_unique<DemoInstallCommand>());
    commands.push_back(std::make_unique<LoginCommand>());
    commands.push_back(std::make_unique<RecipientsCommand>());
    commands.push_back(std::make_unique<PayslipCommand>());
    commands.push_back(std::make_unique<PreviewCommand>());
    commands.push_back(std::make_unique<CheckCommand>());
    commands.push_back(std::make_unique<SendCommand>());
    commands.push_back(std::make_unique<JournalCommand>());
    commands.push_back(std::make_unique<PasswordsCommand>());
    commands.push_back(std::make_unique<ConfigCommand>());
    commands.push_back(std::make_unique<MailboxCommand>());
}

// Static because it is called before any tool or application object exists. It reads the arguments
// the same way run does, so "--ini FILE COMMAND" finds the command at index 2. Tool options, no
// command or an unknown command all answer false.
bool CommandLineTool::drawsDocuments(const QStringList& arguments)
{
    const GlobalOptions global = readGlobalOptions(arguments);
    if (global.next != GlobalOptions::Next::Command)
        return false;
    std::vector<std::unique_ptr<CliCommand>> commands;
    addCommands(commands);
    for (const auto& command : commands) {
        if (command->name() == arguments[global.index])
            return command->drawsDocuments();
    }
    return false;
}

QString CommandLineTool::versionText()
{
    return QStringLiteral("quorvel-cli " QUORVEL_VERSION);
}

CliCommand* CommandLineTool::find(const QString& name) const
{
    for (const auto& command : m_commands) {
        if (command->name() == name)
            return command.get();
    }
    return nullptr;
}

// leftJustified(14) pads each name to 14 columns so the summaries line up. A longer name is not
// cut, so its summary is pushed right.
void CommandLineTool::printUsage(QTextStream& stream) const
{
    stream << "Usage: quorvel-cli [--ini FILE] COMMAND [options]\n\n"
           << "Mails payslips and password notices of a payroll installation.\n\n"
           << "Global options:\n"
           << "  --ini FILE   the start-up file to use instead of VORTAN.ini beside the program\n"
           << "  --help       this text; COMMAND --help or help COMMAND describes one command\n"
           << "  --version    the program's version\n\n"
           << "Commands:\n";
    for (const auto& command : m_commands)
        stream << "  " << command->name().leftJustified(14) << command->summary() << "\n";
    stream.flush();
}

// Rewrites only the first line of the parser's help. Example: "Usage: /usr/bin/quorvel-cli
// [options]", with that executable path, becomes "Usage: quorvel-cli send [options]". When the
// path does not follow the prefix, the word up to the next space is dropped instead.
QString CommandLineTool::helpText(const QCommandLineParser& parser, const CliCommand& command)
{
    // The parser names the running executable by its path; the user typed "quorvel-cli COMMAND".
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf(QLatin1Char('\n'));
    QString usage = text.left(lineEnd);
    const QString executable =
        QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    const QString prefix = QStringLiteral("Usage: ");
    if (usage.startsWith(prefix)) {
        qsizetype rest = prefix.size();
        if (!executable.isEmpty() && usage.mid(rest).startsWith(executable))
            rest += executable.size();
        else
            rest = usage.indexOf(QLatin1Char(' '), rest); // "<executable_name>" without an application
        usage = prefix + QStringLiteral("quorvel-cli ") + command.name() + usage.mid(rest);
    }
    return usage + text.mid(lineEnd);
}

int CommandLineTool::run(const QStringList& arguments)
{
    const GlobalOptions global = readGlobalOptions(arguments);
    CliContext context{m_out, m_err, global.iniPath, m_programFolder};
    // Only the Command case goes past this switch. Nothing (no arguments at all, or only --ini
    // options) prints the usage on the error stream with status 2.
    switch (global.next) {
    case GlobalOptions::Next::IniWithoutFile:
        m_err << "quorvel-cli: --ini needs a file name\n";
        m_err.flush();
        return exitcode::usage;
    case GlobalOptions::Next::Nothing:
        printUsage(m_err);
        return exitcode::usage;
    case GlobalOptions::Next::Option: {
        const QString& option = arguments[global.index];
        // -h is accepted here as well as --help.
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            printUsage(m_out);
            return exitcode::ok;
        }
        if (option == QLatin1String("--version")) {
            m_out << versionText() << '\n';
            m_out.flush();
            return exitcode::ok;
        }
        m_err << "quorvel-cli: unknown option '" << option << "'\n\n";
        printUsage(m_err);
        return exitcode::usage;
    }
    case GlobalOptions::Next::Command:
        break;
    }
    const qsizetype index = global.index;

    // Everything after the command name belongs to the command, so the global --ini must come
    // before it.
    QStringList commandArguments = arguments.mid(index + 1);
    QString name = arguments[index];
    // Example: "help send extra" becomes the command "send" with only --help, so anything after
    // the command name is dropped. "help help" finds no command named help and is reported as
    // unknown.
    if (name == QLatin1String("help")) {
        // "help COMMAND" is "COMMAND --help"; "help" alone is the list of commands.
        if (commandArguments.isEmpty()) {
            printUsage(m_out);
            return exitcode::ok;
        }
        name = commandArguments.first();
        commandArguments = {QStringLiteral("--help")};
    }
    CliCommand* command = find(name);
    if (!command) {
        m_err << "quorvel-cli: unknown command '" << name << "'\n\n";
        printUsage(m_err);
        return exitcode::usage;
    }
    return runCommand(*command, commandArguments, context);
}

int CommandLineTool::runCommand(CliCommand& command, const QStringList& arguments, CliContext& context)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(command.summary());
    // In this mode "-company X" is read as "--company X", not as the single-letter options c, o, m
    // and so on.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    parser.addOption(help);
    // configure runs before parse so that the command's options are known when its arguments are
    // read.
    command.configure(parser);
    // Errors name the program and the command, as git and keepassxc-cli do.
    const QString prefix = QStringLiteral("quorvel-cli ") + command.name() + QStringLiteral(": ");
    // parse takes the first element as the program name and skips it, so "quorvel-cli" is put in
    // front of the command's arguments.
    if (!parser.parse(QStringList{QStringLiteral("quorvel-cli")} + arguments)) {
        m_err << prefix << parser.errorText() << "\n\n" << helpText(parser, command);
        m_err.flush();
        return exitcode::usage;
    }
    // When help is asked for, the command does not run, whatever else the command line holds.
    if (parser.isSet(help)) {
        m_out << helpText(parser, command);
        m_out.flush();
        return exitcode::ok;
    }
    // Standard output is flushed first, so whatever the command printed before it failed comes out
    // ahead of the error line.
    const auto fail = [this, &prefix](const QString& text, int status) {
        m_out.flush();
        m_err << prefix << text << "\n";
        m_err.flush();
        return status;
    };
    try {
        const int status = command.run(parser, context);
        m_out.flush();
        m_err.flush();
        return status;
    } catch (const UsageError& e) {
        m_err << prefix << e.text() << "\n\n" << helpText(parser, command);
        m_err.flush();
        return exitcode::usage;
    } catch (const LoginRefused& e) {
        return fail(e.text(), exitcode::loginRefused);
    } catch (const QuorvelError& e) {
        return fail(e.text(), exitcode::failed);
    } catch (const std::exception& e) {
        // A library's own exception that nothing on the way caught: still one clear line, not an abort.
        return fail(QStringLiteral("unexpected error: %1").arg(QString::fromLocal8Bit(e.what())),
                    exitcode::failed);
    }
}

} // namespace quorvel::cli
