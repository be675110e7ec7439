#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// Prints the recipient list as the dispatch window shows it after a login: the show sequence runs
// (settings read, standing restriction built, list loaded), then --query applies a preset query the way
// "&Select" does, or --sort reorders the list the way a title click does. The settings files are only
// read: a listing never writes them back.
class RecipientsCommand final : public CliCommand {
public:
    explicit RecipientsCommand(CompanyLoginOptions options = CompanyLoginOptions())
        : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("recipients"); }
    QString summary() const override { return QStringLiteral("print the recipient list of a login"); }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
