#pragma once

#include "MailMessage.h"
#include "SendResult.h"
#include "SmtpSettings.h"

#include <memory>

namespace quorvel::transport {

// Delivers messages to one SMTP server, over libcurl.
//
// One transport serves a whole dispatch run: it keeps its connection open between messages, so that a run
// connects, upgrades with STARTTLS and logs in once, not once per employee. The settings are applied again
// to every message. After any failed message the next one starts on a fresh connection, since the server
// may be left in the middle of a transaction. Destroying the transport closes the connection (QUIT).
//
// Security: server certificates are always verified, against the system store and, when
// SmtpSettings::caFile is set, that file too (libcurl keeps the system's certificate folder in use next to
// the file; a libcurl built without a certificate folder would trust only the file). "Use StartTLS" never
// falls back to plain text when the server cannot upgrade. The password goes to libcurl only when a login
// is required and never appears in a result's description.
//
// Time-outs come from SmtpSettings: connect 15 s, a whole message 120 s, and a transfer slower than
// 1 byte/s for 30 s is given up. send() blocks until the message is delivered or refused.
class SmtpTransport {
public:
    // The run's SMTP set-up: checks the settings (port, server name) and throws QuorvelError when they
    // cannot work, before any message. Does not connect yet.
    explicit SmtpTransport(SmtpSettings settings);
    ~SmtpTransport();

    SmtpTransport(const SmtpTransport&) = delete;
    SmtpTransport& operator=(const SmtpTransport&) = delete;

    // Delivers one message. A refusal - the server's, the network's, a TLS failure or a malformed address -
    // comes back as a failed result (see SendResult::refusalText); it does not throw.
    SendResult send(const MailMessage& message);

    const SmtpSettings& settings() const { return m_settings; }

private:
    class Connection;

    SmtpSettings m_settings;
    std::unique_ptr<Connection> m_connection;
};

} // namespace quorvel::transport
