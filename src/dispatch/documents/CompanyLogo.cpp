/*
 * Finds and loads the company logo. findFile() tries the code plus ".bmp", then the code plus
 * ".jpg", in the program folder. reload() decodes the first file found and replaces the held image
 * only when decoding succeeds.
 */
#include "dispatch/documents/CompanyLogo.h"

#include "common/QuorvelError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>

namespace quorvel::dispatch {

QString CompanyLogo::findFile(const QString& programFolder, const QString& companyCode)
{
    const QDir folder(programFolder);
    // The order decides the winner: when both files exist, the bitmap is used.
    for (const char* extension : {".bmp", ".jpg"}) {
        const QString path = folder.filePath(companyCode + QLatin1String(extension));
        if (QFileInfo(path).isFile()) {
            return path;
        }
    }
    return {};
}

bool CompanyLogo::reload(const QString& programFolder, const QString& companyCode)
{
    const QString path = findFile(programFolder, companyCode);
    if (path.isEmpty()) {
        return false;
    }
    QImageReader reader(path);
    // The file's extension names its kind; content that disagrees is still read for what it is.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    // Throwing here, before m_image is assigned, keeps the previously loaded picture.
    if (image.isNull()) {
        throw QuorvelError(
            QStringLiteral("The company logo %1 cannot be read: %2").arg(path, reader.errorString()));
    }
    m_image = std::move(image);
    return true;
}

} // namespace quorvel::dispatch
