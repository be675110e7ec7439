/*
 * Builds the name of a per-company settings file and refuses a result that would work as a path.
 */
#include "settings/FileName.h"

#include "common/QuorvelError.h"

namespace quorvel::settings {

QString getFileName(const QString& name, const QString& extension, const QString& companyCode)
{
    // E.g. ("quorvel", "ini", "ACME") gives "quorvel_ACME.ini".
    const QString fileName = name + u'_' + companyCode + u'.' + extension;
    // The whole composed name is checked for "/", "\" and NUL.
    if (fileName.contains(u'/') || fileName.contains(u'\\') || fileName.contains(QChar(u'\0')))
        throw QuorvelError(
            QStringLiteral("The company code \"%1\" cannot be used in a file name: it holds a path separator")
                .arg(companyCode));
    return fileName;
}

} // namespace quorvel::settings
