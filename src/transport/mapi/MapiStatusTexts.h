#pragma once

#include "transport/mapi/MapiCodes.h"

#include <QString>

namespace quorvel::transport::mapi {

// What the windows show when the mail system cannot be started or the logon fails: fixed texts, one per
// code, word-wrapped to 80 columns (a CR LF put in after a blank, hyphen or tab).
class MapiStatusTexts {
public:
    static constexpr int kColumns = 80;

    struct Notice {
        QString text;
        // A plain message box (the operator cancelled); otherwise an error box with OK.
        bool plainMessageBox = false;
    };

    // The failure of starting the mail system (MAPIInitialize), raised as an error by the caller.
    static QString initializeFailure(HResult code);
    // The failure of the logon (MAPILogonEx).
    static Notice logonFailure(HResult code);

    // Puts CR LF after the last blank, hyphen or tab that keeps a line within columns characters; the
    // text's own line breaks (CR or LF) start a new line. A word longer than a line stays whole.
    static QString wrap(const QString& text, int columns = kColumns);
};

} // namespace quorvel::transport::mapi
