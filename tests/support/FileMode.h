#pragma once

#include <QFile>
#include <QString>
#include <sys/stat.h>

namespace quorvel::test {

// The permission bits of a file or folder as the system holds them (0600, 0700, ...), or -1 when it is
// not there. Tests run as root, whom permission bits do not stop, so a mode is checked, not a read.
inline int fileMode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace quorvel::test
