/*
 * Fixes the settings folder once, at construction, where an empty configured path falls back to
 * the per-user data location. filePath then joins file names onto that folder. ensureExists
 * creates the folder only when it is missing, and refuses when a plain file has its name.
 */
#include "settings/SettingsFolder.h"

#include "common/QuorvelError.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace quorvel::settings {

SettingsFolder::SettingsFolder(const QString& configDir)
    : m_path(configDir.isEmpty() ? defaultPath() : configDir)
{
}

QString SettingsFolder::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorvel");
}

QString SettingsFolder::filePath(const QString& fileName) const
{
    // Example: both "/srv/q/" and "/srv/q" joined with "a.ini" give "/srv/q/a.ini".
    return m_path.endsWith(u'/') ? m_path + fileName : m_path + u'/' + fileName;
}

void SettingsFolder::ensureExists() const
{
    // cleanPath drops a trailing "/", so QFileInfo checks the folder itself rather than an empty
    // last path component.
    const QString folder = QDir::cleanPath(m_path);
    const QFileInfo info(folder);
    if (info.isDir())
        return;
    if (info.exists())
        throw QuorvelError(
            QStringLiteral("Cannot create folder %1: a file of that name is in the way").arg(m_path));

    QDir dir;
    // mkpath creates the missing parents with default rights. Only the last folder is made by
    // mkdir with owner-only rights, so existing parents keep their permissions.
    const bool created = dir.mkpath(info.absolutePath()) &&
                         dir.mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Someone else creating it meanwhile is as good as creating it.
    if (!created && !QFileInfo(folder).isDir())
        throw QuorvelError(QStringLiteral("Cannot create folder %1").arg(m_path));
}

} // namespace quorvel::settings
