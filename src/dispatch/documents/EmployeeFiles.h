#pragma once

#include <QString>

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// The files one employee's message needs in the work folder. However the run leaves the employee - sent,
// failed or aborted - the destructor deletes them, so no payslip outlives its run in the folder. The normal
// path calls removeMailFiles() after the hand-off, which reports a file that cannot be deleted.
class EmployeeFiles {
public:
    EmployeeFiles() = default;
    EmployeeFiles(QString workFile, QString attachmentFile);
    ~EmployeeFiles();
    EmployeeFiles(EmployeeFiles&& other) noexcept;
    EmployeeFiles& operator=(EmployeeFiles&& other) noexcept;
    EmployeeFiles(const EmployeeFiles&) = delete;
    EmployeeFiles& operator=(const EmployeeFiles&) = delete;

    const QString& workFile() const { return m_workFile; }
    // The file handed to the transport.
    const QString& attachmentFile() const { return m_attachmentFile; }

    // RemoveMailFiles on both files; afterwards the object holds none.
    void removeMailFiles(Operator& op);

private:
    void removeQuietly() noexcept;

    QString m_workFile;
    QString m_attachmentFile;
};

} // namespace quorvel::dispatch
