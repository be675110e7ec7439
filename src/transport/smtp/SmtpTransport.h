#pragma once

#include "transport/MailMessage.h"
#include "transport/SendResult.h"
#include "transport/WrittenMessage.h"
#include "transport/smtp/SmtpSettings.h"

#include <memory>

namespace quorvel::transport {

// Delivers messages to one SMTP server, over libcurl.
//
// One transport serves a whole dispatch run: it keeps its connection open between messages, so that a run
// connects, upgrades with STARTTLS and logs in once, not once per employee (or once per
// SmtpSettings::maxMessagesPerConnection messages, when the relay allows only so many). libcurl sets up
// the session (connect, TLS, greeting, EHLO, STARTTLS, login); the messages then go over it command by
// command (SmtpSessionChannel). A refusal ends only its message: after a 4xx/5xx to MAIL FROM, RCPT TO
// or DATA the transport says RSET, after one to the content the transaction is over anyway, and the
// connection carries the next message. A connection on which anything else failed (lost, silent, a
// time-out, a 421) is dropped, never used again: no late answer can be read as the
// next message's.
//
// Retries, never duplicates. A message is handed over a second time, silently and on a new connection,
// only when the first attempt failed before the first byte of its content went out: in the session set-up
// (connect, TLS, greeting, EHLO, login) or when the connection closed or went silent during the envelope
// (MAIL FROM, RCPT TO, DATA) or after the server's 354 but before the content, e.g. a relay's 421 "too
// many messages" or an idle time-out. Never once a byte of the content went out (the server may hold the
// message, whatever became of its answer), and never after the server refused the message itself (a
// 4xx/5xx to MAIL FROM, RCPT TO, DATA or the content). When the second attempt also fails in the set-up,
// the result says relayFailure: the relay is down or refuses the login, and the run should not try every
// employee (a locked account after hundreds of failed logins).
//
// Whole content, no answer. When all of a message's content went out and its answer never came (the
// connection lost, the server silent), the server may deliver it: the result says answerLost, and the
// caller must treat it as neither accepted nor refused.
//
// Security: server certificates are always verified, against the system store and, when
// SmtpSettings::caFile is set, that file too (libcurl keeps the system's certificate folder in use next to
// the file; a libcurl built without a certificate folder would trust only the file). "Use StartTLS" never
// falls back to plain text when the server cannot upgrade. The password goes to libcurl only when a login
// is required and never appears in a result's description.
//
// Time-outs come from SmtpSettings, one for each step (connect, TLS handshake, each reply, the upload of
// the content); a failure text names the step that timed out. send() blocks until the message is
// delivered or refused.
class SmtpTransport {
public:
    // The run's SMTP set-up: checks the settings (port, server name) and throws QuorvelError when they
    // cannot work, before any message. Does not connect yet. Destroying the transport ends its
    // connection (QUIT).
    explicit SmtpTransport(SmtpSettings settings);
    ~SmtpTransport();

    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    // Delivers one message (as written, when MailMessage::written holds it). A refusal - the server's,
    // the network's, a TLS failure or a malformed address - comes back as a failed result (see
    // SendResult::refusalText); it does not throw.
    SendResult send(const MailMessage& message);
    // Sends a message already written out (content, envelope sender and recipients) as it stands, for
    // callers that keep a copy of exactly what went out.
    SendResult sendPrepared(const WrittenMessage& mail);
    // Checks that a run could use the relay: connects, greets, upgrades with STARTTLS, logs in, says NOOP
    // and leaves (QUIT) on a connection of its own; nothing is sent. A failure (after one silent retry,
    // as for a message) says why, with relayFailure set.
    SendResult checkRelay();

    const SmtpSettings& settings() const { return m_settings; }

private:
    class Connection;
    struct Attempt;

    Attempt attemptOnce(const WrittenMessage& mail);
    static bool worthAnotherAttempt(const Attempt& attempt);

    SmtpSettings m_settings;
    QByteArray m_url;
    std::unique_ptr<Connection> m_connection;
};

} // namespace quorvel::transport
