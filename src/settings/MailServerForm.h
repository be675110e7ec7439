#pragma once

#include "settings/DispatchSettings.h"

#include <QString>

namespace quorvel::settings {

// The values of the "Mail Server Configuration" dialog, kept apart from the widgets so that what a save
// copies back can be checked headless. The dialog works on copies: the dispatch window's fields change
// only through copyBackTo, after the operator pressed the save button.
struct MailServerForm {
    QString smtpServer;
    QString senderAddress;
    QString smtpUser;
    QString smtpPassword;
    QString smtpPort;
    QString smtpSecurity;
    QString caFile;               // the relay's own certificate file (PEM); empty: system store only
    bool isLoginRequired = false; // the check box, which also enables the password box

    static MailServerForm fromSettings(const DispatchSettings& settings);

    // Copies every box back, the password included even when the unticked box has disabled it, and
    // turns the check box into "true" or "false". No value is checked: a port that is not a number is
    // kept and meets the transport when it sends.
    void copyBackTo(DispatchSettings& settings) const;

    bool operator==(const MailServerForm&) const = default;
};

// The text of the dispatch window's server panel: "Server:" and the address, alone when none is set.
QString serverPanelText(const DispatchSettings& settings);

} // namespace quorvel::settings
