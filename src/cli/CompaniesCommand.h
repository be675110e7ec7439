#pragma once

#include "cli/CliCommand.h"

namespace quorvel::cli {

// Lists the installation's companies with their staff numbers and the staff total.
class CompaniesCommand final : public CliCommand {
public:
    QString name() const override { return QStringLiteral("companies"); }
    QString summary() const override { return QStringLiteral("list the companies of the installation"); }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
};

} // namespace quorvel::cli
