#include "dispatch/documents/PasswordNoticeFile.h"

#include "common/QuorvelError.h"
#include "common/TextFile.h"

#include <QFile>
#include <QFileInfo>

namespace quorvel::dispatch {

PasswordNoticeFile::PasswordNoticeFile(QString path) : m_path(std::move(path)) {}

void PasswordNoticeFile::write(const QString& content) const
{
    QByteArray bytes;
    for (const QString& line : TextFile::splitLines(content)) {
        bytes.append(line.toUtf8());
        bytes.append("\r\n");
    }

    const auto fail = [this]() { return QuorvelError(QStringLiteral("Cannot write file %1").arg(m_path)); };
    // The previous employee's notice goes first. Creating the file anew (never opening an existing one)
    // gives it the owner-only mode from the start and does not follow a link someone put in its place.
    const QFileInfo existing(m_path);
    if ((existing.exists() || existing.isSymLink()) && !QFile::remove(m_path))
        throw fail();
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly,
                   QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw fail();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.close();
        QFile::remove(m_path);
        throw fail();
    }
}

} // namespace quorvel::dispatch
