#include "SmtpTransport.h"

#include "ContentGate.h"
#include "CurlGlobal.h"
#include "MimeMessageBuilder.h"
#include "SmtpConversationWatch.h"
#include "common/QuorvelError.h"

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
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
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

int closeSocket(curl_socket_t socket)
{
#ifdef Q_OS_WIN
    return ::closesocket(socket);
#else
    return ::close(socket);
#endif
}

// True when the peer has sent something or hung up (or the socket failed): there is something to read,
// if only the end of the stream. Does not wait and reads nothing.
bool peerSpokeOrLeft(curl_socket_t socket)
{
#ifdef Q_OS_WIN
    WSAPOLLFD watched{socket, POLLRDNORM, 0};
    return ::WSAPoll(&watched, 1, 0) > 0 && (watched.revents & (POLLRDNORM | POLLHUP | POLLERR)) != 0;
#else
    pollfd watched{socket, POLLIN, 0};
    return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
#endif
}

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
    if (settings.smtpip.isEmpty())
        throw QuorvelError(QStringLiteral("No SMTP server address is set"));
    const int port = settings.port();

    // Built part by part, so that a server setting can only ever be a host name: libcurl checks it, and
    // text such as "host/path" cannot smuggle in a path or another scheme.
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url)
        throw QuorvelError(QStringLiteral("Out of memory while preparing the SMTP connection"));
    QByteArray host = settings.smtpip.toUtf8();
    if (host.contains(':') && !host.startsWith('['))
        host = "[" + host + "]"; // an IPv6 address
    const bool implicitTls = settings.security() == SmtpSecurity::ImplicitTls;
    if (curl_url_set(url.get(), CURLUPART_SCHEME, implicitTls ? "smtps" : "smtp", 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_HOST, host.constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PORT, QByteArray::number(port).constData(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_PATH, ("/" + greetingName()).constData(), 0) != CURLUE_OK)
        throw QuorvelError(QStringLiteral("'%1' is not a valid SMTP server address").arg(settings.smtpip));
    char* text = nullptr;
    if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK)
        throw QuorvelError(QStringLiteral("'%1' is not a valid SMTP server address").arg(settings.smtpip));
    const std::unique_ptr<char, CurlTextDeleter> owned(text);
    return QByteArray(text);
}

} // namespace

// What became of one attempt to hand over a message, and how far it got.
struct SmtpTransport::Attempt {
    SendResult result;
    SmtpConversationWatch::Stage stage = SmtpConversationWatch::Stage::SessionSetUp;
    bool messageRefused = false;
    // A byte of the content went to libcurl: from then on the server may hold the message.
    bool contentHandedOver = false;
    // libcurl still holds the connection and the server waits for the next command: the connection can
    // carry the next message.
    bool connectionUsable = false;
};

// One connection to the server: a libcurl handle, which keeps its connection open from one message to the
// next, and the per-message state libcurl reads from while it works. Destroying it ends the connection
// politely (QUIT); after a failure that left the conversation out of step the transport abandons it
// instead.
class SmtpTransport::Connection {
public:
    Connection(const SmtpSettings& settings, const QByteArray& url)
        : m_settings(settings), m_url(url), m_handle(curl_easy_init())
    {
    }
    // The handle goes first: closing its connection calls back into this object (socketClosing).
    ~Connection() { m_handle.reset(); }

    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Attempt send(const WrittenMessage& mail, ContentGate* gate)
    {
        if (!m_handle)
            return {SendResult::failure(
                CURLE_FAILED_INIT, QStringLiteral("The mail library could not create a connection handle"))};
        m_upload = mail.content;
        m_uploaded = 0;
        m_gate = gate;
        m_withdrawn = false;
        m_lostBeforeContent = false;
        m_replyBuffer.clear();
        m_commandBuffer.clear();
        m_errorText[0] = '\0';
        m_watch.emplace(m_settings);

        StringList recipients;
        for (const QString& address : mail.recipients) {
            curl_slist* appended =
                curl_slist_append(recipients.get(), QByteArray("<" + address.toLatin1() + ">").constData());
            if (!appended)
                return {SendResult::failure(CURLE_OUT_OF_MEMORY,
                                            QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY)))};
            recipients.release();
            recipients.reset(appended);
        }
        const QByteArray sender = "<" + mail.sender.toLatin1() + ">";

        // A reset keeps the open connection but drops every option, so each message starts from the
        // settings alone and nothing of the previous one (recipients, upload) can leak into it.
        CURL* curl = m_handle.get();
        curl_easy_reset(curl);
        CURLcode rc = applyOptions(curl, sender, recipients.get());
        if (rc == CURLE_OK)
            rc = curl_easy_perform(curl);
        m_commandBuffer.clear(); // may hold a part of the login
        m_gate = nullptr;
        if (m_withdrawn)
            return outcome(SendResult::withdrawnResult());
        if (m_lostBeforeContent)
            return outcome(SendResult::failure(
                CURLE_RECV_ERROR,
                QStringLiteral(
                    "The SMTP server %1 ended the connection before the message's content was sent")
                    .arg(m_watch->server())));
        if (rc == CURLE_OK || !m_watch->endOfMessageReply().isEmpty())
            ++m_messagesOnConnection; // accepted or refused, the relay counts it against its limit
        if (rc == CURLE_OK) {
            SendResult accepted = SendResult::success();
            accepted.reply = QString::fromUtf8(m_watch->endOfMessageReply());
            return outcome(accepted);
        }
        return outcome(scrubbed(failure(rc)));
    }

    // Sets up a session as send() would and leaves it without a message.
    Attempt check()
    {
        if (!m_handle)
            return {SendResult::failure(
                CURLE_FAILED_INIT, QStringLiteral("The mail library could not create a connection handle"))};
        m_upload.clear();
        m_uploaded = 0;
        m_gate = nullptr;
        m_withdrawn = false;
        m_lostBeforeContent = false;
        m_replyBuffer.clear();
        m_commandBuffer.clear();
        m_errorText[0] = '\0';
        m_watch.emplace(m_settings);
        CURL* curl = m_handle.get();
        curl_easy_reset(curl);
        CURLcode rc = applyOptions(curl, {}, nullptr);
        if (rc == CURLE_OK)
            rc = curl_easy_perform(curl);
        m_commandBuffer.clear();
        return outcome(rc == CURLE_OK ? SendResult::success() : scrubbed(failure(rc)));
    }

    // Messages the server answered at their end on this connection, accepted or refused.
    int messagesOnConnection() const { return m_messagesOnConnection; }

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
        m_handle.reset();
    }

private:
    Attempt outcome(const SendResult& result) const
    {
        Attempt attempt;
        attempt.result = result;
        attempt.stage = m_watch->stage();
        attempt.messageRefused = !result.withdrawn && m_watch->messageRefused();
        attempt.contentHandedOver = m_uploaded > 0;
        attempt.connectionUsable = result.ok || (!result.withdrawn && !m_lostBeforeContent &&
                                                 m_watch->readyForNextCommand() && libcurlKeptConnection());
        return attempt;
    }

    // After a refusal of the envelope (MAIL FROM, RCPT TO, DATA) libcurl ends the session itself (QUIT);
    // after a refusal at the end of the message it keeps the connection for the next one.
    bool libcurlKeptConnection() const
    {
        curl_socket_t socket = CURL_SOCKET_BAD;
        return curl_easy_getinfo(m_handle.get(), CURLINFO_ACTIVESOCKET, &socket) == CURLE_OK &&
               socket != CURL_SOCKET_BAD;
    }

    CURLcode applyOptions(CURL* curl, const QByteArray& sender, curl_slist* recipients)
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

        // The time-outs of the single steps are the watch's (see progressCheck). libcurl's own are only a
        // backstop: its connect time-out also covers the greeting, EHLO, STARTTLS and the login, so it
        // gets a budget for all of them; its reply time-out, when it fires, first waits for the answer
        // to a QUIT, so it is set beyond the watch's; and its low-speed limit, which would also run while
        // the server considers the end of the message, is left off.
        apply(set(CURLOPT_CONNECTTIMEOUT,
                  2 * m_settings.connectTimeoutSeconds + kSetUpReplies * m_settings.replyTimeoutSeconds));
        apply(set(CURLOPT_SERVER_RESPONSE_TIMEOUT, m_settings.replyTimeoutSeconds + 2));
        apply(set(CURLOPT_TIMEOUT, m_settings.transferTimeoutSeconds));
        apply(set(CURLOPT_NOPROGRESS, 0L));
        apply(set(CURLOPT_XFERINFOFUNCTION, &Connection::progressCheck));
        apply(set(CURLOPT_XFERINFODATA, this));
        // libcurl tells its socket only after a transfer; the read callback needs it during one.
        apply(set(CURLOPT_SOCKOPTFUNCTION, &Connection::socketOpened));
        apply(set(CURLOPT_SOCKOPTDATA, this));
        apply(set(CURLOPT_CLOSESOCKETFUNCTION, &Connection::socketClosing));
        apply(set(CURLOPT_CLOSESOCKETDATA, this));

        switch (m_settings.security()) {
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

        if (m_settings.loginEnabled()) {
            m_username = m_settings.username.toUtf8();
            m_password = m_settings.UserPass.toUtf8();
            apply(set(CURLOPT_USERNAME, m_username.constData()));
            apply(set(CURLOPT_PASSWORD, m_password.constData()));
            apply(set(CURLOPT_SASL_IR, 1L));
        }

        if (recipients) {
            apply(set(CURLOPT_MAIL_FROM, sender.constData()));
            apply(set(CURLOPT_MAIL_RCPT, recipients));
            apply(set(CURLOPT_UPLOAD, 1L));
            apply(set(CURLOPT_READFUNCTION, &Connection::readUpload));
            apply(set(CURLOPT_READDATA, this));
            apply(set(CURLOPT_INFILESIZE_LARGE, curl_off_t(m_upload.size())));
        } else {
            // A check of the relay: the session is set up as for a message (greeting, EHLO, STARTTLS,
            // login), then one NOOP instead of a message; the QUIT follows when the handle goes.
            apply(set(CURLOPT_CUSTOMREQUEST, "NOOP"));
            apply(set(CURLOPT_NOBODY, 1L));
        }

        // The debug stream is the only place libcurl shows the conversation; the watch follows it. Of the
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

    // The text of the last refusing reply line when it carries this code, e.g. "5.1.1 Mailbox unavailable".
    // Only refusals are kept: after one libcurl may still close the connection politely, and the "221" to
    // its QUIT must not hide the reason.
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
        if (m_settings.UserPass.size() >= 4)
            result.description.replace(m_settings.UserPass, QStringLiteral("********"));
        return result;
    }

    static size_t readUpload(char* buffer, size_t size, size_t count, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
        // The relay has taken the envelope and asks for the content: once a byte of it goes, it may deliver.
        if (self->m_uploaded == 0) {
            if (self->m_gate && !self->m_gate->waitUntilDecided()) {
                self->m_withdrawn = true;
                return CURL_READFUNC_ABORT;
            }
            // A relay waiting for the content says nothing. One that hung up after its 354 (at once, or
            // while the gate held the content) would be noticed by libcurl only after it took the content,
            // when the message can no longer go again; ending here, before the first byte, it can.
            if (self->relayStoppedWaiting()) {
                self->m_lostBeforeContent = true;
                return CURL_READFUNC_ABORT;
            }
        }
        const size_t room = size * count;
        const size_t left = size_t(self->m_upload.size() - self->m_uploaded);
        const size_t chunk = std::min(room, left);
        std::memcpy(buffer, self->m_upload.constData() + self->m_uploaded, chunk);
        self->m_uploaded += qsizetype(chunk);
        // libcurl stops asking once it has the size given; from here on the server's answer is awaited.
        if (self->m_uploaded == self->m_upload.size())
            self->m_watch->contentFinished();
        return chunk;
    }

    // Only the socket of the connection in use is open (libcurl closes a dead connection before it opens
    // the next, and the losers of a connect race once one won); with any other count the check is skipped.
    bool relayStoppedWaiting() const { return m_sockets.size() == 1 && peerSpokeOrLeft(m_sockets.front()); }

    // A new connection (libcurl may replace one it found closed when a message begins).
    static int socketOpened(void* userdata, curl_socket_t socket, curlsocktype purpose)
    {
        auto* self = static_cast<Connection*>(userdata);
        if (purpose == CURLSOCKTYPE_IPCXN) {
            self->m_sockets.push_back(socket);
            self->m_messagesOnConnection = 0;
        }
        return CURL_SOCKOPT_OK;
    }

    // libcurl keeps this callback with each connection and calls it also when the handle goes.
    static int socketClosing(void* userdata, curl_socket_t socket)
    {
        auto& sockets = static_cast<Connection*>(userdata)->m_sockets;
        sockets.erase(std::remove(sockets.begin(), sockets.end(), socket), sockets.end());
        return closeSocket(socket);
    }

    // libcurl calls this about once a second while it works, also while it waits; a non-zero answer
    // aborts the transfer and closes the connection at once.
    static int progressCheck(void* userdata, curl_off_t, curl_off_t, curl_off_t, curl_off_t uploaded)
    {
        auto* self = static_cast<Connection*>(userdata);
        // A message withdrawn while its envelope is still on the way ends there.
        if (self->m_gate && self->m_gate->isWithdrawn()) {
            self->m_withdrawn = true;
            return 1;
        }
        const auto timing = [self](CURLINFO info) -> std::optional<std::chrono::microseconds> {
            curl_off_t value = 0;
            if (curl_easy_getinfo(self->m_handle.get(), info, &value) != CURLE_OK || value <= 0)
                return std::nullopt;
            return std::chrono::microseconds(value);
        };
        const bool inTime = self->m_watch->withinTimeLimits(timing(CURLINFO_CONNECT_TIME_T),
                                                            timing(CURLINFO_APPCONNECT_TIME_T), uploaded);
        return inTime ? 0 : 1;
    }

    static int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
    {
        auto* self = static_cast<Connection*>(userdata);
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
    std::vector<curl_socket_t> m_sockets; // those libcurl opened and has not closed
    int m_messagesOnConnection = 0;

    // Per message; libcurl keeps pointers to these until the next reset.
    QByteArray m_caFile;
    QByteArray m_username;
    QByteArray m_password;
    QByteArray m_upload;
    qsizetype m_uploaded = 0;
    ContentGate* m_gate = nullptr;
    bool m_withdrawn = false;
    bool m_lostBeforeContent = false;
    QByteArray m_replyBuffer;
    QByteArray m_commandBuffer;
    std::optional<SmtpConversationWatch> m_watch;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

SmtpTransport::SmtpTransport(SmtpSettings settings) : m_settings(std::move(settings))
{
    CurlGlobal::ensureInitialised();
    m_url = serverUrl(m_settings);
}

SmtpTransport::~SmtpTransport() = default;

SendResult SmtpTransport::send(const MailMessage& message, ContentGate* gate)
{
    if (message.written)
        return sendPrepared(*message.written, gate);
    MimeMessageBuilder::Result mail;
    try {
        mail = MimeMessageBuilder::build(message);
    } catch (const QuorvelError& error) {
        return SendResult::failure(0, error.text());
    }
    return sendPrepared(mail, gate);
}

SendResult SmtpTransport::sendPrepared(const WrittenMessage& mail, ContentGate* gate)
{
    // Leave before the relay's own limit makes it refuse the next message.
    const int limit = m_settings.maxMessagesPerConnection;
    if (m_connection && limit > 0 && m_connection->messagesOnConnection() >= limit)
        m_connection.reset();

    Attempt attempt = attemptOnce(mail, gate);
    if (!attempt.result.ok && worthAnotherAttempt(attempt))
        attempt = attemptOnce(mail, gate);
    if (attempt.result.withdrawn)
        return attempt.result;
    attempt.result.messageId = mail.messageId;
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

SmtpTransport::Attempt SmtpTransport::attemptOnce(const WrittenMessage& mail, ContentGate* gate)
{
    if (!m_connection)
        m_connection = std::make_unique<Connection>(m_settings, m_url);
    Attempt attempt = m_connection->send(mail, gate);
    // A refusal at the end of the message leaves the session in step: the transaction is over, the server
    // waits for the next MAIL FROM. Any other failure (a lost or silent connection, a withdrawn message,
    // a session libcurl ended) drops the connection, so that no late answer is read as the next message's.
    if (!attempt.connectionUsable) {
        m_connection->abandon();
        m_connection.reset();
    }
    return attempt;
}

bool SmtpTransport::worthAnotherAttempt(const Attempt& attempt)
{
    if (attempt.result.withdrawn)
        return false;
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
