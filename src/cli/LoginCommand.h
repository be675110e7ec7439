#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// Logs in to a company, refreshes the user's service rows and prints what the dispatch window would
// receive: a way to check a login and a period without the desktop.
class LoginCommand final : public CliCommand {
public:
    explicit LoginCommand(CompanyLoginOptions options = CompanyLoginOptions()) : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("login"); }
    QString summary() const override
    {
        return QStringLiteral("log in to a company and prepare the service rows");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
