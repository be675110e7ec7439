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

private:
    void printUsage(QTextStream& stream) const;
    CliCommand* find(const QString& name) const;

    QTextStream& m_out;
    QTextStream& m_err;
    QString m_programFolder;
    std::vector<std::unique_ptr<CliCommand>> m_commands;
};

} // namespace quorvel::cli
