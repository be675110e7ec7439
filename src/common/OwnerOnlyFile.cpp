/*
 * Writes a file through a uniquely named temporary beside the target, created by mkostemp and set
 * to owner-only mode before any byte goes in, then renamed over the target. Two guards tie the
 * steps together: Descriptor closes the descriptor on any early exit, and PendingName unlinks the
 * temporary unless the rename succeeded, so an exception at any step leaves no temporary behind.
 * Each system failure becomes Error carrying errno's text.
 */
#include "common/OwnerOnlyFile.h"

#include "common/QuorvelError.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    int get() const noexcept { return m_fd; }
    // A failed write-back can show up only here, so the caller must see the result.
    int close() noexcept
    {
        const int result = ::close(m_fd);
        m_fd = -1;
        return result;
    }

private:
    int m_fd;
};

// Unlinks the temporary name unless it was renamed into place.
class PendingName {
public:
    explicit PendingName(QByteArray path) : m_path(std::move(path)) {}
    PendingName(const PendingName&) = delete;
    PendingName& operator=(const PendingName&) = delete;
    ~PendingName()
    {
        if (!m_placed) {
            ::unlink(m_path.constData());
        }
    }
    const char* get() const noexcept { return m_path.constData(); }
    void placed() noexcept { m_placed = true; }

private:
    QByteArray m_path;
    bool m_placed = false;
};

// strerror's text in the local encoding, used both in the message and as reason().
QString systemReason(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

} // namespace

OwnerOnlyFile::Error::Error(const QString& path, int systemError)
    : QuorvelError(systemReason(systemError) + QLatin1String(". Save to File ") + path),
      m_reason(systemReason(systemError))
{
}

void OwnerOnlyFile::write(const QString& path, const QByteArray& data)
{
    write(path, [&data](const Sink& sink) { sink(data.constData(), data.size()); });
}

void OwnerOnlyFile::write(const QString& path, const std::function<void(const Sink&)>& produce)
{
    if (path.isEmpty()) {
        throw QuorvelError(QStringLiteral("Cannot write a payslip file: no file name was given"));
    }
    const QByteArray target = QFile::encodeName(path);
    // Beside the target, so that the rename stays on one file system.
    QByteArray pattern = target + ".XXXXXX";
    // O_CLOEXEC keeps a child process started meanwhile from inheriting the open descriptor.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        throw Error(path, errno);
    }
    Descriptor file(fd);
    PendingName pending(pattern);
    // mkostemp gives 0600 here, but older POSIX did not promise it and the mode is the point.
    if (::fchmod(file.get(), S_IRUSR | S_IWUSR) != 0) {
        throw Error(path, errno);
    }
    produce([&](const char* data, qint64 size) {
        const char* next = data;
        auto left = static_cast<std::size_t>(size);
        // write may take fewer bytes than asked, or be interrupted by a signal before writing any;
        // the loop goes on until every byte of the piece is written.
        while (left > 0) {
            const ssize_t written = ::write(file.get(), next, left);
            if (written < 0) {
                if (errno == EINTR) {
                    continue;
                }
                throw Error(path, errno);
            }
            next += written;
            left -= static_cast<std::size_t>(written);
        }
    });
    // Closed before the rename so that a late write error is raised while the temporary name can
    // still be removed; afterwards the destructor sees -1 and closes nothing.
    if (file.close() != 0) {
        throw Error(path, errno);
    }
    if (::rename(pending.get(), target.constData()) != 0) {
        throw Error(path, errno);
    }
    // Only after a successful rename does PendingName stop unlinking, since the temporary name no
    // longer exists.
    pending.placed();
}

} // namespace quorvel
