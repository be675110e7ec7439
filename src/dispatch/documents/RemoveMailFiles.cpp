#include "dispatch/documents/RemoveMailFiles.h"

#include "common/Operator.h"

#include <QFile>

namespace quorvel::dispatch {

namespace {

void removeOrReport(const QString& path, Operator& op)
{
    if (QFile::exists(path) && !QFile::remove(path)) {
        op.error(path + QStringLiteral(" Error in deleting file"));
    }
}

} // namespace

void RemoveMailFiles(const QString& workFile, const QString& attachmentFile, Operator& op)
{
    // The first try is silent: the check below reports an attachment that is still there.
    if (!attachmentFile.isEmpty()) {
        QFile::remove(attachmentFile);
    }
    if (!workFile.isEmpty()) {
        removeOrReport(workFile, op);
    }
    if (!attachmentFile.isEmpty()) {
        removeOrReport(attachmentFile, op);
    }
}

} // namespace quorvel::dispatch
