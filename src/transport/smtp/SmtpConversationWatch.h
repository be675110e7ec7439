#pragma once

#include "transport/smtp/SmtpSettings.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <optional>

namespace quorvel::transport {

// Follows one attempt to hand a message to the SMTP server, step by step, from what libcurl sends and
// receives; it knows what the attempt is waiting for and since when.
//
// It answers two questions libcurl leaves open. How far did a failed attempt get: only an attempt that
// failed before the message content went out may be repeated without risking a duplicate. And which
// step is overdue: libcurl's own connect time-out also covers the greeting, EHLO and login, and its
// low-speed limit also runs while the server is thinking about the end of the message, so the transport
// checks each step against its own time-out here instead (called about once a second while libcurl works).
class SmtpConversationWatch {
public:
    using Clock = std::chrono::steady_clock;

    enum class Stage {
        SessionSetUp, // connect, TLS, greeting, EHLO, STARTTLS, login: nothing of the message yet
        Envelope,     // MAIL FROM sent: sender, recipients, DATA
        Content,      // the server asked for the content: from now on it may accept the message
    };

    SmtpConversationWatch(const SmtpSettings& settings, Clock::time_point start = Clock::now());

    // A line libcurl sent (a command) or received (a reply line).
    void commandSent(const QByteArray& line, Clock::time_point now = Clock::now());
    void replyReceived(const QByteArray& line, Clock::time_point now = Clock::now());
    // A TLS record went out: at connect (implicit TLS) that means the TCP connect is done. (libcurl's
    // connect time covers the TLS handshake as well.)
    void tlsRecordSent(Clock::time_point now = Clock::now());
    // libcurl said that the TCP connection stands ("Connected to ..."). Only the OpenSSL flavour of
    // libcurl reports TLS records, so this is what tells the GnuTLS flavour's connect from its handshake.
    void tcpConnected(Clock::time_point now = Clock::now());
    // The whole content has been handed to libcurl; the server's answer to it is awaited.
    void contentFinished(Clock::time_point now = Clock::now());

    // Checks the step being waited for against its time-out. tcpConnectedAfter and tlsDoneAfter are
    // libcurl's times since the start of the attempt, when known. Returns false once a step is overdue;
    // timeoutText() then says which.
    bool withinTimeLimits(std::optional<std::chrono::microseconds> tcpConnectedAfter,
                          std::optional<std::chrono::microseconds> tlsDoneAfter, qint64 bytesUploaded,
                          Clock::time_point now = Clock::now());

    Stage stage() const { return m_stage; }
    // The last refusing reply line (4xx/5xx), e.g. "550 5.1.1 Mailbox unavailable"; empty when none.
    const QByteArray& lastRefusal() const { return m_lastRefusal; }
    // True when the server refused a step of the message itself (MAIL FROM, RCPT TO, DATA) with the
    // connection still open; a 421 ("closing the connection") is no refusal of the message.
    bool messageRefused() const { return m_messageRefused; }
    // The server's final reply line to the end of the message ("250 2.0.0 Ok: queued as 4F2A1"); empty
    // until it came.
    const QByteArray& endOfMessageReply() const { return m_endOfMessageReply; }
    QString timeoutText() const { return m_timeoutText; }
    // True when every command sent got its final reply, no step ran out of time and the server did not
    // end the session (421, or 221 to QUIT): it waits for the next command, and no late answer is on its
    // way that could be read as the answer to another.
    bool readyForNextCommand() const;
    // The server as failure texts name it, "host:port".
    QString server() const;

private:
    enum class Awaiting { Connect, TlsHandshake, Reply, Upload, Nothing };

    void await(Awaiting what, Clock::time_point since, const QString& reply = {});

    const SmtpSettings& m_settings;
    const Clock::time_point m_start;
    Stage m_stage = Stage::SessionSetUp;
    Awaiting m_awaiting = Awaiting::Connect;
    Clock::time_point m_since;
    QString m_awaitedReply; // what the reply answers: "the greeting", "MAIL FROM", ...
    QString m_lastCommand;
    bool m_seenConversation = false;
    QByteArray m_lastRefusal;
    bool m_messageRefused = false;
    bool m_sessionEnded = false;
    QByteArray m_endOfMessageReply;
    QString m_timeoutText;

    // Upload speed: bytes uploaded at the start of the current measuring window.
    Clock::time_point m_windowStart;
    qint64 m_windowBytes = 0;
};

} // namespace quorvel::transport
