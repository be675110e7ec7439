#pragma once

#include "cli/CliCommand.h"

namespace quorvel::cli {

// Reads and keeps the mailbox of a mail profile: its folders, a folder's messages (sorted as the
// browser sorts them), one message, its attachments; saves a message as an Outlook message file,
// toggles the read flag, deletes, and forwards a saved message file; lists what waits in the Outbox
// (whom a dispatch run made it for, why it was refused) and discards a message from it.
class MailboxCommand final : public CliCommand {
public:
    QString name() const override { return QStringLiteral("mailbox"); }
    QString summary() const override
    {
        return QStringLiteral("browse and keep the mailbox of a mail profile");
    }
    void configure(QCommandLineParser& parser) const override;
    int run(const QCommandLineParser& parser, CliContext& context) override;
};

} // namespace quorvel::cli
