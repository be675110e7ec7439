#include "data/DictionaryFile.h"

#include "data/DbError.h"

#include <QFile>
#include <QHash>

namespace quorvel::data {

DictionaryFile DictionaryFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("The dictionary file %1 cannot be opened: %2").arg(path, file.errorString()));

    QHash<QString, QString> values;
    bool inDatabaseSection = false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray& raw : lines) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            inDatabaseSection = line.compare(QLatin1String("[database]"), Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (inDatabaseSection && eq > 0)
            values.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
    }

    DictionaryFile dictionary{values.value(QStringLiteral("host")), values.value(QStringLiteral("port")),
                              values.value(QStringLiteral("dbname")), values.value(QStringLiteral("sslmode"))};
    for (const char* key : {"host", "dbname"}) {
        if (values.value(QLatin1String(key)).isEmpty())
            throw DbError(QStringLiteral("The dictionary file %1 has no %2 in its [database] section")
                              .arg(path, QLatin1String(key)));
    }
    return dictionary;
}

} // namespace quorvel::data
