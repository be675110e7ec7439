#include "SmtpTransport.h"

#include "CurlGlobal.h"
#include "MimeMessageBuilder.h"
#include "app/QuorvelError.h"

#include <QRegularExpression>
#include <QSysInfo>
#include <cstring>
#include <curl/curl.h>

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

// The libcurl handle that carries the connection from one message to the next, and the per-message
// state libcurl reads from while it works.
class SmtpTransport::Connection {
public:
    explicit Connection(const SmtpSettings& settings) : m_settings(settings), m_url(serverUrl(settings))
    {
        CurlGlobal::ensureInitialised();
        m_handle.reset(curl_easy_init());
        if (!m_handle)
            throw QuorvelError(QStringLiteral("The mail library could not create a connection handle"));
    }

    SendResult send(const MimeMessageBuilder::Result& mail)
    {
        m_upload = mail.content;
        m_uploaded = 0;
        m_replyBuffer.clear();
        m_lastRefusal.clear();
        m_errorText[0] = '\0';

        StringList recipients;
        for (const QString& address : mail.recipients) {
            curl_slist* appended =
                curl_slist_append(recipients.get(), QByteArray("<" + address.toLatin1() + ">").constData());
            if (!appended)
                return SendResult::failure(CURLE_OUT_OF_MEMORY,
                                           QString::fromUtf8(curl_easy_strerror(CURLE_OUT_OF_MEMORY)));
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
        // Whatever went wrong may have left the server mid-transaction: start over next time.
        m_freshConnection = rc != CURLE_OK;
        if (rc == CURLE_OK)
            return SendResult::success();
        return scrubbed(failure(rc));
    }

private:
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
        apply(set(CURLOPT_CONNECTTIMEOUT, m_settings.connectTimeoutSeconds));
        apply(set(CURLOPT_TIMEOUT, m_settings.transferTimeoutSeconds));
        apply(set(CURLOPT_LOW_SPEED_LIMIT, m_settings.lowSpeedBytesPerSecond));
        apply(set(CURLOPT_LOW_SPEED_TIME, m_settings.lowSpeedSeconds));
        if (m_freshConnection)
            apply(set(CURLOPT_FRESH_CONNECT, 1L));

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

        apply(set(CURLOPT_MAIL_FROM, sender.constData()));
        apply(set(CURLOPT_MAIL_RCPT, recipients));
        apply(set(CURLOPT_UPLOAD, 1L));
        apply(set(CURLOPT_READFUNCTION, &Connection::readUpload));
        apply(set(CURLOPT_READDATA, this));
        apply(set(CURLOPT_INFILESIZE_LARGE, curl_off_t(m_upload.size())));

        // The debug stream is the only place libcurl shows the server's replies; only incoming lines are
        // kept (outgoing ones include the login).
        apply(set(CURLOPT_DEBUGFUNCTION, &Connection::debugLine));
        apply(set(CURLOPT_DEBUGDATA, this));
        apply(set(CURLOPT_VERBOSE, 1L));
        return rc;
    }

    SendResult failure(CURLcode rc) const
    {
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
    QString replyText(long code) const
    {
        const QByteArray prefix = QByteArray::number(code);
        if (!m_lastRefusal.startsWith(prefix))
            return {};
        return QString::fromUtf8(m_lastRefusal.mid(prefix.size() + 1)).trimmed();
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
        const size_t room = size * count;
        const size_t left = size_t(self->m_upload.size() - self->m_uploaded);
        const size_t chunk = std::min(room, left);
        std::memcpy(buffer, self->m_upload.constData() + self->m_uploaded, chunk);
        self->m_uploaded += qsizetype(chunk);
        return chunk;
    }

    static int debugLine(CURL*, curl_infotype type, char* data, size_t size, void* userdata)
    {
        if (type != CURLINFO_HEADER_IN)
            return 0;
        auto* self = static_cast<Connection*>(userdata);
        self->m_replyBuffer.append(data, qsizetype(size));
        qsizetype end;
        while ((end = self->m_replyBuffer.indexOf('\n')) >= 0) {
            const QByteArray line = self->m_replyBuffer.left(end).trimmed();
            self->m_replyBuffer.remove(0, end + 1);
            // Kept only when it refuses something: after a refusal libcurl may still close the connection
            // politely, and the "221" to its QUIT must not hide the reason.
            if (line.size() >= 3 && (line.at(0) == '4' || line.at(0) == '5'))
                self->m_lastRefusal = line;
        }
        return 0;
    }

    const SmtpSettings& m_settings;
    const QByteArray m_url;
    EasyHandle m_handle;
    bool m_freshConnection = false;

    // Per message; libcurl keeps pointers to these until the next reset.
    QByteArray m_caFile;
    QByteArray m_username;
    QByteArray m_password;
    QByteArray m_upload;
    qsizetype m_uploaded = 0;
    QByteArray m_replyBuffer;
    QByteArray m_lastRefusal;
    char m_errorText[CURL_ERROR_SIZE] = {};
};

SmtpTransport::SmtpTransport(SmtpSettings settings)
    : m_settings(std::move(settings)), m_connection(std::make_unique<Connection>(m_settings))
{
}

SmtpTransport::~SmtpTransport() = default;

SendResult SmtpTransport::send(const MailMessage& message)
{
    MimeMessageBuilder::Result mail;
    try {
        mail = MimeMessageBuilder::build(message);
    } catch (const QuorvelError& error) {
        return SendResult::failure(0, error.text());
    }
    return m_connection->send(mail);
}

} // namespace quorvel::transport
