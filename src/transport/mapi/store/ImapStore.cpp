/*
 * Gives the mail store an IMAP back end built on libetpan, with each public ImapStore method
 * forwarding to one Session under a SigpipeGuard. Session owns the libetpan handle and runs every
 * command in turn on one connection. connect opens the TCP socket within a deadline, gets TLS
 * either at once (imaps) or by STARTTLS, checks the certificate chain with GnuTLS and only then
 * logs in, reads capabilities and learns the hierarchy delimiter. Folder paths are turned into
 * server mailbox names with that delimiter and modified UTF-7, and messages are named by
 * "UIDVALIDITY:UID" keys. Message calls select their folder first, so the selected folder is state
 * that later commands rely on, and every failure throws through store::fail with an HResult code.
 */
#include "transport/mapi/store/ImapStore.h"

#include "transport/mapi/store/ModifiedUtf7.h"
#include "transport/mapi/store/StoreErrors.h"

#include <QDateTime>
#include <QFile>
#include <QTimeZone>
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

extern "C" {
#include <libetpan/libetpan.h>
}
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>

namespace quorvel::transport::mapi {

namespace {

// Seconds. The connect value bounds the TCP connect, the TLS handshake and the greeting. The read
// value bounds each command after the handshake. The logout value bounds the LOGOUT sent by the
// destructor.
constexpr int kConnectSeconds = 15;
constexpr int kReadSeconds = 60;
constexpr int kLogoutSeconds = 5;

// A libetpan object freed with its own function when the scope ends.
template <typename T, void (*Free)(T*)> class Owned {
public:
    // Takes ownership of value. The null default lets an empty holder be passed to libetpan
    // through out() and be filled there.
    explicit Owned(T* value = nullptr) : m_value(value) {}
    ~Owned()
    {
        // An out-parameter that libetpan left unset, for example after a failed command, stays
        // null and is not freed.
        if (m_value != nullptr)
            Free(m_value);
    }
    // Copying is forbidden so each pointer is freed exactly once.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T* get() const { return m_value; }
    // Gives the address of the held pointer for libetpan result parameters. Writing nullptr
    // through it gives up ownership without freeing, which searchUids and storeFlag do once
    // another libetpan object has taken the pointer.
    T** out() { return &m_value; }

private:
    T* m_value;
};

using ListResult = Owned<clist, mailimap_list_result_free>;
using FetchResult = Owned<clist, mailimap_fetch_list_free>;
using SearchResult = Owned<clist, mailimap_search_result_free>;
using Set = Owned<mailimap_set, mailimap_set_free>;
using FetchType = Owned<mailimap_fetch_type, mailimap_fetch_type_free>;
using FlagList = Owned<mailimap_flag_list, mailimap_flag_list_free>;
using StoreFlags = Owned<mailimap_store_att_flags, mailimap_store_att_flags_free>;
using SearchKey = Owned<mailimap_search_key, mailimap_search_key_free>;
using Capabilities = Owned<mailimap_capability_data, mailimap_capability_data_free>;
using StatusAtts = Owned<mailimap_status_att_list, mailimap_status_att_list_free>;
using Status = Owned<mailimap_mailbox_data_status, mailimap_mailbox_data_status_free>;

// Copies the element pointers of a libetpan clist into a QList, and a null list gives an empty
// one. The list still owns the elements, so the pointers stay valid only while the Owned holder of
// the list lives.
template <typename T> QList<T*> items(clist* list)
{
    QList<T*> result;
    for (clistiter* it = list != nullptr ? clist_begin(list) : nullptr; it != nullptr; it = clist_next(it))
        result << static_cast<T*>(clist_content(it));
    return result;
}

// A peer that closed the connection must not end the program with SIGPIPE: while a call of this file
// writes, the signal stays blocked for the calling thread, and one that came in is taken away.
class SigpipeGuard {
public:
    // Blocks SIGPIPE for this thread only and saves the previous mask in m_old so the destructor
    // can restore it.
    SigpipeGuard()
    {
        sigemptyset(&m_set);
        sigaddset(&m_set, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &m_set, &m_old);
    }
    ~SigpipeGuard()
    {
        // A pending SIGPIPE is removed only when the caller had not blocked the signal already. If
        // it was blocked before the guard, a pending one belongs to the caller and is left alone.
        if (!sigismember(&m_old, SIGPIPE)) {
            sigset_t pending;
            sigpending(&pending);
            if (sigismember(&pending, SIGPIPE)) {
                // A zero time-out makes sigtimedwait take the pending signal without waiting. This
                // has to happen before the mask is restored below, or the signal would be
                // delivered on unblocking.
                const timespec zero{};
                sigtimedwait(&m_set, nullptr, &zero);
            }
        }
        pthread_sigmask(SIG_SETMASK, &m_old, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    // m_set holds only SIGPIPE. m_old is the thread's mask as it was before the guard.
    sigset_t m_set;
    sigset_t m_old;
};

// The raw address when host is an IP address (4 or 16 bytes), else empty.
QByteArray ipAddress(const QString& host)
{
    // A host that is not Latin-1 cannot be an address literal, so its lossy conversion does no
    // harm. A dotted IPv4 literal gives 4 bytes, an IPv6 literal gives 16 and a host name gives
    // none.
    const QByteArray text = host.toLatin1();
    in6_addr v6{};
    in_addr v4{};
    if (inet_pton(AF_INET, text.constData(), &v4) == 1)
        return QByteArray(reinterpret_cast<const char*>(&v4), sizeof v4);
    if (inet_pton(AF_INET6, text.constData(), &v6) == 1)
        return QByteArray(reinterpret_cast<const char*>(&v6), sizeof v6);
    return {};
}

// A TCP connection made within the time-out, in blocking mode as libetpan wants it; -1 and the cause
// otherwise.
int connectSocket(const QString& host, quint16 port, QString* cause)
{
    // AF_UNSPEC lets the resolver return both IPv4 and IPv6 addresses, which are tried in the
    // order it gives.
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int resolved =
        getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    // EAI_SYSTEM means the resolver's cause is in errno rather than in its own code.
    if (resolved != 0) {
        *cause = resolved == EAI_SYSTEM ? store::systemText(errno)
                                        : QString::fromLocal8Bit(gai_strerror(resolved));
        return -1;
    }
    // One deadline covers all addresses. A slow first address leaves less time for the rest, and
    // once the deadline has passed poll gets 0 and reports a time-out at once.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(kConnectSeconds);
    int result = -1;
    // The loop stops at the first address that connects, because result becomes the descriptor,
    // which is 0 or more.
    for (const addrinfo* address = found; address != nullptr && result < 0; address = address->ai_next) {
        // A non-blocking socket lets connect return EINPROGRESS, so that the wait can be bounded
        // with poll instead of the kernel's own connect time-out.
        const int fd = ::socket(address->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *cause = store::systemText(errno);
            continue;
        }
        int error = 0;
        if (::connect(fd, address->ai_addr, address->ai_addrlen) != 0) {
            error = errno;
            if (error == EINPROGRESS) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                pollfd poller{fd, POLLOUT, 0};
                // The remaining time is clamped to 0 so that an expired deadline polls once
                // without waiting rather than passing a negative value, which would mean waiting
                // forever.
                const int ready = ::poll(&poller, 1, static_cast<int>(std::max<qint64>(left.count(), 0)));
                if (ready == 0) {
                    error = ETIMEDOUT;
                    *cause = QStringLiteral("no answer within %1 seconds").arg(kConnectSeconds);
                } else if (ready < 0) {
                    error = errno;
                } else {
                    // Once poll reports the socket writable, SO_ERROR holds the outcome of the
                    // connect, and 0 means connected.
                    socklen_t length = sizeof error;
                    error = 0;
                    getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length);
                }
            }
            // For a time-out, cause keeps the text about the seconds set above. Every other error
            // replaces cause with the system's text.
            if (error != 0 && error != ETIMEDOUT)
                *cause = store::systemText(error);
        }
        // A failed address is closed and the next is tried. When all fail, cause holds the reason
        // of the last one and the function returns -1.
        if (error != 0) {
            ::close(fd);
            continue;
        }
        // Set back to blocking, since libetpan's stream reads and writes expect a blocking
        // descriptor and apply their own time-outs.
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        result = fd;
    }
    freeaddrinfo(found);
    return result;
}

// libetpan calls this with the TLS context before the handshake, and data is connect's serverName.
// An empty name, which is what an address host gives, sends no SNI.
void setServerName(mailstream_ssl_context* context, void* data)
{
    auto* name = static_cast<QByteArray*>(data);
    if (!name->isEmpty())
        mailstream_ssl_set_server_name(context, name->data());
}

// Checks the certificate chain the server sent on the TLS stream: trusted by the system or the CA file
// and valid for host. Returns why not, or an empty text.
QString verifyServer(mailstream* stream, const QString& host, const QString& caFile)
{
    // The leaf is fetched only to learn whether the server sent a certificate at all, and it is
    // freed at once.
    unsigned char* leaf = nullptr;
    if (mailstream_ssl_get_certificate(stream, &leaf) < 0)
        return QStringLiteral("the server showed no certificate");
    std::free(leaf);
    carray* chain = mailstream_get_certificate_chain(stream);
    if (chain == nullptr)
        return QStringLiteral("the server showed no certificate");
    // The DER certificates are imported in the order the server sent them. A failed import stops
    // the loop and keeps those read so far, so a chain that is cut short can still fail
    // verification.
    std::vector<gnutls_x509_crt_t> certificates;
    for (unsigned int i = 0; i < carray_count(chain); ++i) {
        const auto* der = static_cast<MMAPString*>(carray_get(chain, i));
        gnutls_x509_crt_t certificate = nullptr;
        gnutls_datum_t datum{reinterpret_cast<unsigned char*>(der->str), static_cast<unsigned int>(der->len)};
        if (gnutls_x509_crt_init(&certificate) < 0)
            break;
        if (gnutls_x509_crt_import(certificate, &datum, GNUTLS_X509_FMT_DER) < 0) {
            gnutls_x509_crt_deinit(certificate);
            break;
        }
        certificates.push_back(certificate);
    }
    mailstream_certificate_chain_free(chain);
    // Frees the imported certificates at the end. The early return below happens only when the
    // vector is empty, so nothing leaks there.
    const auto freeCertificates = [&certificates] {
        for (gnutls_x509_crt_t certificate : certificates)
            gnutls_x509_crt_deinit(certificate);
    };
    if (certificates.empty())
        return QStringLiteral("the server's certificate cannot be read");

    gnutls_x509_trust_list_t trust = nullptr;
    gnutls_x509_trust_list_init(&trust, 0);
    // The number of system certificates loaded. Zero or a negative value means no system trust,
    // which changes the hint given below.
    const int system = gnutls_x509_trust_list_add_system_trust(trust, 0, 0);
    QString why;
    // The CA file is added to the system trust and does not replace it, and it is read as PEM.
    if (!caFile.isEmpty()) {
        const int added = gnutls_x509_trust_list_add_trust_file(trust, QFile::encodeName(caFile).constData(),
                                                                nullptr, GNUTLS_X509_FMT_PEM, 0, 0);
        // A negative count is a read error and zero means an empty file. Either one ends the check
        // without verifying, with that reason.
        if (added < 0)
            why = QStringLiteral("the CA file %1 cannot be read (%2)")
                      .arg(caFile, QString::fromLocal8Bit(gnutls_strerror(added)));
        else if (added == 0)
            why = QStringLiteral("the CA file %1 holds no certificate").arg(caFile);
    }
    if (why.isEmpty()) {
        const QByteArray ip = ipAddress(host);
        const QByteArray name = host.toUtf8();
        // Two constraints: the identity the leaf must match, which is the IP address for an
        // address host and the DNS name otherwise, and the TLS server key purpose. The data points
        // into ip and name, which live until the verification returns.
        gnutls_typed_vdata_st data[2] = {};
        if (!ip.isEmpty()) {
            data[0].type = GNUTLS_DT_IP_ADDRESS;
            data[0].data = reinterpret_cast<unsigned char*>(const_cast<char*>(ip.constData()));
            data[0].size = static_cast<unsigned int>(ip.size());
        } else {
            data[0].type = GNUTLS_DT_DNS_HOSTNAME;
            data[0].data = reinterpret_cast<unsigned char*>(const_cast<char*>(name.constData()));
        }
        data[1].type = GNUTLS_DT_KEY_PURPOSE_OID;
        data[1].data = reinterpret_cast<unsigned char*>(const_cast<char*>(GNUTLS_KP_TLS_WWW_SERVER));
        unsigned int status = 0;
        const int verified = gnutls_x509_trust_list_verify_crt2(
            trust, certificates.data(), static_cast<unsigned int>(certificates.size()), data, 2, 0, &status,
            nullptr);
        // A negative result means the verification call itself failed. A non-zero status is a set
        // of reasons why the chain is not accepted.
        if (verified < 0) {
            why = QString::fromLocal8Bit(gnutls_strerror(verified));
        } else if (status != 0) {
            gnutls_datum_t text{};
            if (gnutls_certificate_verification_status_print(status, GNUTLS_CRT_X509, &text, 0) == 0) {
                why = QString::fromUtf8(reinterpret_cast<const char*>(text.data), text.size).trimmed();
                gnutls_free(text.data);
            } else {
                // Used when GnuTLS cannot print the status; the bits are shown in hex.
                why = QStringLiteral("verification status 0x%1").arg(status, 0, 16);
            }
            // An unknown issuer with no CA file gets a hint: either the system has no trust store
            // at all, or the server uses a CA of its own that must be given as a file.
            if ((status & GNUTLS_CERT_SIGNER_NOT_FOUND) != 0 && caFile.isEmpty())
                why += system <= 0 ? QStringLiteral("; the system has no trusted certificates and no CA file "
                                                    "was given")
                                   : QStringLiteral("; no CA file was given for a server with its own CA");
        }
    }
    // A second argument of 1 also frees the trusted certificates that were added to the list.
    gnutls_x509_trust_list_deinit(trust, 1);
    freeCertificates();
    return why;
}

// Null gives an invalid QDateTime. dt_zone is the zone in ±HHMM form, so -530 gives zone 530 and
// offset -(5*3600 + 30*60) = -19800 seconds, and the local time is shifted by that to UTC.
QDateTime toUtc(const mailimap_date_time* date)
{
    if (date == nullptr)
        return {};
    const int zone = std::abs(date->dt_zone);
    const int offset = (date->dt_zone < 0 ? -1 : 1) * ((zone / 100) * 3600 + (zone % 100) * 60);
    const QDateTime local(QDate(date->dt_year, date->dt_month, date->dt_day),
                          QTime(date->dt_hour, date->dt_min, date->dt_sec), Qt::OffsetFromUTC, offset);
    return local.toUTC();
}

// The Message-ID of a header section, as it stands between < and >, or empty.
QByteArray messageId(const QByteArray& header)
{
    // Only the first matching line counts, and its text after the colon is trimmed, which also
    // drops a trailing CR. "Message-ID: <a@b>" gives "<a@b>". A value folded onto the next line is
    // not joined, and a line of only the name is skipped by the length test.
    for (const QByteArray& line : header.split('\n')) {
        if (line.size() > 11 && line.left(11).compare("message-id:", Qt::CaseInsensitive) == 0)
            return line.mid(11).trimmed();
    }
    return {};
}

// A parsed message key. parseKey never returns a uid of 0.
struct Key {
    quint32 validity = 0;
    quint32 uid = 0;
};

// Builds the message key, for example validity 7 and uid 42 give "7:42". parseKey reads this form
// back.
QString keyText(quint32 validity, quint32 uid)
{
    return QStringLiteral("%1:%2").arg(validity).arg(uid);
}

} // namespace

// Holds the one connection and all IMAP state for an ImapStore. Commands run one after another,
// and select changes which folder later UID commands refer to.
class ImapStore::Session {
public:
    // The URI and host:port text are built once for error messages. A non-IMAP address throws
    // before any network work, so no half-made session remains.
    explicit Session(const StoreAddress& address)
        : m_address(address), m_uri(address.uri()),
          m_hostPort(QStringLiteral("%1:%2").arg(address.host()).arg(address.port()))
    {
        if (!address.isImap())
            fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("%1 is no IMAP address").arg(m_uri));
    }

    ~Session()
    {
        // connect failed before mailimap_new, so there is nothing to close.
        if (m_imap == nullptr)
            return;
        if (m_imap->imap_stream != nullptr) {
            // LOGOUT is sent only after a login, with short time-outs so that closing a dead
            // connection waits at most kLogoutSeconds. Its result is ignored, and mailimap_free
            // then releases the handle and its stream.
            if (m_loggedIn) {
                mailstream_low_set_timeout(mailstream_get_low(m_imap->imap_stream), kLogoutSeconds);
                mailimap_set_timeout(m_imap, kLogoutSeconds);
                mailimap_logout(m_imap);
            }
        }
        mailimap_free(m_imap);
    }

    const QString& uri() const { return m_uri; }

    // Never returns, because store::fail does not. Code after a fail call therefore runs only when
    // the condition for the failure was false.
    [[noreturn]] void fail(HResult code, const QString& text, const QString& cause = {}) const
    {
        store::fail(code, m_uri, text, cause);
    }

    // The text of the server's last response as libetpan keeps it, or empty when there is none.
    QString serverText() const
    {
        if (m_imap == nullptr || m_imap->imap_response == nullptr)
            return {};
        return QString::fromUtf8(m_imap->imap_response).trimmed();
    }

    // libetpan's result of a command: a broken connection is a network error, any other failure the
    // given code with the server's words.
    void check(int result, const QString& what, HResult code = MAPI_E_CALL_FAILED) const
    {
        if (result == MAILIMAP_NO_ERROR)
            return;
        // These results mean the stream can no longer be used, whether it was closed, timed out or
        // in the wrong state, so they become network errors whatever code the caller gave.
        if (result == MAILIMAP_ERROR_STREAM || result == MAILIMAP_ERROR_CONNECTION_REFUSED ||
            result == MAILIMAP_ERROR_BAD_STATE || result == MAILIMAP_ERROR_FATAL)
            fail(MAPI_E_NETWORK_ERROR,
                 QStringLiteral(
                     "The connection to %1 broke off or the server did not answer within %2 seconds "
                     "(%3)")
                     .arg(m_hostPort)
                     .arg(kReadSeconds)
                     .arg(what));
        if (result == MAILIMAP_ERROR_PARSE)
            fail(MAPI_E_CALL_FAILED,
                 QStringLiteral("%1: the answer of %2 could not be read").arg(what, m_hostPort));
        // Read before any other command, since the next command replaces the response text.
        const QString said = serverText();
        // An OVERQUOTA response code anywhere in the text overrides the caller's code, so "NO
        // [OVERQUOTA] Mailbox is full" becomes MAPI_E_NOT_ENOUGH_DISK.
        if (said.contains(QLatin1String("OVERQUOTA"), Qt::CaseInsensitive))
            code = MAPI_E_NOT_ENOUGH_DISK;
        fail(code, QStringLiteral("%1 failed on %2").arg(what, m_hostPort),
             said.isEmpty() ? QString() : QStringLiteral("server: ") + said);
    }

    // The order of steps is a rule: TCP, then TLS, then certificate verification, and only then
    // LOGIN. The password is never sent before the server has been verified.
    void connect(const QString& password, const QString& caFile)
    {
        QString cause;
        // Until a stream takes the descriptor, each failure path below closes fd itself. Once a
        // stream is made, the stream owns it.
        const int fd = connectSocket(m_address.host(), m_address.port(), &cause);
        if (fd < 0)
            fail(MAPI_E_NETWORK_ERROR, QStringLiteral("Cannot connect to %1").arg(m_hostPort), cause);
        m_imap = mailimap_new(0, nullptr);
        if (m_imap == nullptr) {
            ::close(fd);
            fail(MAPI_E_NOT_ENOUGH_MEMORY, QStringLiteral("Cannot start an IMAP session"));
        }
        // Bounds the greeting and the STARTTLS exchange. The read time-out is set only after the
        // handshake.
        mailimap_set_timeout(m_imap, kConnectSeconds);
        // SNI names a host, never an address.
        QByteArray serverName =
            ipAddress(m_address.host()).isEmpty() ? m_address.host().toUtf8() : QByteArray();

        int greeting = 0;
        // With imaps the TLS handshake comes first and the chain is verified before the greeting
        // is even read.
        if (m_address.kind() == StoreAddress::Kind::Imaps) {
            mailstream* stream =
                mailstream_ssl_open_with_callback_timeout(fd, kConnectSeconds, setServerName, &serverName);
            if (stream == nullptr) {
                ::close(fd);
                fail(MAPI_E_NETWORK_ERROR,
                     QStringLiteral(
                         "The TLS handshake with %1 failed (does the server speak TLS on this port? "
                         "imap:// uses STARTTLS)")
                         .arg(m_hostPort));
            }
            const QString why = verifyServer(stream, m_address.host(), caFile);
            if (!why.isEmpty()) {
                // The stream is not yet handed to m_imap, so it has to be closed here, which also
                // closes the descriptor.
                mailstream_close(stream);
                refuseServer(why);
            }
            // From here m_imap owns the stream, and the destructor frees it.
            greeting = mailimap_connect(m_imap, stream);
            checkGreeting(greeting);
        } else {
            // The plain socket stream serves only to read the greeting and negotiate STARTTLS.
            mailstream* stream = mailstream_socket_open_timeout(fd, kConnectSeconds);
            if (stream == nullptr) {
                ::close(fd);
                fail(MAPI_E_NOT_ENOUGH_MEMORY, QStringLiteral("Cannot start an IMAP session"));
            }
            greeting = mailimap_connect(m_imap, stream);
            checkGreeting(greeting);
            // A PREAUTH greeting on a plain connection would mean working unencrypted, so it is
            // refused.
            if (greeting == MAILIMAP_NO_ERROR_AUTHENTICATED)
                fail(MAPI_E_NETWORK_ERROR,
                     QStringLiteral(
                         "%1 logged in before the connection was encrypted; Quorvel does not continue "
                         "unencrypted")
                         .arg(m_hostPort));
            // Capabilities are read on the plain connection only to check that STARTTLS is
            // offered.
            readCapabilities();
            if (!hasCapability(QStringLiteral("STARTTLS")))
                fail(
                    MAPI_E_NETWORK_ERROR,
                    QStringLiteral("%1 does not offer STARTTLS, and Quorvel never continues unencrypted (use "
                                   "imaps:// when the server takes TLS from the start)")
                        .arg(m_hostPort));
            // Replaces the session's stream with a TLS one over the same socket. Verification
            // follows, still before any login.
            const int started = mailimap_socket_starttls_with_callback(m_imap, setServerName, &serverName);
            if (started != MAILIMAP_NO_ERROR)
                fail(MAPI_E_NETWORK_ERROR, QStringLiteral("STARTTLS with %1 failed").arg(m_hostPort),
                     serverText());
            const QString why = verifyServer(m_imap->imap_stream, m_address.host(), caFile);
            if (!why.isEmpty())
                refuseServer(why);
        }
        // Each later command gets the read time-out, set both on the session and on the low-level
        // stream.
        mailimap_set_timeout(m_imap, kReadSeconds);
        mailstream_low_set_timeout(mailstream_get_low(m_imap->imap_stream), kReadSeconds);

        // A PREAUTH greeting over imaps means the session is already authenticated, so LOGIN is
        // skipped.
        if (greeting != MAILIMAP_NO_ERROR_AUTHENTICATED) {
            const int login =
                mailimap_login(m_imap, m_address.user().toUtf8().constData(), password.toUtf8().constData());
            // A rejected login gets its own message naming the user. Any other result goes through
            // check, where a broken stream still becomes a network error.
            if (login == MAILIMAP_ERROR_LOGIN)
                fail(MAPI_E_LOGON_FAILED,
                     QStringLiteral("%1 refused the login of user \"%2\"").arg(m_hostPort, m_address.user()),
                     serverText().isEmpty() ? QString() : QStringLiteral("server: ") + serverText());
            check(login, QStringLiteral("Logging in as \"%1\"").arg(m_address.user()), MAPI_E_LOGON_FAILED);
        }
        // Marks the session so that the destructor sends LOGOUT.
        m_loggedIn = true;
        // Capabilities are read again once logged in, so hasCapability and the UIDPLUS checks see
        // the list of the authenticated state.
        readCapabilities();
        readDelimiter();
    }

    void refuseServer(const QString& why) const
    {
        fail(MAPI_E_NETWORK_ERROR,
             QStringLiteral("The server %1 is not trusted, so Quorvel does not log in").arg(m_hostPort), why);
    }

    // Both kinds of successful greeting return. Every other result except an explicit refusal is
    // reported as no greeting within the connect time-out.
    void checkGreeting(int result) const
    {
        if (result == MAILIMAP_NO_ERROR_AUTHENTICATED || result == MAILIMAP_NO_ERROR_NON_AUTHENTICATED)
            return;
        if (result == MAILIMAP_ERROR_DONT_ACCEPT_CONNECTION)
            fail(MAPI_E_NETWORK_ERROR, QStringLiteral("%1 does not accept the connection").arg(m_hostPort),
                 serverText());
        fail(MAPI_E_NETWORK_ERROR, QStringLiteral("%1 sent no IMAP greeting within %2 seconds")
                                       .arg(m_hostPort)
                                       .arg(kConnectSeconds));
    }

    // The returned data is freed at once. hasCapability reads the capability list that libetpan
    // keeps on the session, and a failure here is a network error because nothing else has been
    // done yet.
    void readCapabilities()
    {
        Capabilities capabilities;
        check(mailimap_capability(m_imap, capabilities.out()), QStringLiteral("CAPABILITY"),
              MAPI_E_NETWORK_ERROR);
    }

    bool hasCapability(const QString& name) const
    {
        return m_imap != nullptr && mailimap_has_extension(m_imap, name.toLatin1().constData()) != 0;
    }

    // LIST "" "" asks only for the hierarchy delimiter. An empty answer or a NIL delimiter leaves
    // '\0', which this class treats as a server without nested folders.
    void readDelimiter()
    {
        ListResult list;
        check(mailimap_list(m_imap, "", "", list.out()), QStringLiteral("LIST"));
        const auto found = items<mailimap_mailbox_list>(list.get());
        m_delimiter = found.isEmpty() ? '\0' : found.first()->mb_delimiter;
    }

    QChar delimiter() const { return m_delimiter == '\0' ? QChar() : QChar::fromLatin1(m_delimiter); }

    // The server's name of a folder.
    QByteArray mailbox(const QStringList& folder) const
    {
        // Builds the name from the parts. With delimiter '/', {"inbox","Work"} gives "INBOX/Work".
        // Other parts are encoded in modified UTF-7, and only a first part can stand for INBOX.
        if (folder.isEmpty())
            fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("No folder was given"));
        // A flat server, one with no delimiter, can hold only single-part paths.
        if (folder.size() > 1 && m_delimiter == '\0')
            fail(MAPI_E_NO_SUPPORT,
                 QStringLiteral("%1 keeps no folders within folders, so %2 cannot be there")
                     .arg(m_hostPort, store::folderText(folder)));
        QByteArray name;
        for (qsizetype i = 0; i < folder.size(); ++i) {
            const QString& part = folder[i];
            if (part.isEmpty())
                fail(MAPI_E_INVALID_PARAMETER,
                     QStringLiteral("%1 has an empty name").arg(store::folderText(folder)));
            // A part may not hold the delimiter, since it would split into extra levels, nor % or
            // *, which LIST reads as wildcards.
            if ((m_delimiter != '\0' && part.contains(QLatin1Char(m_delimiter))) ||
                part.contains(QLatin1Char('%')) || part.contains(QLatin1Char('*')))
                fail(MAPI_E_INVALID_PARAMETER,
                     QStringLiteral(
                         "The folder name \"%1\" contains \"%2\", \"%\" or \"*\", which this server's "
                         "folder names cannot hold")
                         .arg(part, QString(QLatin1Char(m_delimiter))));
            if (i > 0)
                name += m_delimiter;
            name += (i == 0 && store::isInbox(part)) ? QByteArray("INBOX") : mutf7::encode(part);
        }
        return name;
    }

    // One LIST entry. children stays empty when the server sent none of HasChildren, HasNoChildren
    // or NoInferiors, and subfolders then finds out itself.
    struct Listed {
        QStringList path;
        bool selectable = true;
        std::optional<bool> children;
    };

    // Runs LIST with the pattern and decodes each name by the delimiter the server gave for that
    // entry. A first part that is any spelling of INBOX is written as "Inbox".
    QList<Listed> list(const QByteArray& pattern) const
    {
        ListResult result;
        check(mailimap_list(m_imap, "", pattern.constData(), result.out()), QStringLiteral("LIST"));
        QList<Listed> listed;
        for (const mailimap_mailbox_list* box : items<mailimap_mailbox_list>(result.get())) {
            Listed entry;
            const QByteArray name(box->mb_name);
            const QList<QByteArray> parts =
                box->mb_delimiter != '\0' ? name.split(box->mb_delimiter) : QList<QByteArray>{name};
            for (const QByteArray& part : parts)
                entry.path << mutf7::decode(part);
            if (store::isInbox(entry.path.first()))
                entry.path.first() = QStringLiteral("Inbox");
            bool exists = true;
            if (box->mb_flag != nullptr) {
                // The single-flag form can only carry Noselect. Extension flags are compared below
                // without their backslash and in lower case.
                if (box->mb_flag->mbf_type == MAILIMAP_MBX_LIST_FLAGS_SFLAG &&
                    box->mb_flag->mbf_sflag == MAILIMAP_MBX_LIST_SFLAG_NOSELECT)
                    entry.selectable = false;
                for (const mailimap_mbx_list_oflag* flag :
                     items<mailimap_mbx_list_oflag>(box->mb_flag->mbf_oflags)) {
                    if (flag->of_type == MAILIMAP_MBX_LIST_OFLAG_NOINFERIORS) {
                        entry.children = false;
                        continue;
                    }
                    QByteArray text(flag->of_flag_ext != nullptr ? flag->of_flag_ext : "");
                    if (text.startsWith('\\'))
                        text.remove(0, 1);
                    text = text.toLower();
                    if (text == "haschildren")
                        entry.children = true;
                    else if (text == "hasnochildren")
                        entry.children = false;
                    else if (text == "noselect")
                        entry.selectable = false;
                    else if (text == "nonexistent")
                        exists = false;
                }
            }
            // Entries marked NonExistent and names with an empty part are dropped. A name with a
            // trailing delimiter, such as "Work/" split into {"Work",""}, is one of these.
            if (exists && !entry.path.contains(QString()))
                listed << entry;
        }
        return listed;
    }

    // Only the first element can be INBOX, so only it is rewritten to "Inbox", matching what
    // list() returns.
    QStringList normalized(QStringList folder) const
    {
        if (!folder.isEmpty() && store::isInbox(folder.first()))
            folder.first() = QStringLiteral("Inbox");
        return folder;
    }

    // LIST of the exact name, without wildcards, returns at most that mailbox. A folder marked
    // Noselect counts as missing.
    bool exists(const QStringList& folder) const
    {
        const QStringList wanted = normalized(folder);
        const QList<Listed> found = list(mailbox(folder));
        return std::any_of(found.cbegin(), found.cend(), [&wanted](const Listed& entry) {
            return entry.selectable && entry.path == wanted;
        });
    }

    // Lists one level: pattern "%" at the top, otherwise the parent's name, the delimiter and "%".
    // On a flat server no parent has children.
    QList<StoreFolder> subfolders(const QStringList& parent)
    {
        const QStringList wanted = normalized(parent);
        QByteArray pattern = "%";
        if (!parent.isEmpty()) {
            if (m_delimiter == '\0')
                return {};
            pattern = mailbox(parent) + m_delimiter + '%';
        }
        QList<Listed> found = list(pattern);
        // An empty answer is ambiguous, so a LIST of the parent itself tells an empty folder from
        // a missing one.
        if (!parent.isEmpty() && found.isEmpty() && list(mailbox(parent)).isEmpty())
            fail(MAPI_E_NOT_FOUND,
                 QStringLiteral("%1 does not exist on %2").arg(store::folderText(parent), m_hostPort));
        // INBOX always exists on an IMAP server, so it is added at the top level when LIST left it
        // out, with its children still unknown.
        if (parent.isEmpty() && std::none_of(found.cbegin(), found.cend(), [](const Listed& entry) {
                return entry.path == QStringList{QStringLiteral("Inbox")};
            }))
            found.prepend(Listed{{QStringLiteral("Inbox")}, true, std::nullopt});
        QList<StoreFolder> result;
        for (const Listed& entry : std::as_const(found)) {
            // Keeps only direct children of the parent. wanted is normalized, so a parent spelled
            // "INBOX" still matches entries that list() returns as "Inbox".
            if (entry.path.size() != wanted.size() + 1 || entry.path.mid(0, wanted.size()) != wanted)
                continue;
            bool children = false;
            // Unknown children cost one more LIST per folder, and a flat server is taken to have
            // none.
            if (entry.children.has_value())
                children = *entry.children;
            else if (m_delimiter != '\0')
                children = !list(mailbox(entry.path) + m_delimiter + '%').isEmpty();
            // The path is built from parent as the caller spelled it plus the child's last name.
            result << StoreFolder{parent + QStringList{entry.path.last()}, children};
        }
        std::sort(result.begin(), result.end(), [](const StoreFolder& a, const StoreFolder& b) {
            return store::folderNameLess(a.path.last(), b.path.last());
        });
        return result;
    }

    // The first mailbox call checks the whole path before any CREATE. Then each missing level is
    // made in order, so {"A","B","C"} tries "A", then "A/B", then "A/B/C", and a top-level Inbox
    // is skipped.
    void create(const QStringList& path)
    {
        mailbox(path);
        for (qsizetype length = 1; length <= path.size(); ++length) {
            const QStringList folder = path.mid(0, length);
            if (length == 1 && store::isInbox(folder.first()))
                continue;
            if (exists(folder))
                continue;
            const QByteArray name = mailbox(folder);
            const int created = mailimap_create(m_imap, name.constData());
            // Saved before exists() below sends LIST and replaces the response text.
            const QString said = serverText();
            // A broken stream ends the call at once. Other failures on parent levels are passed
            // over, and only the last level must exist in the end.
            if (created == MAILIMAP_ERROR_STREAM)
                check(created, QStringLiteral("CREATE"));
            // A folder another client made meanwhile is as good; a parent the server keeps as a name only
            // does not matter as long as the folder itself is made.
            if (created != MAILIMAP_NO_ERROR && length == path.size() && !exists(folder))
                fail(MAPI_E_CALL_FAILED,
                     QStringLiteral("Cannot create %1 on %2").arg(store::folderText(folder), m_hostPort),
                     said.isEmpty() ? QString() : QStringLiteral("server: ") + said);
            // Clients that show subscribed folders only (Thunderbird's default) show it too.
            mailimap_subscribe(m_imap, name.constData());
        }
    }

    // Selects the folder; returns its UIDVALIDITY.
    quint32 select(const QStringList& folder)
    {
        // On failure with a working stream, a missing folder is reported as MAPI_E_NOT_FOUND.
        // Otherwise check reports the server's answer or the network error.
        const QByteArray name = mailbox(folder);
        const int selected = mailimap_select(m_imap, name.constData());
        if (selected != MAILIMAP_NO_ERROR) {
            if (selected != MAILIMAP_ERROR_STREAM && !exists(folder))
                fail(MAPI_E_NOT_FOUND,
                     QStringLiteral("%1 does not exist on %2").arg(store::folderText(folder), m_hostPort));
            check(selected, QStringLiteral("Opening %1").arg(store::folderText(folder)));
        }
        // 0 when libetpan holds no selection data.
        return m_imap->imap_selection_info != nullptr ? m_imap->imap_selection_info->sel_uidvalidity : 0;
    }

    quint32 selectedCount() const
    {
        // The EXISTS count from the last SELECT, or 0 when nothing is selected.
        return m_imap->imap_selection_info != nullptr ? m_imap->imap_selection_info->sel_exists : 0;
    }

    Key parseKey(const QString& key) const
    {
        // Needs exactly two unsigned 32-bit numbers and a non-zero UID. "7:42" is accepted, while
        // "42", "x:1", "7:0" and numbers beyond 32 bits are refused.
        const QStringList parts = key.split(QLatin1Char(':'));
        Key parsed;
        bool validityOk = false;
        bool uidOk = false;
        if (parts.size() == 2) {
            parsed.validity = parts[0].toUInt(&validityOk);
            parsed.uid = parts[1].toUInt(&uidOk);
        }
        if (!validityOk || !uidOk || parsed.uid == 0)
            fail(MAPI_E_INVALID_PARAMETER,
                 QStringLiteral("\"%1\" is no message key of an IMAP store (UIDVALIDITY:UID)").arg(key));
        return parsed;
    }

    // Selects the folder and makes sure the message is there; returns its UID.
    quint32 requireMessage(const QStringList& folder, const QString& key)
    {
        // The key is parsed before select, so a malformed key never reaches the server.
        const Key parsed = parseKey(key);
        const quint32 validity = select(folder);
        // A changed UIDVALIDITY means that UIDs from before no longer name the same messages.
        if (validity != parsed.validity)
            fail(MAPI_E_NOT_FOUND,
                 QStringLiteral(
                     "Message \"%1\" is no longer in %2: the server renewed the folder (UIDVALIDITY "
                     "is now %3)")
                     .arg(key, store::folderText(folder))
                     .arg(validity));
        // Searches from the key's UID to the last message. An empty answer means MAPI_E_NOT_FOUND.
        if (searchUids(parsed.uid, 0, {}).isEmpty())
            fail(MAPI_E_NOT_FOUND,
                 QStringLiteral("There is no message \"%1\" in %2").arg(key, store::folderText(folder)));
        return parsed.uid;
    }

    // UIDs of the selected folder from first to last (0: the last message, "*"), with that Message-ID
    // when one is given.
    QList<quint32> searchUids(quint32 first, quint32 last, const QByteArray& id) const
    {
        // An interval ending in 0 is first:*. When a Message-ID is given, the UID key moves into
        // the combined key and key gives it up through out(), so it is freed once with the
        // combined key. The strdup copies belong to the header key.
        mailimap_search_key* uidKey = mailimap_search_key_new_uid(mailimap_set_new_interval(first, last));
        SearchKey key(uidKey);
        if (!id.isEmpty()) {
            SearchKey both(mailimap_search_key_new_multiple_empty());
            mailimap_search_key_multiple_add(both.get(), uidKey);
            *key.out() = nullptr;
            mailimap_search_key_multiple_add(
                both.get(), mailimap_search_key_new_header(strdup("Message-ID"), strdup(id.constData())));
            return runSearch(both.get());
        }
        return runSearch(key.get());
    }

    // UID SEARCH with no charset. The UIDs are copied out before the result is freed.
    QList<quint32> runSearch(mailimap_search_key* key) const
    {
        SearchResult result;
        check(mailimap_uid_search(m_imap, nullptr, key, result.out()), QStringLiteral("UID SEARCH"));
        QList<quint32> uids;
        for (const uint32_t* uid : items<uint32_t>(result.get()))
            uids << *uid;
        return uids;
    }

    QList<StoredMessage> messages(const QStringList& folder)
    {
        const quint32 validity = select(folder);
        // An empty folder returns before the FETCH of 1:*.
        if (selectedCount() == 0)
            return {};
        // Asks for UID, FLAGS, size, arrival time and the header. BODY.PEEK leaves the Seen flag
        // as it is.
        FetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_uid());
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_flags());
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_rfc822_size());
        mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_internaldate());
        mailimap_fetch_type_new_fetch_att_list_add(
            type.get(), mailimap_fetch_att_new_body_peek_section(mailimap_section_new_header()));
        Set all(mailimap_set_new_interval(1, 0));
        FetchResult result;
        check(mailimap_uid_fetch(m_imap, all.get(), type.get(), result.out()), QStringLiteral("UID FETCH"));
        QList<std::pair<quint32, StoredMessage>> listed;
        for (const mailimap_msg_att* message : items<mailimap_msg_att>(result.get())) {
            quint32 uid = 0;
            StoredMessage stored;
            for (const mailimap_msg_att_item* item : items<mailimap_msg_att_item>(message->att_list)) {
                // Flags arrive as a dynamic item, and only Seen is taken from them.
                if (item->att_type == MAILIMAP_MSG_ATT_ITEM_DYNAMIC && item->att_data.att_dyn != nullptr) {
                    for (const mailimap_flag_fetch* flag :
                         items<mailimap_flag_fetch>(item->att_data.att_dyn->att_list)) {
                        if (flag->fl_type == MAILIMAP_FLAG_FETCH_OTHER && flag->fl_flag != nullptr &&
                            flag->fl_flag->fl_type == MAILIMAP_FLAG_SEEN)
                            stored.seen = true;
                    }
                    continue;
                }
                if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || item->att_data.att_static == nullptr)
                    continue;
                const mailimap_msg_att_static* att = item->att_data.att_static;
                switch (att->att_type) {
                case MAILIMAP_MSG_ATT_UID:
                    uid = att->att_data.att_uid;
                    break;
                case MAILIMAP_MSG_ATT_RFC822_SIZE:
                    stored.size = att->att_data.att_rfc822_size;
                    break;
                case MAILIMAP_MSG_ATT_INTERNALDATE:
                    stored.arrival = toUtc(att->att_data.att_internal_date);
                    break;
                case MAILIMAP_MSG_ATT_BODY_SECTION:
                    if (att->att_data.att_body_section != nullptr &&
                        att->att_data.att_body_section->sec_body_part != nullptr)
                        stored.header =
                            QByteArray(att->att_data.att_body_section->sec_body_part,
                                       static_cast<qsizetype>(att->att_data.att_body_section->sec_length));
                    break;
                default:
                    break;
                }
            }
            // A response without a UID, such as an unasked flag update, is skipped.
            if (uid == 0)
                continue;
            stored.key = keyText(validity, uid);
            listed.append({uid, stored});
        }
        // Ordered by arrival time, with the lower UID first when two arrival times are equal.
        std::sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) {
            return a.second.arrival != b.second.arrival ? a.second.arrival < b.second.arrival
                                                        : a.first < b.first;
        });
        QList<StoredMessage> result2;
        for (const auto& entry : std::as_const(listed))
            result2 << entry.second;
        return result2;
    }

    // The bytes of a section of one message of the selected folder (empty section: the whole message).
    std::optional<QByteArray> fetch(quint32 uid, mailimap_section* section) const
    {
        FetchType type(mailimap_fetch_type_new_fetch_att(mailimap_fetch_att_new_body_peek_section(section)));
        Set one(mailimap_set_new_single(uid));
        FetchResult result;
        check(mailimap_uid_fetch(m_imap, one.get(), type.get(), result.out()), QStringLiteral("UID FETCH"));
        for (const mailimap_msg_att* message : items<mailimap_msg_att>(result.get())) {
            std::optional<QByteArray> body;
            quint32 found = 0;
            for (const mailimap_msg_att_item* item : items<mailimap_msg_att_item>(message->att_list)) {
                if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC || item->att_data.att_static == nullptr)
                    continue;
                const mailimap_msg_att_static* att = item->att_data.att_static;
                if (att->att_type == MAILIMAP_MSG_ATT_UID)
                    found = att->att_data.att_uid;
                else if (att->att_type == MAILIMAP_MSG_ATT_BODY_SECTION &&
                         att->att_data.att_body_section != nullptr)
                    body = QByteArray(att->att_data.att_body_section->sec_body_part,
                                      static_cast<qsizetype>(att->att_data.att_body_section->sec_length));
            }
            if (found == uid && body.has_value())
                return body;
        }
        return std::nullopt;
    }

    // The whole message in pieces (BODY.PEEK[]<offset.length>): libetpan holds one piece at a time, not
    // the whole message beside the sink's copy, and the read can be followed and stopped between pieces.
    void read(const QStringList& folder, const QString& key, MessageSink& sink)
    {
        const quint32 uid = requireMessage(folder, key);
        // Pieces are 4 MiB. A message of exactly 8 MiB needs offsets 0 and 4 MiB, after which the
        // loop condition ends it. A 9 MiB message needs a third request at 8 MiB, whose 1 MiB
        // answer ends the loop by the short-piece test.
        constexpr quint32 kPiece = 4 * 1024 * 1024;
        std::optional<quint32> size;
        // size is empty on the first pass only, so the first request also asks for RFC822.SIZE.
        for (quint32 offset = 0; !size || offset < *size; offset += kPiece) {
            FetchType type(mailimap_fetch_type_new_fetch_att_list_empty());
            if (!size)
                mailimap_fetch_type_new_fetch_att_list_add(type.get(), mailimap_fetch_att_new_rfc822_size());
            mailimap_fetch_type_new_fetch_att_list_add(
                type.get(), mailimap_fetch_att_new_body_peek_section_partial(mailimap_section_new(nullptr),
                                                                             offset, kPiece));
            Set one(mailimap_set_new_single(uid));
            FetchResult result;
            check(mailimap_uid_fetch(m_imap, one.get(), type.get(), result.out()),
                  QStringLiteral("UID FETCH"));
            const mailimap_msg_att_body_section* body = nullptr;
            for (const mailimap_msg_att* message : items<mailimap_msg_att>(result.get())) {
                quint32 found = 0;
                const mailimap_msg_att_body_section* section = nullptr;
                for (const mailimap_msg_att_item* item : items<mailimap_msg_att_item>(message->att_list)) {
                    if (item->att_type != MAILIMAP_MSG_ATT_ITEM_STATIC ||
                        item->att_data.att_static == nullptr)
                        continue;
                    const mailimap_msg_att_static* att = item->att_data.att_static;
                    if (att->att_type == MAILIMAP_MSG_ATT_UID)
                        found = att->att_data.att_uid;
                    else if (att->att_type == MAILIMAP_MSG_ATT_RFC822_SIZE && !size)
                        size = att->att_data.att_rfc822_size;
                    else if (att->att_type == MAILIMAP_MSG_ATT_BODY_SECTION)
                        section = att->att_data.att_body_section;
                }
                if (found == uid && section != nullptr)
                    body = section;
            }
            // No matching section, or no size on the first pass, means the message was removed in
            // the meantime.
            if (body == nullptr || !size)
                fail(MAPI_E_NOT_FOUND,
                     QStringLiteral("There is no message \"%1\" in %2").arg(key, store::folderText(folder)));
            // The sink learns the announced size once, before the first bytes.
            if (offset == 0)
                sink.expect(*size);
            if (body->sec_body_part != nullptr && body->sec_length > 0)
                sink.append(body->sec_body_part, qint64(body->sec_length));
            // A server whose RFC822.SIZE is not the length it sends ends the message where its bytes end.
            if (body->sec_length < kPiece)
                break;
        }
    }

    // UIDNEXT and UIDVALIDITY of a folder, for finding a message the server did not name.
    std::pair<quint32, quint32> status(const QByteArray& name) const
    {
        StatusAtts atts(mailimap_status_att_list_new_empty());
        mailimap_status_att_list_add(atts.get(), MAILIMAP_STATUS_ATT_UIDNEXT);
        mailimap_status_att_list_add(atts.get(), MAILIMAP_STATUS_ATT_UIDVALIDITY);
        Status result;
        check(mailimap_status(m_imap, name.constData(), atts.get(), result.out()), QStringLiteral("STATUS"));
        quint32 next = 1;
        quint32 validity = 0;
        for (const mailimap_status_info* info : items<mailimap_status_info>(result.get()->st_info_list)) {
            if (info->st_att == MAILIMAP_STATUS_ATT_UIDNEXT)
                next = info->st_value;
            else if (info->st_att == MAILIMAP_STATUS_ATT_UIDVALIDITY)
                validity = info->st_value;
        }
        return {next, validity};
    }

    // The key of a message just stored in folder by a server without UIDPLUS: the newest message from
    // uidNext on (with that Message-ID when the message has one).
    QString findStored(const QStringList& folder, quint32 uidNext, const QByteArray& id)
    {
        // The folder is selected again so that the search sees the new message.
        const quint32 validity = select(folder);
        QList<quint32> uids = searchUids(uidNext, 0, id);
        // A range n:* still matches the last UID when that UID is below n, so these UIDs are
        // dropped. With uidNext 120 and an answer {119}, nothing remains and the call fails.
        uids.removeIf([uidNext](quint32 uid) { return uid < uidNext; });
        if (uids.isEmpty())
            fail(MAPI_E_CALL_FAILED,
                 QStringLiteral("The message was stored in %1 on %2, but cannot be found there again")
                     .arg(store::folderText(folder), m_hostPort));
        // The highest UID that remains is taken as the newest message, so an answer {120,121}
        // gives the key for 121.
        return keyText(validity, *std::max_element(uids.cbegin(), uids.cend()));
    }

    // The folder must exist and be selectable before anything is stored. Without UIDPLUS, UIDNEXT
    // is read before APPEND, since the new message's UID cannot be lower than it.
    QString append(const QStringList& folder, const QByteArray& content, bool seen)
    {
        if (content.isEmpty())
            fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("An empty message cannot be stored"));
        const QByteArray name = mailbox(folder);
        if (!exists(folder))
            fail(MAPI_E_NOT_FOUND,
                 QStringLiteral("%1 does not exist on %2").arg(store::folderText(folder), m_hostPort));
        const bool uidPlus = mailimap_has_uidplus(m_imap) != 0;
        const quint32 uidNext = uidPlus ? 0 : status(name).first;
        FlagList flags(mailimap_flag_list_new_empty());
        if (seen)
            mailimap_flag_list_add(flags.get(), mailimap_flag_new_seen());
        uint32_t validity = 0;
        uint32_t uid = 0;
        const QString what = QStringLiteral("Storing a message in %1").arg(store::folderText(folder));
        // What a server says beyond what it offers is not relied on.
        if (uidPlus)
            check(mailimap_uidplus_append(m_imap, name.constData(), flags.get(), nullptr, content.constData(),
                                          static_cast<size_t>(content.size()), &validity, &uid),
                  what);
        else
            check(mailimap_append(m_imap, name.constData(), flags.get(), nullptr, content.constData(),
                                  static_cast<size_t>(content.size())),
                  what);
        // Both values come from APPENDUID. When either is missing, the message is found by search
        // instead.
        if (validity != 0 && uid != 0)
            return keyText(validity, uid);
        // The Message-ID is taken only from the header part of content.
        return findStored(folder, uidNext, messageId(content.left(store::headerLength(content))));
    }

    // The flag passes into the list and the list into the store attribute, so each is freed once
    // with change. The silent form asks the server not to answer with the new flags.
    void storeFlag(quint32 uid, mailimap_flag* flag, bool add) const
    {
        FlagList flags(mailimap_flag_list_new_empty());
        mailimap_flag_list_add(flags.get(), flag);
        mailimap_flag_list* owned = flags.get();
        *flags.out() = nullptr; // the store attribute owns the list now
        StoreFlags change(add ? mailimap_store_att_flags_new_add_flags_silent(owned)
                              : mailimap_store_att_flags_new_remove_flags_silent(owned));
        Set one(mailimap_set_new_single(uid));
        check(mailimap_uid_store(m_imap, one.get(), change.get()), QStringLiteral("UID STORE"));
    }

    void setSeen(const QStringList& folder, const QString& key, bool seen)
    {
        const quint32 uid = requireMessage(folder, key);
        storeFlag(uid, mailimap_flag_new_seen(), seen);
    }

    // Removes a message of the selected folder for good.
    void expunge(quint32 uid)
    {
        // With UIDPLUS only this UID is expunged. Without it, EXPUNGE removes every message of the
        // selected folder that carries the Deleted flag.
        storeFlag(uid, mailimap_flag_new_deleted(), true);
        if (mailimap_has_uidplus(m_imap) != 0) {
            Set one(mailimap_set_new_single(uid));
            check(mailimap_uid_expunge(m_imap, one.get()), QStringLiteral("UID EXPUNGE"));
        } else {
            check(mailimap_expunge(m_imap), QStringLiteral("EXPUNGE"));
        }
    }

    void remove(const QStringList& folder, const QString& key) { expunge(requireMessage(folder, key)); }

    QString move(const QStringList& folder, const QString& key, const QStringList& target, bool seen)
    {
        const QByteArray targetName = mailbox(target);
        // Same mailbox: only the Seen flag changes, and the key stays the same.
        if (mailbox(folder) == targetName) {
            setSeen(folder, key, seen);
            return key;
        }
        // The target is checked and its UIDNEXT read before the source folder is selected.
        if (!exists(target))
            fail(MAPI_E_NOT_FOUND,
                 QStringLiteral("%1 does not exist on %2").arg(store::folderText(target), m_hostPort));
        const bool uidPlus = mailimap_has_uidplus(m_imap) != 0;
        const quint32 uidNext = uidPlus ? 0 : status(targetName).first;
        const quint32 uid = requireMessage(folder, key);
        // The Seen flag is set before the move, so the message arrives in the target with it.
        storeFlag(uid, mailimap_flag_new_seen(), seen);
        QByteArray id;
        if (!uidPlus) {
            // The Message-ID is needed only when the new UID has to be found by search.
            const std::optional<QByteArray> header = fetch(uid, mailimap_section_new_header());
            id = header.has_value() ? messageId(*header) : QByteArray();
        }

        Set one(mailimap_set_new_single(uid));
        uint32_t validity = 0;
        mailimap_set* source = nullptr;
        mailimap_set* destination = nullptr;
        const bool canMove = hasCapability(QStringLiteral("MOVE"));
        const QString what = QStringLiteral("%1 message \"%2\" to %3")
                                 .arg(canMove ? QStringLiteral("Moving") : QStringLiteral("Copying"), key,
                                      store::folderText(target));
        // MOVE with UIDPLUS reports the new UID at once. The other three forms either move without
        // one or copy, and after a copy the original is expunged below.
        if (canMove && uidPlus)
            check(mailimap_uidplus_uid_move(m_imap, one.get(), targetName.constData(), &validity, &source,
                                            &destination),
                  what);
        else if (canMove)
            check(mailimap_uid_move(m_imap, one.get(), targetName.constData()), what);
        else if (uidPlus)
            check(mailimap_uidplus_uid_copy(m_imap, one.get(), targetName.constData(), &validity, &source,
                                            &destination),
                  what);
        else
            check(mailimap_uid_copy(m_imap, one.get(), targetName.constData()), what);
        // libetpan hands over the source and destination sets, which are freed here. Null sets are
        // fine.
        Set sourceSet(source);
        Set destinationSet(destination);
        quint32 newUid = 0;
        if (destination != nullptr) {
            // Only one message is moved, so the first UID of the destination set is its new UID.
            const auto ranges = items<mailimap_set_item>(destination->set_list);
            if (!ranges.isEmpty())
                newUid = ranges.first()->set_first;
        }
        if (!canMove)
            expunge(uid);
        if (validity != 0 && newUid != 0)
            return keyText(validity, newUid);
        return findStored(target, uidNext, id);
    }

private:
    StoreAddress m_address;
    QString m_uri;
    QString m_hostPort;
    mailimap* m_imap = nullptr;
    bool m_loggedIn = false;
    char m_delimiter = '\0';
};

// If connect throws, m_session is destroyed along with the half-connected Session, which frees any
// libetpan handle it made.
ImapStore::ImapStore(const StoreAddress& address, const QString& password, const QString& caFile)
    : m_session(std::make_unique<Session>(address))
{
    SigpipeGuard guard;
    m_session->connect(password, caFile);
}

ImapStore::~ImapStore()
{
    // The session is reset under the guard because LOGOUT writes to the socket.
    SigpipeGuard guard;
    m_session.reset();
}

QString ImapStore::uri() const
{
    return m_session->uri();
}

// Answers from state read at connect time and sends no command, so no guard is needed.
QChar ImapStore::delimiter() const
{
    return m_session->delimiter();
}

// Reads the capability list kept on the session. It writes nothing, so it takes no guard.
bool ImapStore::hasCapability(const QString& name) const
{
    return m_session->hasCapability(name);
}

QList<StoreFolder> ImapStore::subfolders(const QStringList& parent)
{
    SigpipeGuard guard;
    return m_session->subfolders(parent);
}

void ImapStore::createFolder(const QStringList& path)
{
    SigpipeGuard guard;
    m_session->create(path);
}

bool ImapStore::folderExists(const QStringList& path)
{
    SigpipeGuard guard;
    return m_session->exists(path);
}

QList<StoredMessage> ImapStore::messages(const QStringList& folder)
{
    SigpipeGuard guard;
    return m_session->messages(folder);
}

void ImapStore::readMessage(const QStringList& folder, const QString& key, MessageSink& sink)
{
    SigpipeGuard guard;
    m_session->read(folder, key, sink);
}

QString ImapStore::appendMessage(const QStringList& folder, const QByteArray& content, bool seen)
{
    SigpipeGuard guard;
    return m_session->append(folder, content, seen);
}

void ImapStore::setSeen(const QStringList& folder, const QString& key, bool seen)
{
    SigpipeGuard guard;
    m_session->setSeen(folder, key, seen);
}

void ImapStore::deleteMessage(const QStringList& folder, const QString& key)
{
    SigpipeGuard guard;
    m_session->remove(folder, key);
}

QString ImapStore::moveMessage(const QStringList& folder, const QString& key, const QStringList& target,
                               bool seen)
{
    SigpipeGuard guard;
    return m_session->move(folder, key, target, seen);
}

} // namespace quorvel::transport::mapi
