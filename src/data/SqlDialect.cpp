#include "data/SqlDialect.h"

namespace quorvel::data {

TranslatedStatement SqlDialect::translate(const QString& statement) const
{
    return {statement, {}};
}

QString SqlDialect::tableNameOf(const QString& tableFileName)
{
    QString name = tableFileName.trimmed();
    if (name.endsWith(QLatin1String(".adt"), Qt::CaseInsensitive))
        name.chop(4);
    return name.toUpper();
}

} // namespace quorvel::data
