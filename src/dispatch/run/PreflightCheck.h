#pragma once

#include "dispatch/run/PreflightFindings.h"
#include "transport/SendResult.h"
#include "transport/smtp/SmtpSettings.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace quorvel::data {
class Connection;
}
namespace quorvel::settings {
struct DispatchSettings;
}

namespace quorvel::dispatch {

class DispatchRecipients;

// The check before a run: everything that would otherwise turn up one employee at a time, or as hundreds
// of identical refusals, found at once. It sends nothing and changes nothing.
//
// For the run: the sender address, and the relay (connect, TLS verified, login accepted) unless the
// messages go through the mail-store profile. For every employee: a valid address, a password where the
// run needs one that the PDF protection can carry, exactly one payslip row, and a stored PDF that is there
// and can be read.
class PreflightCheck {
public:
    struct Setup {
        data::Connection& company;
        const settings::DispatchSettings& settings;
        QString period;
        QString cycle;
        bool isPassword = false;         // password notices: no payslip, no protection
        bool isPayslipEncrypted = false; // the stored PDFs come protected already
        QString pdfOwnerPassword;
        // The relay to check; nothing when the messages go through the mail-store profile.
        std::optional<transport::SmtpSettings> relay;
        // Why the company's relay settings cannot be read (a port that is no number, say); listed as
        // the relay's problem instead of a check.
        QString relaySettingsProblem = {};
        // Without a relay: checks the mail-store profile instead (its store and submission server) and
        // puts what it found into the findings' relay note or problem. Not set: the profile is not
        // checked, and the note says so.
        std::function<void(PreflightFindings&)> profileCheck = {};
        // Told how far the check is: at the start, every kProgressStep employees, and at the end.
        std::function<void(int done, int total)> progress = {};
    };
    static constexpr int kProgressStep = 250;
    // Tests put in a relay that answers as told; by default SmtpTransport::checkRelay.
    using RelayCheck = std::function<transport::SendResult(const transport::SmtpSettings&)>;

    explicit PreflightCheck(Setup setup, RelayCheck relayCheck = {});

    PreflightFindings run(DispatchRecipients& recipients, const QStringList& employees);

    // "host:port" of a relay, as the findings name it.
    static QString relayName(const transport::SmtpSettings& relay);

    // "" when the sender address can be used, else why not.
    static QString senderProblem(const QString& sender);

private:
    Setup m_setup;
    RelayCheck m_relayCheck;
};

} // namespace quorvel::dispatch
