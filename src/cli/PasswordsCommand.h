#pragma once

#include "cli/CliCommand.h"
#include "cli/CompanyLoginOptions.h"

namespace quorvel::cli {

class DispatchWindowSession;

// The Change Password dialog and its neighbours on the command line, one action per call:
//   reset         the dialog's Reset on the employees given by --emp, or on those --query selects as the
//                 dialog's "&Select" does; prints the employees written, their passwords only with --show
//   generate-all  "Generate password for all employees"; refuses without --yes
//   report        the password report as a PDF file
class PasswordsCommand final : public CliCommand {
public:
    explicit PasswordsCommand(CompanyLoginOptions options = CompanyLoginOptions())
        : m_options(std::move(options))
    {
    }

    QString name() const override { return QStringLiteral("passwords"); }
    QString summary() const override
    {
        return QStringLiteral("reset, generate-all or report: the employees' payslip passwords");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }

private:
    int reset(const QCommandLineParser& parser, CliContext& context);
    int generateAll(const QCommandLineParser& parser, CliContext& context);
    int report(const QCommandLineParser& parser, CliContext& context);

    // The employees the dialog's selection list would hold.
    static QStringList resetSelection(const QCommandLineParser& parser, DispatchWindowSession& window);

    CompanyLoginOptions m_options;
};

} // namespace quorvel::cli
