#pragma once

#include <QByteArray>
#include <QList>
#include <curl/curl.h>
#include <functional>

namespace quorvel::transport {

// The commands, replies and content of messages over an SMTP session that libcurl has set up (connected,
// greeted, upgraded with STARTTLS, logged in) and handed over (CURLOPT_CONNECT_ONLY), through libcurl's
// own connection, TLS included.
//
// libcurl's SMTP transfer ends the session (QUIT) after any refused envelope step, so a run with refused
// addresses would pay a new connection, TLS handshake and login for each. Over this channel the
// transport says RSET after a refusal and the session carries on.
//
// Every wait returns to its caller's tick about ten times a second: the tick keeps the time-outs and can
// end the wait. Nothing here blocks longer than that.
class SmtpSessionChannel {
public:
    enum class Status {
        Done,
        Closed,  // the server closed the connection
        Aborted, // the tick ended the wait
        Failed,  // the connection failed (libcurl's error: errorCode())
    };
    // Told the bytes of content sent so far; false ends the wait.
    using Tick = std::function<bool(qint64 contentBytesSent)>;

    SmtpSessionChannel(CURL* handle, curl_socket_t socket, Tick tick);

    // Sends one command line; CRLF is added.
    Status sendCommand(const QByteArray& line);
    // Reads one reply, all of its lines ("250-SIZE", ..., "250 OK"), into lines.
    Status readReply(QList<QByteArray>& lines);
    // Sends a message's content as SMTP wants it: a dot that starts a line doubled, and the end marked by
    // a line with a single dot.
    Status sendContent(const QByteArray& content);

    // True when the server has said something or hung up without being asked (nothing is read).
    bool serverSpokeOrLeft() const;
    CURLcode errorCode() const { return m_error; }
    // Bytes of the last content sent so far (dots and end included).
    qint64 contentBytesSent() const { return m_contentSent; }

    // The content with its dots doubled and the final ".", as it goes on the wire.
    static QByteArray dotStuffed(const QByteArray& content);

private:
    Status sendAll(const QByteArray& bytes, bool isContent);
    // Waits up to a tenth of a second for the socket to become readable (or writable).
    void waitForSocket(bool writable) const;

    CURL* m_handle;
    curl_socket_t m_socket;
    Tick m_tick;
    QByteArray m_received; // read, not yet taken as a line
    qint64 m_contentSent = 0;
    CURLcode m_error = CURLE_OK;
};

} // namespace quorvel::transport
