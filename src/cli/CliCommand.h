#pragma once

#include "cli/CliContext.h"

#include <QCommandLineParser>
#include <QStringList>

namespace quorvel::cli {

// One subcommand of quorvel-cli.
class CliCommand {
public:
    virtual ~CliCommand() = default;

    virtual QString name() const = 0;
    virtual QString summary() const = 0;
    // Declares the command's options and positional arguments.
    virtual void configure(QCommandLineParser& parser) const = 0;
    // Runs with the parsed arguments; returns the exit status. Throws UsageError for bad arguments.
    virtual int run(const QCommandLineParser& parser, CliContext& context) = 0;
    // True for commands that draw documents (payslips, reports): only they need the fonts of a GUI
    // application object; the others run on a plain core application.
    virtual bool drawsDocuments() const { return false; }
};

} // namespace quorvel::cli
