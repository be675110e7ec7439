#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// Prints the company's send journal: every message handed off, to whom, when, what the relay answered.
// --period and --cycle narrow it when given (they are the login's options, whose defaults do not
// narrow), --employee to one employee. A company that never sent prints nothing.
class JournalCommand final : public CliCommand {
public:
    explicit JournalCommand(CompanyLoginOptions options = CompanyLoginOptions())
        : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("journal"); }
    QString summary() const override
    {
        return QStringLiteral("print the send journal: what went out to whom");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
