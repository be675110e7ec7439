#pragma once

#include "settings/DispatchSettings.h"
#include "settings/ToggleScramble.h"

#include <QString>

namespace quorvel::settings {

// Reads and writes the dispatch window's fields in the per-company settings file. Every missing key
// reads as "N", which the rules below treat as not set.
class SettingsStore {
public:
    explicit SettingsStore(QString scrambleConstant = kDefaultScrambleConstant);

    // Applies the keys one after the other in the order the dispatch window has always used, with the
    // same after-reading rules, then the relay's own keys: "CAFILE" ("N" becomes empty) and
    // "MAXPERCONNECTION" ("N" becomes 0), and "PDFENCRYPTION" ("N" is AES128; any text but AES128 or AES256
    // raises QuorvelError naming the key and the file). A "RELAY_INTERVAL", "PROTOCOL" or "MAXPERCONNECTION"
    // that is not a decimal integer raises QuorvelError "<key> in <file>: '<value>' is not a valid integer
    // value" (a negative MAXPERCONNECTION is refused too) and ends the read there: the fields applied
    // before it keep their new values, which is why the caller's struct is filled in place.
    // "PWD" holding pairs of hex digits and "$" is unscrambled; "N" (missing) means no password; any
    // other text is taken as the password itself (written by hand).
    // Starts by switching the relay flag off and setting vUseProt to 0; leaves tempDir and the mail
    // profile fields alone. A missing file reads as empty (every default); a file that is there but
    // cannot be read as a settings file raises QuorvelError naming it (see IniFile).
    void read(const QString& iniPath, const QString& userid, DispatchSettings& settings) const;

    // Writes the stored keys, keeping everything else in the file; the password always scrambled (no
    // password as "N"), and a password the file cannot keep (see checkStorablePassword) raises
    // QuorvelError before anything is written; "CAFILE", "MAXPERCONNECTION" and "PDFENCRYPTION" only
    // when they are set or the file already holds them. The file is saved once at the end, so when it
    // cannot be written nothing of it changes; raises QuorvelError "Cannot write file <path>", or the
    // read error of a file that is there but cannot be read (it is then left as it is).
    void write(const QString& iniPath, const DispatchSettings& settings) const;

private:
    QString m_scrambleConstant;
};

} // namespace quorvel::settings
