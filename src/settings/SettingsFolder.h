#pragma once

#include <QString>

namespace quorvel::settings {

// The folder holding the per-company settings and template files and the work files of runs and
// previews: the configured folder when one is set, otherwise a per-user folder
// ($XDG_DATA_HOME/quorvel, usually ~/.local/share/quorvel).
class SettingsFolder {
public:
    explicit SettingsFolder(const QString& configDir);

    static QString defaultPath();

    const QString& path() const { return m_path; }

    // The folder joined with the file name by one "/"; a folder already ending in "/" gets none added.
    QString filePath(const QString& fileName) const;

    // Creates the folder (and any missing parents) when it is not there. The folder itself is made
    // readable by its owner only, because the work files in it are unprotected payslips. An existing
    // folder is left as it is. Raises QuorvelError when it cannot be created.
    void ensureExists() const;

private:
    QString m_path;
};

} // namespace quorvel::settings
