#pragma once

#include <QString>

namespace quorvel {

struct StartupSettings;

// Where an installation keeps its data. Paths are joined as texts, the way stored settings expect:
// a base folder "DIR" without a trailing separator is joined as it is written.
class InstallationPaths {
public:
    // The program's folder with a trailing separator, replaced by "DIR" when that is set.
    static QString basePath(const QString& programFolder, const StartupSettings& settings);
    // Directory mode: base + "COMPANY/" + code; dictionary mode: that folder + "/" + code + ".ADD".
    static QString companyPath(const QString& basePath, const QString& companyCode, bool dictionaryMode);
};

} // namespace quorvel
