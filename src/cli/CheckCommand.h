#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// The check before a run, on its own: the selection is made as send makes it, then the sender, the relay
// (connect, TLS, login; nothing is sent) and every selected employee are checked, and the problems are
// printed with the employees they concern. Nothing is sent or changed.
//
// Exit status: 0 no problems, 3 some employees have problems, 1 the run could not start at all (sender
// or relay), 2 usage, 4 login refused.
class CheckCommand final : public CliCommand {
public:
    explicit CheckCommand(CompanyLoginOptions options = CompanyLoginOptions()) : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("check"); }
    QString summary() const override
    {
        return QStringLiteral("check the mail settings and the selected employees before a send");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
