#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// Writes one employee's payslip document exactly as a dispatch run would attach it: the format and the
// protection come from the company's settings (each may be overridden), the payslip from the login's
// period and cycle, the protection from the employee's password. The file is readable by its owner only.
class PayslipCommand final : public CliCommand {
public:
    explicit PayslipCommand(CompanyLoginOptions options = CompanyLoginOptions())
        : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("payslip"); }
    QString summary() const override
    {
        return QStringLiteral("write one employee's payslip PDF as a run makes it");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
