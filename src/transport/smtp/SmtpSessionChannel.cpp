/*
 * Moves SMTP commands, replies and message content over a connection that libcurl has already set
 * up, through curl_easy_send and curl_easy_recv, which answer CURLE_AGAIN instead of blocking.
 * Each loop that meets CURLE_AGAIN first asks the tick whether to go on, then polls the socket for
 * at most 100 ms, so the caller gets control back about ten times a second. Bytes read stay in
 * m_received between calls, so a reply that arrived together with an earlier one is served by the
 * next readReply.
 */
#include "transport/smtp/SmtpSessionChannel.h"

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <poll.h>
#endif

namespace quorvel::transport {

namespace {

constexpr int kTickMilliseconds = 100;
// A reply line longer than this is no SMTP server's (RFC 5321 allows 512 bytes).
constexpr qsizetype kLongestReplyLine = 64 * 1024;

// Returns the events that occurred, or 0 on time-out or poll error; the waits use it only as a
// bounded sleep until the socket is ready.
int pollSocket(curl_socket_t socket, short events, int milliseconds)
{
#ifdef Q_OS_WIN
    WSAPOLLFD watched{socket, events, 0};
    return ::WSAPoll(&watched, 1, milliseconds) > 0 ? watched.revents : 0;
#else
    pollfd watched{socket, events, 0};
    return ::poll(&watched, 1, milliseconds) > 0 ? watched.revents : 0;
#endif
}

} // namespace

SmtpSessionChannel::SmtpSessionChannel(CURL* handle, curl_socket_t socket, Tick tick)
    : m_handle(handle), m_socket(socket), m_tick(std::move(tick))
{
}

SmtpSessionChannel::Status SmtpSessionChannel::sendCommand(const QByteArray& line)
{
    return sendAll(line + "\r\n", false);
}

SmtpSessionChannel::Status SmtpSessionChannel::readReply(QList<QByteArray>& lines)
{
    lines.clear();
    for (;;) {
        qsizetype end;
        // Buffered lines are taken before anything more is read, e.g. "250-SIZE\r\n250 OK\r\n"
        // yields two lines and ends the reply at the second.
        while ((end = m_received.indexOf('\n')) >= 0) {
            const QByteArray line = m_received.left(end).trimmed();
            m_received.remove(0, end + 1);
            lines.append(line);
            // "250-SIZE" goes on, "250 OK" (or a bare "250") ends the reply.
            if (line.size() < 4 || line.at(3) != '-')
                return Status::Done;
        }
        // Reached only when no complete line is buffered, so a server that sends more than 64 KiB
        // without a newline fails the reply instead of growing the buffer without bound.
        if (m_received.size() > kLongestReplyLine) {
            m_error = CURLE_WEIRD_SERVER_REPLY;
            return Status::Failed;
        }
        char buffer[4096];
        size_t received = 0;
        const CURLcode rc = curl_easy_recv(m_handle, buffer, sizeof buffer, &received);
        // curl_easy_recv reports the server's close as success with zero bytes.
        if (rc == CURLE_OK && received == 0)
            return Status::Closed;
        if (rc == CURLE_OK) {
            m_received.append(buffer, qsizetype(received));
            continue;
        }
        if (rc != CURLE_AGAIN) {
            m_error = rc;
            return Status::Failed;
        }
        if (!m_tick(m_contentSent))
            return Status::Aborted;
        waitForSocket(false);
    }
}

SmtpSessionChannel::Status SmtpSessionChannel::sendContent(const QByteArray& content)
{
    // Reset so that contentBytesSent and the tick count only this message's bytes.
    m_contentSent = 0;
    return sendAll(dotStuffed(content), true);
}

bool SmtpSessionChannel::serverSpokeOrLeft() const
{
    // A zero poll time-out never waits; unread bytes already buffered count as the server having
    // spoken.
    return !m_received.isEmpty() || (pollSocket(m_socket, POLLIN, 0) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

QByteArray SmtpSessionChannel::dotStuffed(const QByteArray& content)
{
    QByteArray wire;
    wire.reserve(content.size() + content.size() / 64 + 8);
    // As libcurl does it: a line starts at the beginning and after each CRLF.
    bool lineStart = true;
    for (qsizetype i = 0; i < content.size(); ++i) {
        const char c = content.at(i);
        if (lineStart && c == '.')
            wire.append('.');
        wire.append(c);
        // Only CRLF starts a new line, so "a\r\n.b" goes out as "a\r\n..b", while after a bare
        // "\n" a dot stays single.
        lineStart = c == '\n' && i > 0 && content.at(i - 1) == '\r';
    }
    // Content "x" ends as "x\r\n.\r\n"; content that already ends in CRLF gets only ".\r\n".
    wire.append(content.endsWith("\r\n") ? QByteArrayLiteral(".\r\n") : QByteArrayLiteral("\r\n.\r\n"));
    return wire;
}

SmtpSessionChannel::Status SmtpSessionChannel::sendAll(const QByteArray& bytes, bool isContent)
{
    qsizetype offset = 0;
    while (offset < bytes.size()) {
        size_t sent = 0;
        const CURLcode rc =
            curl_easy_send(m_handle, bytes.constData() + offset, size_t(bytes.size() - offset), &sent);
        if (rc == CURLE_OK) {
            // A partial send only advances the offset; the rest goes in the next pass.
            offset += qsizetype(sent);
            if (isContent)
                m_contentSent += qint64(sent);
            continue;
        }
        if (rc != CURLE_AGAIN) {
            m_error = rc;
            return Status::Failed;
        }
        if (!m_tick(m_contentSent))
            return Status::Aborted;
        waitForSocket(true);
    }
    return Status::Done;
}

void SmtpSessionChannel::waitForSocket(bool writable) const
{
    pollSocket(m_socket, writable ? POLLOUT : POLLIN, kTickMilliseconds);
}

} // namespace quorvel::transport
