#pragma once

#include "cli/CliCommand.h"

namespace quorvel::cli {

// Creates a demo or test installation with fictional payroll data.
class DemoInstallCommand final : public CliCommand {
public:
    QString name() const override { return QStringLiteral("demo-install"); }
    QString summary() const override
    {
        return QStringLiteral("create a demo installation with fictional data");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
    bool drawsDocuments() const override { return true; }
};

} // namespace quorvel::cli
