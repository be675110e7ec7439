/*
 * Tracks an SMTP conversation from the command and reply lines libcurl reports, to know what the
 * client is waiting for and to enforce the connect, TLS, reply and upload time limits. Each event
 * method moves the single wait state through await(), which records what is awaited, since when,
 * and which reply. withinTimeLimits compares the time waited with the settings and keeps the first
 * timeout text. Along the way it records the last command, the last refusal, the end-of-message
 * reply, and whether the session ended or the message was refused, for failure reports.
 */
#include "transport/smtp/SmtpConversationWatch.h"

namespace quorvel::transport {

namespace {

const QString kGreeting = QStringLiteral("the greeting");
const QString kEndOfMessage = QStringLiteral("the end of the message");

// The command a line starts, as the failure texts name it. Lines that continue a login (the encoded user
// name and password) belong to AUTH and are never kept.
QString commandOf(const QByteArray& line, const QString& previous)
{
    // A lone dot ends the DATA content; mapping it to kEndOfMessage lets a reply wait and a
    // timeout text name it.
    if (line == ".")
        return kEndOfMessage;
    const qsizetype blank = line.indexOf(' ');
    const QByteArray word = (blank < 0 ? line : line.left(blank)).toUpper();
    if (word == "MAIL")
        return QStringLiteral("MAIL FROM");
    if (word == "RCPT")
        return QStringLiteral("RCPT TO");
    for (const char* command : {"EHLO", "HELO", "STARTTLS", "AUTH", "DATA", "QUIT", "RSET", "NOOP"}) {
        if (word == command)
            return QString::fromLatin1(command);
    }
    // An unknown line right after AUTH stays AUTH rather than "a command". Because previous is
    // then AUTH again, further unknown lines keep that name too.
    return previous == QLatin1String("AUTH") ? previous : QStringLiteral("a command");
}

} // namespace

SmtpConversationWatch::SmtpConversationWatch(const SmtpSettings& settings, Clock::time_point start)
    : m_settings(settings), m_start(start)
{
    // The watch starts out waiting for the connection, timed from start.
    await(Awaiting::Connect, start);
}

void SmtpConversationWatch::commandSent(const QByteArray& line, Clock::time_point now)
{
    m_seenConversation = true;
    m_lastCommand = commandOf(line, m_lastCommand);
    // The stage moves only once, at the first MAIL FROM of the session; a refusal before that
    // counts as a set-up failure, not a message refusal.
    if (m_lastCommand == QLatin1String("MAIL FROM") && m_stage == Stage::SessionSetUp)
        m_stage = Stage::Envelope;
    await(Awaiting::Reply, now, m_lastCommand);
}

void SmtpConversationWatch::replyReceived(const QByteArray& line, Clock::time_point now)
{
    m_seenConversation = true;
    // Only the last line of a reply ("250 OK", not "250-SIZE") ends the wait.
    const bool finalLine = line.size() >= 3 && (line.size() == 3 || line.at(3) == ' ');
    bool isNumber = false;
    const int code = line.left(3).toInt(&isNumber);
    if (!finalLine || !isNumber)
        return;

    // Checked before the await calls below clear m_awaitedReply, so the reply to the final dot is
    // kept.
    if (m_awaiting == Awaiting::Reply && m_awaitedReply == kEndOfMessage)
        m_endOfMessageReply = line;
    // 421 is the server closing the service and 221 its answer to QUIT; either one ends the
    // session, so no further command is ready.
    if (code == 421 || code == 221)
        m_sessionEnded = true;
    if (code >= 400) {
        m_lastRefusal = line;
        // A 421 closes the whole service and passes no verdict on the message, so it does not mark
        // the message refused.
        if (code != 421 && m_stage != Stage::SessionSetUp)
            m_messageRefused = true;
    }
    // A 220 to STARTTLS starts the handshake wait, and a 354 to DATA starts the upload with a
    // fresh stall window; any other final line leaves nothing awaited.
    if (m_awaiting == Awaiting::Reply && m_awaitedReply == QLatin1String("STARTTLS") && code == 220) {
        await(Awaiting::TlsHandshake, now);
    } else if (m_awaiting == Awaiting::Reply && m_awaitedReply == QLatin1String("DATA") && code == 354) {
        m_stage = Stage::Content;
        await(Awaiting::Upload, now);
        m_windowStart = now;
        m_windowBytes = 0;
    } else {
        await(Awaiting::Nothing, now);
    }
}

void SmtpConversationWatch::tlsRecordSent(Clock::time_point now)
{
    // A TLS record sent before any line, while still connecting, means the connection is up and a
    // handshake has begun.
    if (!m_seenConversation && m_awaiting == Awaiting::Connect)
        await(Awaiting::TlsHandshake, now);
}

void SmtpConversationWatch::tcpConnected(Clock::time_point now)
{
    // Once any line has passed, or the wait has moved on, a late connect event must not restart
    // the wait.
    if (m_seenConversation || m_awaiting != Awaiting::Connect)
        return;
    if (m_settings.security == SmtpSecurity::ImplicitTls)
        await(Awaiting::TlsHandshake, now);
    else
        await(Awaiting::Reply, now, kGreeting);
}

void SmtpConversationWatch::contentFinished(Clock::time_point now)
{
    if (m_awaiting == Awaiting::Upload)
        await(Awaiting::Reply, now, kEndOfMessage);
}

bool SmtpConversationWatch::withinTimeLimits(std::optional<std::chrono::microseconds> tcpConnectedAfter,
                                             std::optional<std::chrono::microseconds> tlsDoneAfter,
                                             qint64 bytesUploaded, Clock::time_point now)
{
    // Once a timeout is recorded, the verdict is final and every later call returns false.
    if (!m_timeoutText.isEmpty())
        return false;

    // Before the first line, libcurl's timings tell how far the connect got.
    if (!m_seenConversation && m_awaiting == Awaiting::Connect && tcpConnectedAfter) {
        // libcurl's offsets count from the start, so adding them to m_start dates the wait. They
        // are applied only while connecting, so repeated calls do not move it again.
        const Clock::time_point connected = m_start + *tcpConnectedAfter;
        if (m_settings.security == SmtpSecurity::ImplicitTls)
            await(Awaiting::TlsHandshake, connected);
        else
            await(Awaiting::Reply, connected, kGreeting);
    }
    // A finished handshake moves the wait to the greeting, timed from when TLS ended rather than
    // from now.
    if (!m_seenConversation && m_awaiting == Awaiting::TlsHandshake && tlsDoneAfter)
        await(Awaiting::Reply, m_start + *tlsDoneAfter, kGreeting);

    using std::chrono::seconds;
    const auto waited = now - m_since;
    switch (m_awaiting) {
    case Awaiting::Connect:
        if (waited >= seconds(m_settings.connectTimeoutSeconds))
            m_timeoutText = QStringLiteral("Connecting to %1 timed out after %2 s")
                                .arg(server())
                                .arg(m_settings.connectTimeoutSeconds);
        break;
    case Awaiting::TlsHandshake:
        if (waited >= seconds(m_settings.connectTimeoutSeconds))
            m_timeoutText = QStringLiteral("The TLS handshake with %1 did not finish within %2 s")
                                .arg(server())
                                .arg(m_settings.connectTimeoutSeconds);
        break;
    case Awaiting::Reply:
        if (waited >= seconds(m_settings.replyTimeoutSeconds)) {
            const QString what = m_awaitedReply == kGreeting
                                     ? QStringLiteral("send its greeting")
                                     : QStringLiteral("answer %1").arg(m_awaitedReply);
            m_timeoutText = QStringLiteral("The SMTP server %1 did not %2 within %3 s")
                                .arg(server(), what)
                                .arg(m_settings.replyTimeoutSeconds);
        }
        break;
    // A lowSpeedSeconds of 0 turns the upload check off. With 30 s and 100 bytes a second, fewer
    // than 3000 bytes in a window times out; otherwise a new window starts from now.
    case Awaiting::Upload:
        // Measured in windows of lowSpeedSeconds: the server may pause reading now and then.
        if (m_settings.lowSpeedSeconds > 0 && now - m_windowStart >= seconds(m_settings.lowSpeedSeconds)) {
            if (bytesUploaded - m_windowBytes <
                m_settings.lowSpeedBytesPerSecond * m_settings.lowSpeedSeconds)
                m_timeoutText =
                    QStringLiteral("Sending the message to %1 stalled: less than %2 bytes a second for %3 s")
                        .arg(server())
                        .arg(m_settings.lowSpeedBytesPerSecond)
                        .arg(m_settings.lowSpeedSeconds);
            m_windowStart = now;
            m_windowBytes = bytesUploaded;
        }
        break;
    case Awaiting::Nothing:
        break;
    }
    return m_timeoutText.isEmpty();
}

bool SmtpConversationWatch::readyForNextCommand() const
{
    // True only between a final reply and the next command, in a session that is still open and
    // has not timed out.
    return m_awaiting == Awaiting::Nothing && m_seenConversation && !m_sessionEnded &&
           m_timeoutText.isEmpty();
}

void SmtpConversationWatch::await(Awaiting what, Clock::time_point since, const QString& reply)
{
    m_awaiting = what;
    m_since = since;
    m_awaitedReply = reply;
}

QString SmtpConversationWatch::server() const
{
    // An IPv6 literal such as "::1" is bracketed, giving "[::1]:25"; a host already in brackets,
    // or a name, is used as it stands.
    const QString host =
        m_settings.host.contains(QLatin1Char(':')) && !m_settings.host.startsWith(QLatin1Char('['))
            ? QLatin1Char('[') + m_settings.host + QLatin1Char(']')
            : m_settings.host;
    return host + QLatin1Char(':') + QString::number(m_settings.port);
}

} // namespace quorvel::transport
