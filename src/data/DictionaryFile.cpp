/*
 * Loads a company's dictionary file into a DictionaryFile by reading host, port, dbname and
 * sslmode from its [database] section, with an empty string for any absent key. It raises DbError
 * if the file is missing or if host or dbname is empty; port and sslmode may stay empty.
 */
#include "data/DictionaryFile.h"

#include "common/IniFile.h"
#include "data/DbError.h"

#include <QFileInfo>

namespace quorvel::data {

DictionaryFile DictionaryFile::read(const QString& path)
{
    if (!QFileInfo(path).isFile())
        throw DbError(QStringLiteral("The dictionary file %1 does not exist").arg(path));
    const IniFile ini(path);
    const auto value = [&ini](const char* key) {
        return ini.read(QStringLiteral("database"), QLatin1String(key), QString());
    };
    DictionaryFile dictionary{value("host"), value("port"), value("dbname"), value("sslmode")};
    for (const char* key : {"host", "dbname"}) {
        if (value(key).isEmpty())
            throw DbError(QStringLiteral("The dictionary file %1 has no %2 in its [database] section")
                              .arg(path, QLatin1String(key)));
    }
    return dictionary;
}

} // namespace quorvel::data
