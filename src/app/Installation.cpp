/*
 * Works out where an installation lives from the program folder or an explicit start-up file,
 * reads that file's settings once, and derives the base and per-company paths from them through
 * `InstallationPaths`.
 */
#include "app/Installation.h"

#include "app/InstallationPaths.h"

#include <QDir>
#include <QFileInfo>

namespace quorvel {

Installation Installation::locate(const QString& programFolder, const QString& iniPath)
{
    Installation installation;
    // Without an explicit start-up file the default file name in the program folder is used. With
    // one, that file's own absolute folder becomes the program folder.
    if (iniPath.isEmpty()) {
        installation.m_programFolder = programFolder;
        installation.m_iniPath = QDir(programFolder).filePath(QLatin1String(StartupSettings::fileName));
    } else {
        const QFileInfo info(iniPath);
        installation.m_programFolder = info.absolutePath();
        installation.m_iniPath = info.absoluteFilePath();
    }
    installation.m_settings = StartupSettings::read(installation.m_iniPath);
    return installation;
}

QString Installation::basePath() const
{
    return InstallationPaths::basePath(m_programFolder, m_settings);
}

QString Installation::companyPath(const QString& companyCode) const
{
    // Dictionary mode in the settings selects which form of company path is returned.
    return InstallationPaths::companyPath(basePath(), companyCode, m_settings.isDictionaryMode());
}

} // namespace quorvel
