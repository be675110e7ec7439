#pragma once

#include "settings/DispatchSettings.h"

#include <QString>
#include <QStringList>

namespace quorvel::settings {

// The settings-file keys that the setup dialogs and editors change, addressed by name for the command
// line. Setting a key from text follows the dialog that edits it, so that a value set by name means the
// same as one chosen on screen. Key names match without regard to case, as in the settings file.
class DispatchSettingKeys {
public:
    // The keys in the order the settings file is written.
    static QStringList keys();

    // Raises QuorvelError for an unknown key, for a line break in the value (the settings file holds one
    // line per key), and for a value a choice-key cannot take:
    // - LOGINREQUIRED takes "true" or "false" (the check box);
    // - ENCRYPTEDPDF takes YES/NO or the dialog's Yes/No, PDFFORMAT takes DOSMODE/PDF or the dialog's
    //   "Dot Matrix"/"Graphical", any case; both store the canonical text and, like the dialog's save,
    //   set FILETYPE to "PDF", which is also the one value FILETYPE itself takes;
    // - TEMPDIR falls back to the default settings folder when empty;
    // - CAFILE takes "" (none) or the path of a readable file holding a PEM certificate, stored as an
    //   absolute path;
    // - MAXPERCONNECTION takes a whole number of 0 or more (0: no limit);
    // - PDFENCRYPTION takes AES128 or AES256, any case, and stores the canonical text;
    // - PWD is kept in plain text here and scrambled by the store; a character the settings file cannot
    //   keep (above U+00FF) is refused;
    // - every other key (SMTP, NAME, PORT, SSLMODE, EMAIL, DATAPATH, SUBJECT) is kept as typed,
    //   unchecked, as in the dialogs.
    static void set(DispatchSettings& settings, const QString& key, const QString& text);

    // The value as it stands in memory, for showing. The password is never shown: a set one reads as
    // "********", none as notSetText().
    static QString text(const DispatchSettings& settings, const QString& key);
    static QString notSetText();
};

} // namespace quorvel::settings
