#pragma once

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

namespace quorvel::test {

// A throwaway SMTP server (tests/support/smtp_server.py) on a free loopback port. The constructor starts
// it and waits until it listens; the destructor stops it, so a failing test never leaves one behind.
class SmtpTestServer {
public:
    struct Options {
        QString mode = QStringLiteral("plain"); // plain | starttls | tls
        QString user;                           // when set, AUTH is required with user and password
        QString password;
        QStringList refusedRecipients; // answered with 550

        // Faults of real relays (see smtp_server.py for the steps): "STEP=CODE[@N]" answers CODE at that
        // step (421 then closes the connection), "STEP[@N]" never answers, "STEP=SECONDS[@N]" answers late,
        // and a hang-up "STEP[@N]" answers, then closes the connection at once (at data: after the 354).
        // @N picks the Nth time the step is reached over all connections; without it, every time.
        QStringList replies;
        QStringList stalls;
        QStringList delays;
        QStringList hangUps;
        QStringList drops; // "STEP[@N]": the connection closes instead of the answer (data-end: message kept)
        QStringList holds; // "STEP[@N]": answered once release() is called
        int messagesPerConnection = 0; // then 421 and a close at the MAIL FROM of the next one
        double idleCloseSeconds = 0;   // a connection idle that long gets 421 and is closed

        // What most tests talk to: a relay with STARTTLS that requires a login and refuses some recipients.
        static Options starttlsWithLogin(const QString& user, const QString& password,
                                         const QStringList& refused = {})
        {
            Options options;
            options.mode = QStringLiteral("starttls");
            options.user = user;
            options.password = password;
            options.refusedRecipients = refused;
            return options;
        }
    };

    // Throws QuorvelError when the server does not come up.
    SmtpTestServer();
    explicit SmtpTestServer(const Options& options);
    ~SmtpTestServer();

    SmtpTestServer(const SmtpTestServer&) = delete;
    SmtpTestServer& operator=(const SmtpTestServer&) = delete;

    QString host() const { return m_host; }
    int port() const { return m_port; }
    // The server's self-signed certificate (PEM); exists for every mode.
    QString certificateFile() const;

    // Waits until the server has stored count messages; false after the time-out.
    bool waitForMessages(int count, int timeoutMs = 5000);
    // Waits until the server has reached the step count times over all connections (see count).
    bool waitForStep(const QString& step, int count, int timeoutMs = 5000);
    // Lets every step held at this moment (Options::holds) be answered.
    void release();
    // The stored messages, oldest first, as the server's mail-client view (see smtp_server.py); "connection"
    // numbers the connection each came in on, so reuse shows as equal numbers.
    QList<QJsonObject> messages() const;
    QByteArray rawMessage(int number) const;
    // How often the server reached a step so far ("connect", "greeting", "auth", "mail", "data-end", ...),
    // over all connections, read without waiting: every step the client has had an answer to is counted
    // (a close, which nobody answers, is waited for with waitForStep).
    int count(const QString& step);

private:
    void readOutput();

    QTemporaryDir m_dir;
    QProcess m_process;
    QStringList m_lines;
    QString m_host;
    int m_port = 0;
};

} // namespace quorvel::test
