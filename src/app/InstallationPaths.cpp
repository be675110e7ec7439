/*
 * Builds the base folder and a company's data path by joining texts, so whatever separators the
 * settings hold pass through unchanged.
 */
#include "app/InstallationPaths.h"

#include "app/StartupSettings.h"

#include <QDir>

namespace quorvel {

QString InstallationPaths::basePath(const QString& programFolder, const StartupSettings& settings)
{
    // A set DIR comes back exactly as written, with no separator added, so companyPath glues
    // "COMPANY" straight onto its last character.
    if (!settings.dir.isEmpty())
        return settings.dir;
    QString folder = programFolder;
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString InstallationPaths::companyPath(const QString& basePath, const QString& companyCode,
                                       bool dictionaryMode)
{
    // Example with base "D:\Pay\" and code "A01" on Windows: directory mode gives
    // "D:\Pay\COMPANY\A01", dictionary mode "D:\Pay\COMPANY\A01\A01.ADD".
    const QString folder = basePath + QStringLiteral("COMPANY") + QDir::separator() + companyCode;
    if (!dictionaryMode)
        return folder;
    return folder + QDir::separator() + companyCode + QStringLiteral(".ADD");
}

} // namespace quorvel
