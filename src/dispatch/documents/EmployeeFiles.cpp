#include "dispatch/documents/EmployeeFiles.h"

#include "dispatch/documents/RemoveMailFiles.h"

#include <QFile>
#include <utility>

namespace quorvel::dispatch {

EmployeeFiles::EmployeeFiles(QString workFile, QString attachmentFile)
    : m_workFile(std::move(workFile)), m_attachmentFile(std::move(attachmentFile))
{
}

EmployeeFiles::~EmployeeFiles()
{
    removeQuietly();
}

EmployeeFiles::EmployeeFiles(EmployeeFiles&& other) noexcept
    : m_workFile(std::exchange(other.m_workFile, QString())),
      m_attachmentFile(std::exchange(other.m_attachmentFile, QString()))
{
}

EmployeeFiles& EmployeeFiles::operator=(EmployeeFiles&& other) noexcept
{
    if (this != &other) {
        removeQuietly();
        m_workFile = std::exchange(other.m_workFile, QString());
        m_attachmentFile = std::exchange(other.m_attachmentFile, QString());
    }
    return *this;
}

void EmployeeFiles::removeMailFiles(Operator& op)
{
    const QString workFile = std::exchange(m_workFile, QString());
    const QString attachmentFile = std::exchange(m_attachmentFile, QString());
    RemoveMailFiles(workFile, attachmentFile, op);
}

void EmployeeFiles::removeQuietly() noexcept
{
    // Nobody can be told from a destructor; what cannot be deleted here was already reported on the
    // normal path, or the run is ending with its own error.
    for (const QString* path : {&m_workFile, &m_attachmentFile}) {
        if (!path->isEmpty()) {
            QFile::remove(*path);
        }
    }
    m_workFile.clear();
    m_attachmentFile.clear();
}

} // namespace quorvel::dispatch
