#pragma once

#include "cli/CliCommand.h"

namespace quorvel::cli {

// Reads or changes one setting of a company's settings file without a display, by the keys and rules
// the setup dialogs use; a change is written back the way the dispatch window's close sequence writes
// the file. The mail server password is written scrambled and never printed.
class ConfigCommand final : public CliCommand {
public:
    QString name() const override { return QStringLiteral("config"); }
    QString summary() const override { return QStringLiteral("get or set a company's dispatch settings"); }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
};

} // namespace quorvel::cli
