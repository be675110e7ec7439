#pragma once

#include "app/StartupSettings.h"

namespace quorvel {

// The payroll installation this run works on: the program's folder, its start-up settings and the
// base folder of the payroll data. Naming another start-up file makes that file's folder count as the
// program's folder for everything looked up there (logos, templates, an empty "DIR").
class Installation {
public:
    // iniPath empty: "VORTAN.ini" in programFolder.
    static Installation locate(const QString& programFolder, const QString& iniPath = {});

    const QString& programFolder() const { return m_programFolder; }
    const QString& iniPath() const { return m_iniPath; }
    const StartupSettings& settings() const { return m_settings; }
    // The installation's base folder, joined as the settings say.
    QString basePath() const;
    QString companyPath(const QString& companyCode) const;

private:
    QString m_programFolder;
    QString m_iniPath;
    StartupSettings m_settings;
};

} // namespace quorvel
