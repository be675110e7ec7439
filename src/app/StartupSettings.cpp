#include "app/StartupSettings.h"

#include <QFile>
#include <QHash>

namespace quorvel {

namespace {

// section/key (both upper case) -> raw value
QHash<QString, QString> readIni(const QString& path)
{
    QHash<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return values;
    QString section;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2).trimmed().toUpper();
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0) {
            const QString key = section + QLatin1Char('/') + line.left(eq).trimmed().toUpper();
            if (!values.contains(key))
                values.insert(key, line.mid(eq + 1).trimmed());
        }
    }
    return values;
}

} // namespace

StartupSettings StartupSettings::read(const QString& iniPath)
{
    const QHash<QString, QString> ini = readIni(iniPath);
    StartupSettings settings;
    const auto take = [&ini](const char* key, QString& target) {
        const auto it = ini.constFind(QLatin1String(key));
        if (it != ini.constEnd())
            target = *it;
    };
    take("PATH/DICTIONARY", settings.dictionary);
    take("PATH/QUORVEL_CONFIG_DIR", settings.configDir);
    take("PATH/DIR", settings.dir);
    take("SECURITY/TABLE_PASSWORD", settings.tablePassword);
    take("SECURITY/DICTIONARY_USER", settings.dictionaryUser);
    take("SECURITY/DICTIONARY_PASSWORD", settings.dictionaryPassword);
    take("SECURITY/SERVICE_ID", settings.serviceId);
    take("SECURITY/SERVICE_PASSWORD", settings.servicePassword);
    take("SECURITY/PDF_OWNER_PASSWORD", settings.pdfOwnerPassword);
    take("SECURITY/SCRAMBLE_KEY", settings.scrambleKey);
    return settings;
}

} // namespace quorvel
