#include "app/StartupSettings.h"

#include "common/IniFile.h"

namespace quorvel {

StartupSettings StartupSettings::read(const QString& iniPath)
{
    const IniFile ini(iniPath);
    StartupSettings s;
    // A key that is absent keeps its default; one that is present but empty is taken as written, which
    // is how an installation switches the service login off.
    const auto take = [&ini](const char* section, const char* key, QString& target) {
        if (ini.sectionKeys(QLatin1String(section)).contains(QLatin1String(key), Qt::CaseInsensitive))
            target = ini.read(QLatin1String(section), QLatin1String(key), target);
    };
    take("PATH", "DICTIONARY", s.dictionary);
    take("PATH", "QUORVEL_CONFIG_DIR", s.configDir);
    take("PATH", "DIR", s.dir);
    take("SECURITY", "TABLE_PASSWORD", s.tablePassword);
    take("SECURITY", "DICTIONARY_USER", s.dictionaryUser);
    take("SECURITY", "DICTIONARY_PASSWORD", s.dictionaryPassword);
    take("SECURITY", "SERVICE_ID", s.serviceId);
    take("SECURITY", "SERVICE_PASSWORD", s.servicePassword);
    take("SECURITY", "PDF_OWNER_PASSWORD", s.pdfOwnerPassword);
    take("SECURITY", "SCRAMBLE_KEY", s.scrambleKey);
    return s;
}

} // namespace quorvel
