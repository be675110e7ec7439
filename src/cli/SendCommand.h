#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"
#include "settings/DispatchSettings.h"

namespace quorvel::cli {

// Runs the dispatch window's run from the command line: the selection is made as the window makes it
// (a preset query as "&Select", every row as Ctrl+A, or rows one by one), then "Payslip Advice",
// "Payslip Password" or the e-leave run goes through the company's own transport settings. Prints one
// line per message that was not sent, a closing summary and the send listing. The settings file is only
// read.
//
// Exit status: 0 everyone selected was sent, 3 some were not, 1 the run ended by an error, 2 usage,
// 4 login refused.
class SendCommand final : public CliCommand {
public:
    // Names an extra CA certificate file (PEM) the SMTP transport trusts besides the system's; it
    // overrides the company's CAFILE setting (the dispatch run reads it).
    static constexpr const char* caFileVariable = settings::DispatchSettings::kCaFileVariable;

    explicit SendCommand(CompanyLoginOptions options = CompanyLoginOptions()) : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("send"); }
    QString summary() const override
    {
        return QStringLiteral("send payslips or password notices to the selected employees");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
