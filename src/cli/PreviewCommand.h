#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

// Writes what "Payslip Preview" shows for one employee as a PDF file: the stored document as stored in
// the Graphical format, the payslip layout in the Dot Matrix format, without the protection of a run.
class PreviewCommand final : public CliCommand {
public:
    explicit PreviewCommand(CompanyLoginOptions options = CompanyLoginOptions())
        : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("preview"); }
    QString summary() const override { return QStringLiteral("write what Payslip Preview shows to a PDF"); }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }

private:
    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
