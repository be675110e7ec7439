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
    // same after-reading rules. A "RELAY_INTERVAL" or "PROTOCOL" that is not a decimal integer raises
    // QuorvelError "'<value>' is not a valid integer value" and ends the read there: the fields applied
    // before it keep their new values, which is why the caller's struct is filled in place.
    // Starts by switching the relay flag off and setting vUseProt to 0; leaves tempDir and the mail
    // profile fields alone.
    void read(const QString& iniPath, const QString& userid, DispatchSettings& settings) const;

    // Writes the stored keys, keeping everything else in the file. The file is saved once at the end, so
    // when it cannot be written nothing of it changes; raises QuorvelError "Cannot write file <path>".
    void write(const QString& iniPath, const DispatchSettings& settings) const;

private:
    QString m_scrambleConstant;
};

} // namespace quorvel::settings
