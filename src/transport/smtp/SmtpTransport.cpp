#include "transport/smtp/SmtpTransport.h"

#include "common/QuorvelError.h"
#include "transport/mime/MessageWriter.h"
#include "transport/smtp/CurlGlobal.h"
#include "transport/smtp/SmtpConversationWatch.h"
#include "transport/smtp/SmtpSessionChannel.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <curl/curl.h>
#include <optional>
#include <vector>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace quorvel::transport {

namespace {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct ListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

#ifdef Q_OS_WIN
constexpr int kShutdownBoth = SD_BOTH;
#else
constexpr int kShutdownBoth = SHUT_RDWR;
#endif
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

// The name we greet the server with (EHLO). Servers may check it, so it is the machine's name when that
// is a plain host name, else "localhost" as libcurl would use.
QByteArray greetingName()
{
    static const QRegularExpression hostName(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]*[A-Za-z0-9])?$"));
    const QString name = QSysInfo::machineHostName();
    return hostName.match(name).hasMatch() ? name.toLatin1() : QByteArrayLiteral("localhost");
}

QByteArray serverUrl(const SmtpSettings& settings)
{
    if (settings.host.isEmpty())
        throw QuorvelError(QStringLiteral("No SMTP server address is set"));
    const int port = settings.port;
    if (port < 1 || port > 65535)
        throw QuorvelError(
            QStringLiteral("'%1' is not a valid SMTP port number (1 to 65535 expected)").arg(port));

    // Built part by part, so that a server setting can only ever be a host name: libcurl checks it, and
    // text such as "host/path" cannot smuggle in a path or another scheme.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        throw QuorvelError(QStringLiteral("Out of memory while preparing the SMTP connection"));
    QByteArray host = settings.host.toUtf8();
    if (host.contains(':') && !host.startsWith('['))
        host = "[" + host + "]"; // an IPv6 address
    const bool implicitTls = settings.security == SmtpSecurity::ImplicitTls;
    if (curl_url_set(url.get(), CURLUPART_SCHEME, implicitTls ? "smtps" : "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, ("/" + greetingName()).constData(), 0) != CURLUE_OK)
        throw QuorvelError(QStringLiteral("'%1' is not a valid SMTP server address").arg(settings.host));
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        throw QuorvelError(QStringLiteral("'%1' is not a valid SMTP server address").arg(settings.host));
    const std::unique_ptr<char, CurlTextDeleter> owned(text);
    return QByteArray(text);
}

} // namespace

// What became of one attempt to hand over a message, and how far it got.
struct SmtpTransport::Attempt {
    SendResult result;
    SmtpConversationWatch::Stage stage = SmtpConversationWatch::Stage::SessionSetUp;
    bool messageRefused = false;
    // A byte of the content went out: from then on the server may hold the message.
    bool contentHandedOver = false;
    // All of the content went out and no answer to its end came: the server may have taken it.
    bool answerLost = false;
    // The server waits for the next command: the connection can carry the next message.
    bool connectionUsable = false;
};

// One connection to the server. libcurl sets up the session (connect, TLS, greeting, EHLO, STARTTLS,
// login) and hands it over (CONNECT_ONLY); each message then goes over it command by command
// (SmtpSessionChannel), so that a refusal of the envelope is followed by RSET and the session carries on.
// Destroying it ends the connection politely (libcurl's QUIT); after a failure that left the
// conversation out of step the transport abandons it instead.
class SmtpTransport::Connection {
public:
    Connection(const SmtpSettings& settings, const QByteArray& url)
        : m_settings(settings), m_url(url), m_handle(curl_easy_init())
    {
    }
    ~Connection() { m_handle.reset(); }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Attempt send(const WrittenMessage& mail)
    {
        beginAttempt();
        if (!m_handle)
            return {SendResult::failure(
                CURLE_FAILED_INIT, QStringLiteral("The mail library could not create a connection handle"))};
        if (!m_channel) {
            const CURLcode rc = openSession();
            if (rc != CURLE_OK)
                return outcome(scrubbed(failure(rc)));
        }
        return outcome(transaction(mail));
    }

    // Sets up a session as send() would, asks NOOP, and leaves it without a message.
    Attempt check()
    {
        beginAttempt();
        if (!m_handle)
            return {SendResult::failure(
                CURLE_FAILED_INIT, QStringLiteral("The mail library could not create a connection handle"))};
        const CURLcode rc = openSession();
        if (rc != CURLE_OK)
            return outcome(scrubbed(failure(rc)));
        QList<QByteArray> reply;
        if (const std::optional<SendResult> failed = step("NOOP", '2', reply))
            return outcome(*failed);
        m_usable = true;
        return outcome(SendResult::success());
    }

    // Messages the server answered at their end on this connection, accepted or refused.
    int messagesOnConnection() const { return m_messagesOnConnection; }

    // True when the server has said something unasked or hung up since the last message, as a relay
    // does at its idle time-out ("421 ... closing"): the session is over.
    bool serverLeft() const { return m_channel && m_channel->serverSpokeOrLeft(); }

    // Drops the connection without a word. After a failure the server may be stalled, or still busy with
    // a command whose late answer must never be read as the answer to the next message's; waiting for
    // its answer to QUIT could also hold the run for another reply time-out.
    void abandon()
    {
        if (!m_handle)
            return;
        curl_socket_t socket = CURL_SOCKET_BAD;
        if (curl_easy_getinfo(m_handle.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
            socket != CURL_SOCKET_BAD)
            ::shutdown(socket, kShutdownBoth);
        m_channel.reset();
        m_handle.reset();
    }

private:
    void beginAttempt()
    {
        m_lostBeforeContent = false;
        m_contentStarted = false;
        m_contentSent = false;
        m_usable = false;
        m_replyBuffer.clear();
        m_commandBuffer.clear();
        m_errorText[0] = '\0';
        m_attemptStart = std::chrono::steady_clock::now();
        m_watch.emplace(m_settings);
    }

    // libcurl's part: the session up to the login, then the connection is ours.
    CURLcode openSession()
    {
        CURL* curl = m_handle.get();
        curl_easy_reset(curl);
        CURLcode rc = applyOptions(curl);
        if (rc == CURLE_OK)
            rc = curl_easy_perform(curl);
        m_commandBuffer.clear(); // may hold a part of the login
        if (rc != CURLE_OK)
            return rc;
        curl_socket_t socket = CURL_SOCKET_BAD;
        rc = curl_easy_getinfo(curl, CURLINFO_ACTIVESOCKET, &socket);
        if (rc != CURLE_OK || socket == CURL_SOCKET_BAD)
            return rc != CURLE_OK ? rc : CURLE_COULDNT_CONNECT;
        m_channel.emplace(curl, socket, [this](qint64 contentSent) { return tick(contentSent); });
        return CURLE_OK;
    }

    SendResult transaction(const WrittenMessage& mail)
    {
        // The addresses were checked when the message was written; a line break here would let an
        // address add commands of its own.
        const auto onePath = [](const QString& address) {
            return !address.contains(QLatin1Char('\r')) && !address.contains(QLatin1Char('\n')) &&
                   !address.contains(QLatin1Char('<')) && !address.contains(QLatin1Char('>'));
        };
        if (!onePath(mail.sender) || !std::all_of(mail.recipients.cbegin(), mail.recipients.cend(), onePath))
            return SendResult::failure(0, QStringLiteral("An address of the message cannot be used in SMTP"));
        if (mail.recipients.isEmpty())
            return SendResult::failure(0, QStringLiteral("The message has no recipient"));

        QList<QByteArray> reply;
        if (const std::optional<SendResult> refused =
                envelopeStep("MAIL FROM:<" + mail.sender.toUtf8() + ">"))
            return *refused;
        for (const QString& recipient : mail.recipients)
            if (const std::optional<SendResult> refused =
                    envelopeStep("RCPT TO:<" + recipient.toUtf8() + ">"))
                return *refused;
        if (const std::optional<SendResult> refused = envelopeStep("DATA", '3'))
            return *refused;

        // The relay has taken the envelope and asks for the content: once a byte of it goes, it may deliver.
        // A relay waiting for the content says nothing. One that hung up after its 354 is noticed here,
        // before the first byte, when the message can still go again.
        if (m_channel->serverSpokeOrLeft()) {
            m_lostBeforeContent = true;
            return SendResult::failure(
                CURLE_RECV_ERROR,
                QStringLiteral(
                    "The SMTP server %1 ended the connection before the message's content was sent")
                    .arg(m_watch->server()));
        }
        m_contentStarted = true;
        const SmtpSessionChannel::Status sent = m_channel->sendContent(mail.content);
        m_contentSent = sent == SmtpSessionChannel::Status::Done;
        if (!m_contentSent)
            return ioFailure(sent, QStringLiteral("the message's content"));
        m_watch->contentFinished();
        if (const std::optional<SendResult> failed =
                awaitReply(reply, QStringLiteral("the end of the message")))
            return *failed;
        ++m_messagesOnConnection; // accepted or refused, the relay counts it against its limit
        const int code = replyCode(reply);
        if (code / 100 != 2) {
            // The transaction is over either way; the session goes on unless the server ends it.
            m_usable = code != 421;
            return refusal(reply);
        }
        m_usable = true;
        SendResult accepted = SendResult::success();
        accepted.reply = QString::fromUtf8(m_watch->endOfMessageReply());
        return accepted;
    }

    // A step of the envelope. A refusal (not a 421, which ends the session) is answered with RSET, which
    // clears the transaction and keeps the session for the next message.
    std::optional<SendResult> envelopeStep(const QByteArray& command, char expectedClass = '2')
    {
        QList<QByteArray> reply;
        std::optional<SendResult> failed = step(command, expectedClass, reply);
        if (!failed || reply.isEmpty() || replyCode(reply) < 400 || replyCode(reply) == 421)
            return failed;
        QList<QByteArray> reset;
        m_usable = !step("RSET", '2', reset).has_value();
        return failed;
    }

    // Sends a command and reads its reply; a reply of another class than expected comes back as the
    // message's refusal, a failed connection as its failure.
    std::optional<SendResult> step(const QByteArray& command, char expectedClass, QList<QByteArray>& reply)
    {
        m_watch->commandSent(command);
        const qsizetype blank =
            command.indexOf(command.startsWith("MAIL") || command.startsWith("RCPT") ? ':' : ' ');
        const QString name = QString::fromLatin1(blank < 0 ? command : command.left(blank));
        const SmtpSessionChannel::Status sent = m_channel->sendCommand(command);
        if (sent != SmtpSessionChannel::Status::Done)
            return ioFailure(sent, name);
        if (std::optional<SendResult> failed = awaitReply(reply, name))
            return failed;
        if (reply.last().startsWith(expectedClass))
            return std::nullopt;
        return refusal(reply);
    }

    std::optional<SendResult> awaitReply(QList<QByteArray>& reply, const QString& what)
    {
        const SmtpSessionChannel::Status read = m_channel->readReply(reply);
        for (const QByteArray& line : std::as_const(reply))
            m_watch->replyReceived(line);
        if (read != SmtpSessionChannel::Status::Done)
            return ioFailure(read, what);
        if (replyCode(reply) < 100) {
            return SendResult::failure(
                CURLE_WEIRD_SERVER_REPLY,
                QStringLiteral("The SMTP server %1 answered %2 with \"%3\"")
                    .arg(m_watch->server(), what, QString::fromUtf8(reply.last().left(80))));
        }
        return std::nullopt;
    }

    static int replyCode(const QList<QByteArray>& reply)
    {
        bool isNumber = false;
        const int code = reply.isEmpty() ? 0 : reply.last().left(3).toInt(&isNumber);
        return isNumber ? code : 0;
    }

    SendResult refusal(const QList<QByteArray>& reply) const
    {
        const QByteArray& line = reply.last();
        return scrubbed(SendResult::failure(replyCode(reply), QString::fromUtf8(line.mid(4)).trimmed()));
    }

    SendResult ioFailure(SmtpSessionChannel::Status status, const QString& what)
    {
        switch (status) {
        case SmtpSessionChannel::Status::Done:
            break;
        case SmtpSessionChannel::Status::Closed:
            return SendResult::failure(
                CURLE_RECV_ERROR,
                QStringLiteral("The SMTP server %1 closed the connection instead of answering %2")
                    .arg(m_watch->server(), what));
        case SmtpSessionChannel::Status::Aborted:
            if (!m_watch->timeoutText().isEmpty())
                return SendResult::failure(CURLE_OPERATION_TIMEDOUT, m_watch->timeoutText());
            return SendResult::failure(CURLE_OPERATION_TIMEDOUT,
                                       QStringLiteral("Sending the message to %1 took longer than %2 s")
                                           .arg(m_watch->server())
                                           .arg(m_settings.transferTimeoutSeconds));
        case SmtpSessionChannel::Status::Failed:
            break;
        }
        const CURLcode rc = m_channel->errorCode();
        return SendResult::failure(rc, QString::fromUtf8(curl_easy_strerror(rc)));
    }

    // Called about ten times a second while the channel waits: the time-outs end the wait.
    bool tick(qint64 contentSent)
    {
        if (!m_watch->withinTimeLimits(std::nullopt, std::nullopt, contentSent))
            return false;
        const long limit = m_settings.transferTimeoutSeconds;
        return limit <= 0 || std::chrono::steady_clock::now() - m_attemptStart < std::chrono::seconds(limit);
    }

    Attempt outcome(const SendResult& result) const
    {
        Attempt attempt;
        attempt.result = result;
        attempt.stage = m_watch->stage();
        attempt.messageRefused = m_watch->messageRefused();
        attempt.contentHandedOver = m_contentStarted && m_channel && m_channel->contentBytesSent() > 0;
        // A server takes a message only at its end; one that got only a part of the content has nothing.
        attempt.answerLost = !result.ok && m_contentSent && m_watch->endOfMessageReply().isEmpty();
        attempt.connectionUsable =
            m_channel && m_usable && !m_lostBeforeContent && m_watch->readyForNextCommand();
        return attempt;
    }

    CURLcode applyOptions(CURL* curl)
    {
        const auto set = [curl](CURLoption option, auto value) {
            return curl_easy_setopt(curl, option, value);
        };
        CURLcode rc = CURLE_OK;
        const auto apply = [&rc](CURLcode result) {
            if (rc == CURLE_OK)
                rc = result;
        };
        apply(set(CURLOPT_ERRORBUFFER, m_errorText));
        apply(set(CURLOPT_URL, m_url.constData()));
        apply(set(CURLOPT_PROTOCOLS_STR, "smtp,smtps"));
        apply(set(CURLOPT_NOSIGNAL, 1L));
        apply(set(CURLOPT_TCP_NODELAY, 1L));
        // libcurl sets up the session, up to and with the login; the messages go over the channel.
        apply(set(CURLOPT_CONNECT_ONLY, 1L));

        // The time-outs of the single steps are the watch's (see progressCheck). libcurl's own are only a
        // backstop: its connect time-out also covers the greeting, EHLO, STARTTLS and the login, so it
        // gets a budget for all of them; its reply time-out, when it fires, first waits for the answer
        // to a QUIT, so it is set beyond the watch's.
        apply(set(CURLOPT_CONNECTTIMEOUT,
                  2 * m_settings.connectTimeoutSeconds + kSetUpReplies * m_settings.replyTimeoutSeconds));
        apply(set(CURLOPT_SERVER_RESPONSE_TIMEOUT, m_settings.replyTimeoutSeconds + 2));
        apply(set(CURLOPT_TIMEOUT, m_settings.transferTimeoutSeconds));
        apply(set(CURLOPT_NOPROGRESS, 0L));
        apply(set(CURLOPT_XFERINFOFUNCTION, &Connection::progressCheck));
        apply(set(CURLOPT_XFERINFODATA, this));

        switch (m_settings.security) {
        case SmtpSecurity::Plain:
            apply(set(CURLOPT_USE_SSL, long(CURLUSESSL_NONE)));
            break;
        case SmtpSecurity::StartTls:
        case SmtpSecurity::ImplicitTls:
            // CURLUSESSL_ALL: a server that does not offer STARTTLS fails the message; no plain fallback.
            apply(set(CURLOPT_USE_SSL, long(CURLUSESSL_ALL)));
            break;
        }
        apply(set(CURLOPT_SSL_VERIFYPEER, 1L));
        apply(set(CURLOPT_SSL_VERIFYHOST, 2L));
        if (!m_settings.caFile.isEmpty()) {
            // Replaces libcurl's default bundle file; its default certificate folder (the system store
            // on Debian, /etc/ssl/certs) stays in use, so public certificates are still trusted.
            m_caFile = m_settings.caFile.toLocal8Bit();
            apply(set(CURLOPT_CAINFO, m_caFile.constData()));
        }

        if (m_settings.login) {
            m_username = m_settings.user.toUtf8();
            m_password = m_settings.password.toUtf8();
            apply(set(CURLOPT_USERNAME, m_username.constData()));
            apply(set(CURLOPT_PASSWORD, m_password.constData()));
            apply(set(CURLOPT_SASL_IR, 1L));
        }

        // The debug stream is the only place libcurl shows the set-up; the watch follows it. Of the
        // outgoing lines (which include the login) only the command names are kept.
        apply(set(CURLOPT_DEBUGFUNCTION, &Connection::debugLine));
        apply(set(CURLOPT_DEBUGDATA, this));
        apply(set(CURLOPT_VERBOSE, 1L));
        return rc;
    }

    SendResult failure(CURLcode rc) const
    {
        if (!m_watch->timeoutText().isEmpty())
            return SendResult::failure(CURLE_OPERATION_TIMEDOUT, m_watch->timeoutText());
        long reply = 0;
        curl_easy_getinfo(m_handle.get(), CURLINFO_RESPONSE_CODE, &reply);
        // Only a refusal by the server is reported with its own code; a failure after a positive reply
        // (TLS, time-out, connection lost) is curl's.
        if (reply >= 400) {
            const QString text = replyText(reply);
            if (!text.isEmpty())
                return SendResult::failure(reply, text);
        }
        const QString text = m_errorText[0] != '\0' ? QString::fromUtf8(m_errorText).trimmed()
                                                    : QString::fromUtf8(curl_easy_strerror(rc));
        return SendResult::failure(rc, text);
    }

    // The text of the last refusing reply line when it carries this code, e.g. "5.7.8 Authentication
    // credentials invalid". Only refusals are kept: after one libcurl may still close the connection
    // politely, and the "221" to its QUIT must not hide the reason.
    QString replyText(long code) const
    {
        const QByteArray& refusal = m_watch->lastRefusal();
        const QByteArray prefix = QByteArray::number(code);
        if (!refusal.startsWith(prefix))
            return {};
        return QString::fromUtf8(refusal.mid(prefix.size() + 1)).trimmed();
    }

    SendResult scrubbed(SendResult result) const
    {
        // libcurl never puts the password into its texts, but a server reply is outside data; a password
        // long enough to be recognised is masked wherever it turns up.
        if (m_settings.password.size() >= 4)
            result.description.replace(m_settings.password, QStringLiteral("********"));
        return result;
    }

    // libcurl calls this about once a second while it sets up the session, also while it waits; a
    // non-zero answer aborts the set-up and closes the connection at once.
    static int progressCheck(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
    {
        auto* self = static_cast<Connection*>(userdata);
        const auto timing = [self](CURLINFO info) -> std::optional<std::chrono::microseconds> {
            curl_off_t value = 0;
            if (curl_easy_getinfo(self->m_handle.get(), info, &value) != CURLE_OK || value <= 0)
                return std::nullopt;
            return std::chrono::microseconds(value);
        };
        const bool inTime = self->m_watch->withinTimeLimits(timing(CURLINFO_CONNECT_TIME_T),
                                                            timing(CURLINFO_APPCONNECT_TIME_T), 0);
        return inTime ? 0 : 1;
    }

    static int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (!self->m_watch)
            return 0;
        if (type == CURLINFO_SSL_DATA_OUT)
            self->m_watch->tlsRecordSent();
        if (type == CURLINFO_TEXT && QByteArrayView(data, qsizetype(size)).startsWith("Connected to "))
            self->m_watch->tcpConnected();
        if (type != CURLINFO_HEADER_IN && type != CURLINFO_HEADER_OUT)
            return 0;
        QByteArray& buffer = type == CURLINFO_HEADER_IN ? self->m_replyBuffer : self->m_commandBuffer;
        buffer.append(data, qsizetype(size));
        qsizetype end;
        while ((end = buffer.indexOf('\n')) >= 0) {
            const QByteArray line = buffer.left(end).trimmed();
            buffer.remove(0, end + 1);
            if (type == CURLINFO_HEADER_IN)
                self->m_watch->replyReceived(line);
            else
                self->m_watch->commandSent(line);
        }
        return 0;
    }

    // The replies of a session set-up: greeting, EHLO, STARTTLS, EHLO again and up to three for a login.
    static constexpr long kSetUpReplies = 7;

    const SmtpSettings& m_settings;
    const QByteArray m_url;
    EasyHandle m_handle;
    std::optional<SmtpSessionChannel> m_channel; // once libcurl has set up the session
    int m_messagesOnConnection = 0;
    // libcurl keeps pointers to these while the handle lives.
    QByteArray m_caFile;
    QByteArray m_username;
    QByteArray m_password;
    char m_errorText[CURL_ERROR_SIZE] = {};

    // Per attempt.
    bool m_lostBeforeContent = false;
    bool m_contentStarted = false;
    bool m_contentSent = false; // all of the content, with its end, went out
    bool m_usable = false;      // the server waits for the next command
    std::chrono::steady_clock::time_point m_attemptStart;
    QByteArray m_replyBuffer;
    QByteArray m_commandBuffer;
    std::optional<SmtpConversationWatch> m_watch;
};

SmtpTransport::SmtpTransport(SmtpSettings settings) : m_settings(std::move(settings))
{
    CurlGlobal::ensureInitialised();
    m_url = serverUrl(m_settings);
}

SmtpTransport::~SmtpTransport() = default;

SendResult SmtpTransport::send(const MailMessage& message)
{
    if (message.written)
        return sendPrepared(*message.written);
    WrittenMessage mail;
    try {
        mail = MessageWriter::write(message);
    } catch (const QuorvelError& error) {
        return SendResult::failure(0, error.text());
    }
    return sendPrepared(mail);
}

SendResult SmtpTransport::sendPrepared(const WrittenMessage& mail)
{
    // Leave before the relay's own limit makes it refuse the next message.
    const int limit = m_settings.maxMessagesPerConnection;
    if (m_connection && limit > 0 && m_connection->messagesOnConnection() >= limit)
        m_connection.reset();

    Attempt attempt = attemptOnce(mail);
    if (!attempt.result.ok && worthAnotherAttempt(attempt))
        attempt = attemptOnce(mail);
    attempt.result.messageId = mail.messageId;
    attempt.result.answerLost = attempt.answerLost;
    // The second attempt failed before the server even let us begin a message: the relay is down,
    // refuses connections or our login; every further message would fail the same way.
    if (!attempt.result.ok && attempt.stage == SmtpConversationWatch::Stage::SessionSetUp)
        attempt.result.relayFailure = true;
    return attempt.result;
}

SendResult SmtpTransport::checkRelay()
{
    // A connection of its own, dropped (with QUIT) at once: the check leaves no session behind that a
    // run could find stale.
    const auto checkOnce = [this] {
        Connection connection(m_settings, m_url);
        Attempt attempt = connection.check();
        // As after a failed message: a stalled server is not waited for once more for its QUIT.
        if (!attempt.result.ok)
            connection.abandon();
        return attempt;
    };
    Attempt attempt = checkOnce();
    if (!attempt.result.ok && worthAnotherAttempt(attempt))
        attempt = checkOnce();
    if (!attempt.result.ok)
        attempt.result.relayFailure = true;
    return attempt.result;
}

SmtpTransport::Attempt SmtpTransport::attemptOnce(const WrittenMessage& mail)
{
    // A relay that ended an idle session (a 421 at its time-out, or a hang-up) is left before the message,
    // which does not count as an attempt.
    if (m_connection && m_connection->serverLeft()) {
        m_connection->abandon();
        m_connection.reset();
    }
    if (!m_connection)
        m_connection = std::make_unique<Connection>(m_settings, m_url);
    Attempt attempt = m_connection->send(mail);
    // A refusal at the end of the message leaves the session in step: the transaction is over, the server
    // waits for the next MAIL FROM. Any other failure (a lost or silent connection, a session libcurl
    // ended) drops the connection, so that no late answer is read as the next message's.
    if (!attempt.connectionUsable) {
        m_connection->abandon();
        m_connection.reset();
    }
    return attempt;
}

bool SmtpTransport::worthAnotherAttempt(const Attempt& attempt)
{
    using Stage = SmtpConversationWatch::Stage;
    switch (attempt.stage) {
    case Stage::SessionSetUp:
        // Connect, TLS, greeting or login: a relay may be restarting or busy for a moment.
        return true;
    case Stage::Envelope:
        // The connection closed (421, idle time-out, EOF) or went silent before the server took the
        // content: nothing of the message was delivered. A refusal of the message itself stays one.
        return !attempt.messageRefused;
    case Stage::Content:
        // Until the first byte of the content went to libcurl the server cannot have the message (a relay
        // that hung up right after its 354). After it the server may have it already; whatever became of
        // its answer, a second attempt could deliver it twice.
        return !attempt.contentHandedOver && !attempt.messageRefused;
    }
    return false;
}

} // namespace quorvel::transport
