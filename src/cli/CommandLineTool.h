#pragma once

#include "cli/CliCommand.h"

#include <memory>
#include <vector>

namespace quorvel::cli {

// quorvel-cli: global options, then one subcommand with its own options.
class CommandLineTool {
public:
    CommandLineTool(QTextStream& out, QTextStream& err, QString programFolder);

    // arguments without the program name
    int run(const QStringList& arguments);

    // Whether the command the arguments name draws documents, so that the program knows which kind of
    // application object to create before anything runs.
    static bool drawsDocuments(const QStringList& arguments);

    static QString versionText();

private:
    void printUsage(QTextStream& stream) const;
    CliCommand* find(const QString& name) const;
    static void addCommands(std::vector<std::unique_ptr<CliCommand>>& commands);
    // The command's help with the program's name and the command in its usage line.
    static QString helpText(const QCommandLineParser& parser, const CliCommand& command);
    int runCommand(CliCommand& command, const QStringList& arguments, CliContext& context);

    QTextStream& m_out;
    QTextStream& m_err;
    QString m_programFolder;
    std::vector<std::unique_ptr<CliCommand>> m_commands;
};

} // namespace quorvel::cli
