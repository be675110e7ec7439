#include "dispatch/run/DispatchRunLock.h"

#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/DatabaseEngine.h"
#include "data/DbError.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace quorvel::dispatch {

namespace {

// The refusal while another run holds the lock, told apart from the lock's own failures for tryTake.
class HeldElsewhere final : public QuorvelError {
public:
    using QuorvelError::QuorvelError;
};

QString refusalText(const QString& companyCode, const QString& userId, const QString& holder)
{
    return QStringLiteral("Another dispatch run for user %1 of company %2 is in progress (%3). Wait until it "
                          "has finished before starting another; nothing was changed.")
        .arg(userId, companyCode,
             holder.isEmpty() ? QStringLiteral("held by a run that did not say who it is") : holder);
}

// A user ID as part of a file name: itself when it is plain, else its bytes in hex, so that no ID can
// name a path outside the company's folder.
QString fileNamePart(const QString& userId)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    if (plain.match(userId).hasMatch())
        return userId;
    return QStringLiteral("x") + QString::fromLatin1(userId.toUtf8().toHex());
}

} // namespace

class DispatchRunLock::Holder {
public:
    virtual ~Holder() = default;
};

namespace {

// flock on "payroll.db.<user>.sending" beside the company's database. The file stays (removing it would
// race with a run that has just opened it); only the lock comes and goes.
class FileHolder final : public DispatchRunLock::Holder {
public:
    FileHolder(const QString& folder, const QString& companyCode, const QString& userId)
    {
        const QString path =
            QDir(folder).filePath(QLatin1String(data::Connection::databaseFileName) + QLatin1Char('.') +
                                  fileNamePart(userId) + QStringLiteral(".sending"));
        const QByteArray nativePath = QFile::encodeName(path);
        m_fd = ::open(nativePath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd < 0)
            throw QuorvelError(QStringLiteral("Cannot open the run lock file %1: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
        if (::flock(m_fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            const QString holder = readHolder();
            ::close(m_fd);
            m_fd = -1;
            if (error == EWOULDBLOCK)
                throw HeldElsewhere(refusalText(companyCode, userId, holder));
            throw QuorvelError(QStringLiteral("Cannot lock the run lock file %1: %2")
                                   .arg(path, QString::fromLocal8Bit(std::strerror(error))));
        }
        writeHolder(DispatchRunLock::holderDescription(userId).toUtf8());
    }

    ~FileHolder() override
    {
        if (m_fd < 0)
            return;
        writeHolder({});
        ::close(m_fd); // releases the lock
    }

private:
    QString readHolder() const
    {
        char buffer[512];
        const ssize_t n = ::pread(m_fd, buffer, sizeof buffer, 0);
        return n > 0 ? QString::fromUtf8(buffer, int(n)).trimmed() : QString();
    }

    void writeHolder(const QByteArray& text) const
    {
        // Only a description for others' messages: a failure here must not stop or fail the run.
        if (::ftruncate(m_fd, 0) == 0 && !text.isEmpty()) {
            [[maybe_unused]] const ssize_t written = ::pwrite(m_fd, text.constData(), size_t(text.size()), 0);
        }
    }

    int m_fd = -1;
};

// A session-level advisory lock of the run's own PostgreSQL session; the server drops it when the
// session ends. The description goes into the session's application_name, which others read from
// pg_stat_activity.
class ServerHolder final : public DispatchRunLock::Holder {
public:
    ServerHolder(data::Connection& company, const QString& companyCode, const QString& userId)
        : m_company(company), m_keys(lockKeys(companyCode, userId)),
          m_sessionKey(QString::number(quintptr(&company.engine())) + QLatin1Char('/') +
                       m_keys.at(1).toString())
    {
        // The server grants a session the same advisory lock again (other sessions it refuses); two runs
        // of one program on one session are still two runs, so the program keeps a list of its own.
        {
            const QMutexLocker locker(&heldMutex());
            if (heldInProcess().contains(m_sessionKey))
                throw HeldElsewhere(
                    refusalText(companyCode, userId, QStringLiteral("another run of this program")));
            heldInProcess().insert(m_sessionKey);
        }
        try {
            take(company.engine(), companyCode, userId);
        } catch (...) {
            release();
            throw;
        }
    }

    ~ServerHolder() override
    {
        try {
            data::DatabaseEngine& engine = m_company.engine();
            engine.select(QStringLiteral("select set_config('application_name', '', false)"));
            engine.select(QStringLiteral("select pg_advisory_unlock($1::int, $2::int)"), m_keys);
        } catch (...) {
            // A lost session has dropped the lock already.
        }
        release();
    }

private:
    static QMutex& heldMutex()
    {
        static QMutex mutex;
        return mutex;
    }
    static QSet<QString>& heldInProcess()
    {
        static QSet<QString> held;
        return held;
    }
    void release()
    {
        const QMutexLocker locker(&heldMutex());
        heldInProcess().remove(m_sessionKey);
    }

    void take(data::DatabaseEngine& engine, const QString& companyCode, const QString& userId)
    {
        auto acquired =
            engine.select(QStringLiteral("select pg_try_advisory_lock($1::int, $2::int)"), m_keys);
        if (!acquired->next() || !acquired->value(0).toBool())
            throw HeldElsewhere(refusalText(companyCode, userId, holder(engine)));
        engine.select(QStringLiteral("select set_config('application_name', $1, false)"),
                      {DispatchRunLock::holderDescription(userId).left(63)});
    }

    // Two positive 31-bit keys: a fixed one for "a dispatch run" and one for company and user, from a
    // stable hash (qHash is seeded per process).
    static QList<QVariant> lockKeys(const QString& companyCode, const QString& userId)
    {
        const QByteArray digest = QCryptographicHash::hash(
            (companyCode + QLatin1Char('\n') + userId).toUtf8(), QCryptographicHash::Sha256);
        qint32 key = 0;
        std::memcpy(&key, digest.constData(), sizeof key);
        return {QString::number(0x5156524e), QString::number(key & 0x7fffffff)};
    }

    QString holder(data::DatabaseEngine& engine) const
    {
        try {
            auto rows = engine.select(
                QStringLiteral(
                    "select a.application_name from pg_locks l join pg_stat_activity a on "
                    "a.pid = l.pid where l.locktype = 'advisory' and l.granted and l.database = (select oid "
                    "from pg_database where datname = current_database()) and "
                    "l.classid = $1::int::oid and l.objid = $2::int::oid and l.objsubid = 2"),
                m_keys);
            if (rows->next())
                return rows->value(0).toString();
        } catch (const data::DbError&) {
            // Who holds it is a courtesy; the refusal stands without it.
        }
        return {};
    }

    data::Connection& m_company;
    QList<QVariant> m_keys;
    QString m_sessionKey; // the session and the lock, for the list of locks this program holds
};

} // namespace

DispatchRunLock::DispatchRunLock(data::Connection& company, const QString& companyCode, const QString& userId)
{
    if (company.isDictionary())
        m_holder = std::make_unique<ServerHolder>(company, companyCode, userId);
    else
        m_holder = std::make_unique<FileHolder>(company.path(), companyCode, userId);
}

DispatchRunLock::~DispatchRunLock() = default;

std::unique_ptr<DispatchRunLock> DispatchRunLock::tryTake(data::Connection& company,
                                                          const QString& companyCode, const QString& userId)
{
    try {
        return std::make_unique<DispatchRunLock>(company, companyCode, userId);
    } catch (const HeldElsewhere&) {
        return nullptr;
    }
}

QString DispatchRunLock::holderDescription(const QString& userId)
{
    // Who and where first: the server keeps only the first 63 bytes of a session's description.
    return QStringLiteral("user %1, process %2 on %3, since %4")
        .arg(userId, QString::number(QCoreApplication::applicationPid()), QSysInfo::machineHostName(),
             QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
}

} // namespace quorvel::dispatch
