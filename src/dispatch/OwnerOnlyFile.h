#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::dispatch {

// Writes the payslip files of the work folder. A payslip is personal data, so the file is readable by its
// owner only (mode 0600) from the moment it exists, whatever the umask, and it replaces an older file of
// the same name as a whole: the bytes go to a temporary name beside the target, which is then renamed
// over it, so a failure never leaves a partial file under the real name.
class OwnerOnlyFile {
public:
    // Raises QuorvelError naming the path and the system's reason.
    static void write(const QString& path, const QByteArray& data);
};

} // namespace quorvel::dispatch
