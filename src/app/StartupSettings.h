#pragma once

#include <QString>

namespace quorvel {

// The installation's start-up file "VORTAN.ini", read once at start and never written.
//   [PATH]      DICTIONARY, QUORVEL_CONFIG_DIR, DIR
//   [SECURITY]  the secrets the payroll installation shares with this program; each absent key
//               keeps the installation's usual value.
struct StartupSettings {
    static constexpr const char* fileName = "VORTAN.ini";

    // [PATH]
    QString dictionary; // "YES" exactly selects dictionary mode
    QString configDir;  // settings folder; empty = the per-user default
    QString dir;        // installation base folder; empty = the program's folder

    // [SECURITY]
    QString tablePassword = QStringLiteral("QUILL7340");
    QString dictionaryUser = QStringLiteral("KELDRAXO5");
    QString dictionaryPassword = QStringLiteral("QWINTOLARKE");
    QString serviceId = QStringLiteral("OVERWARD"); // empty disables the service login
    QString servicePassword = QStringLiteral("5286wqkd71");
    QString pdfOwnerPassword = QStringLiteral("tulip..86420");
    QString scrambleKey = QStringLiteral("Qv#7");

    bool isDictionaryMode() const { return dictionary == QLatin1String("YES"); }

    // A missing file, section or key gives the defaults; the file is never created.
    static StartupSettings read(const QString& iniPath);
};

} // namespace quorvel
