#pragma once

#include "common/QuorvelError.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace quorvel {

// Writes the payslip files of the work folder. A payslip is personal data, so the file is readable by its
// owner only (mode 0600) from the moment it exists, whatever the umask, and it replaces an older file of
// the same name as a whole: the bytes go to a temporary name beside the target, which is then renamed
// over it, so a failure never leaves a partial file under the real name.
class OwnerOnlyFile {
public:
    // "No space left on device. Save to File <path>": the system's reason, then the file that was being
    // saved, so the operator knows both what to fix and where.
    class Error : public QuorvelError {
    public:
        Error(const QString& path, int systemError);
        const QString& reason() const noexcept { return m_reason; }

    private:
        QString m_reason;
    };

    // Takes the bytes of a file piece by piece.
    using Sink = std::function<void(const char* data, qint64 size)>;

    // Raises Error when the system refuses a step, QuorvelError when no path is given.
    static void write(const QString& path, const QByteArray& data);
    // The same for bytes that produce hands to its sink piece by piece, so that a large file is never
    // held whole; an exception from produce leaves no file either.
    static void write(const QString& path, const std::function<void(const Sink&)>& produce);
};

} // namespace quorvel
