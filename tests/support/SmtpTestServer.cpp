/*
 * Runs the Python SMTP script as a child process over a temporary folder that holds its mail and
 * certificate. The constructor collects the options into arguments, starts the script with port 0,
 * and reads standard output until a READY line gives the host and port. Every later output line is
 * kept in m_lines, where count and waitForStep look for step names. Stored messages are read back
 * from numbered files in the mail folder. The destructor stops the process.
 */
#include "SmtpTestServer.h"

#include "common/QuorvelError.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <algorithm>

namespace quorvel::test {

namespace {

// Debian's interpreter: it is the one that sees the python3-aiosmtpd package (a python3 found first on
// PATH may be another installation without it).
const QString kPython = QStringLiteral("/usr/bin/python3");

QString script()
{
    // The script sits next to this file in the source tree (a define, not __FILE__: compiler caches may
    // pass sources by relative paths).
    return QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/smtp_server.py");
}

} // namespace

// Uses default Options: plain mode, no login, no refused recipients and no faults.
SmtpTestServer::SmtpTestServer() : SmtpTestServer(Options()) {}

SmtpTestServer::SmtpTestServer(const Options& options)
{
    if (!m_dir.isValid())
        throw QuorvelError(QStringLiteral("No temporary folder for the test SMTP server"));
    // Both folders are handed to the script as arguments, so they are created before it starts.
    QDir(m_dir.path()).mkpath(QStringLiteral("mail"));
    QDir(m_dir.path()).mkpath(QStringLiteral("cert"));

    // Port 0 lets the system choose a free port, and the script reports the chosen port in its
    // READY line.
    QStringList arguments{script(),
                          QStringLiteral("--mode"),
                          options.mode,
                          QStringLiteral("--port"),
                          QStringLiteral("0"),
                          QStringLiteral("--maildir"),
                          m_dir.filePath(QStringLiteral("mail")),
                          QStringLiteral("--cert-dir"),
                          m_dir.filePath(QStringLiteral("cert")),
                          QStringLiteral("--max-seconds"),
                          QStringLiteral("300")};
    // The password is passed only together with a user, so an empty user means no --auth at all.
    if (!options.user.isEmpty())
        arguments << QStringLiteral("--auth") << QStringLiteral("required") << QStringLiteral("--user")
                  << options.user << QStringLiteral("--password") << options.password;
    // Each list entry becomes its own repeated flag. For example, stalls {"mail@2", "data"} gives
    // --stall mail@2 --stall data.
    for (const QString& address : options.refusedRecipients)
        arguments << QStringLiteral("--refuse-rcpt") << address;
    for (const QString& fault : options.replies)
        arguments << QStringLiteral("--reply") << fault;
    for (const QString& fault : options.stalls)
        arguments << QStringLiteral("--stall") << fault;
    for (const QString& fault : options.delays)
        arguments << QStringLiteral("--delay") << fault;
    for (const QString& fault : options.hangUps)
        arguments << QStringLiteral("--hang-up") << fault;
    for (const QString& fault : options.drops)
        arguments << QStringLiteral("--drop") << fault;
    for (const QString& fault : options.holds)
        arguments << QStringLiteral("--hold") << fault;
    // Zero means the flag is left out and the script's default applies.
    if (options.messagesPerConnection > 0)
        arguments << QStringLiteral("--messages-per-connection")
                  << QString::number(options.messagesPerConnection);
    if (options.idleCloseSeconds > 0)
        arguments << QStringLiteral("--idle-close") << QString::number(options.idleCloseSeconds);

    // Standard error goes to server.log so that a failed start can quote it. Standard output stays
    // on the pipe and is read line by line.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(m_dir.filePath(QStringLiteral("server.log")));
    m_process.start(kPython, arguments);
    if (!m_process.waitForStarted(5000))
        throw QuorvelError(
            QStringLiteral("The test SMTP server did not start: %1").arg(m_process.errorString()));

    // The loop ends only once a READY line has set m_port. If the process exits or 20 s pass
    // first, it throws with the log's contents.
    const QDeadlineTimer deadline(20000);
    while (m_port == 0) {
        if (m_process.state() != QProcess::Running || deadline.hasExpired()) {
            QFile log(m_dir.filePath(QStringLiteral("server.log")));
            log.open(QIODevice::ReadOnly);
            throw QuorvelError(QStringLiteral("The test SMTP server did not come up:\n%1")
                                   .arg(QString::fromUtf8(log.readAll())));
        }
        // Returns early as soon as output arrives, so the loop waits at most 200 ms per round.
        m_process.waitForReadyRead(200);
        readOutput();
        for (const QString& line : std::as_const(m_lines)) {
            const QStringList parts = line.split(QLatin1Char(' '));
            if (parts.size() == 3 && parts.at(0) == QLatin1String("READY")) {
                m_host = parts.at(1);
                m_port = parts.at(2).toInt();
            }
        }
    }
}

SmtpTestServer::~SmtpTestServer()
{
    // Ask first, then force: terminate, wait 3 s, and kill only if the process is still running.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(3000)) {
            m_process.kill();
            m_process.waitForFinished(3000);
        }
    }
}

QString SmtpTestServer::certificateFile() const
{
    return m_dir.filePath(QStringLiteral("cert/cert.pem"));
}

// Only complete lines are taken. A partial line stays buffered until its newline arrives, and
// trimming drops the newline.
void SmtpTestServer::readOutput()
{
    while (m_process.canReadLine())
        m_lines.append(QString::fromUtf8(m_process.readLine()).trimmed());
}

// Success is judged from the stored files. Reading output between the checks keeps m_lines current
// for later counts. A last check after the deadline catches a message stored during the final
// wait.
bool SmtpTestServer::waitForMessages(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (messages().size() >= count)
            return true;
        m_process.waitForReadyRead(50);
        readOutput();
    }
    return messages().size() >= count;
}

// count() drains what has already arrived without waiting. The 50 ms wait then lets new step lines
// come in before the next check.
bool SmtpTestServer::waitForStep(const QString& step, int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    while (this->count(step) < count) {
        if (deadline.hasExpired())
            return false;
        // Returns as soon as the server prints a line.
        m_process.waitForReadyRead(50);
        readOutput();
    }
    return true;
}

// Held steps are released by a line on the script's standard input.
void SmtpTestServer::release()
{
    m_process.write("release\n");
    m_process.waitForBytesWritten(5000);
}

QList<QJsonObject> SmtpTestServer::messages() const
{
    QList<QJsonObject> result;
    for (int number = 1;; ++number) {
        QFile file(m_dir.filePath(QStringLiteral("mail/%1.json").arg(number)));
        if (!file.open(QIODevice::ReadOnly))
            break;
        result.append(QJsonDocument::fromJson(file.readAll()).object());
    }
    return result;
}

int SmtpTestServer::count(const QString& step)
{
    // The server prints a step before it answers it, so every step the client has had an answer to is in
    // the pipe already: what is there is read, without waiting for more. A step the client does not wait
    // on (a connection's close) is waited for with waitForStep.
    while (m_process.waitForReadyRead(0))
        readOutput();
    // Picks up lines already in QProcess's buffer, which waitForReadyRead(0) does not report as
    // new.
    readOutput();
    // For example, "data-end" matches lines starting with "DATA-END ". The space keeps "mail" from
    // matching a longer step name.
    const QString prefix = step.toUpper() + QLatin1Char(' ');
    return int(std::count_if(m_lines.cbegin(), m_lines.cend(),
                             [&](const QString& line) { return line.startsWith(prefix); }));
}

QByteArray SmtpTestServer::rawMessage(int number) const
{
    // Uses the same numbering as messages(): 1 is the oldest message. A missing file gives empty
    // bytes.
    QFile file(m_dir.filePath(QStringLiteral("mail/%1.eml").arg(number)));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

} // namespace quorvel::test
