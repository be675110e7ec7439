#pragma once

#include "settings/DispatchSettings.h"

#include <QString>

namespace quorvel::settings {

// The values of the Lotus Notes tab of the "Mail Server Setup Dialog". The password has to be typed
// twice; a save is refused while the two differ.
struct LotusNoteForm {
    static inline const QString kInvalidPasswordText = QStringLiteral("Invalid Password!");

    QString datapath;   // "Location Name"
    QString smtpServer; // "Mail Server"
    QString MAILFILE;   // "Mail File"
    QString smtpPassword;
    QString confirmPassword;

    // Fills the confirmation with the stored password, as the dialog does when it is shown, so that an
    // unchanged password saves without retyping.
    static LotusNoteForm fromSettings(const DispatchSettings& settings);

    // Exact comparison: case and blanks count.
    bool isPasswordConfirmed() const { return confirmPassword == smtpPassword; }

    void copyBackTo(DispatchSettings& settings) const;
};

} // namespace quorvel::settings
