#pragma once

#include <QString>

namespace quorvel::transport {

// How the connection to the SMTP server is secured.
enum class SmtpSecurity {
    Plain,       // no TLS at all
    StartTls,    // plain connect, then STARTTLS; never falls back to plain when the server cannot upgrade
    ImplicitTls, // TLS from the first byte (smtps)
};

// The mail server settings as the settings file holds them (all text), plus the transport's own knobs.
// The accessors turn the texts into what the transport needs; they are the one place that knows the
// rules for empty and placeholder values.
struct SmtpSettings {
    QString smtpip;        // server name or address
    QString MAIL_port;     // decimal text; empty means the default port of the security mode
    QString SSLMODE;       // "None"/"N"/empty, "Use StartTLS", anything else means implicit TLS
    QString loginRequired; // only the exact text "true" asks for a login
    QString username;
    QString UserPass;
    QString emailusr; // sender address

    // Extra CA certificates (PEM) trusted on top of the system store, for a company's own relay
    // with a private or self-signed certificate.
    QString caFile;
    int maxMessagesPerConnection = 0; // messages sent over one connection before a new one; 0: no limit

    // Time-outs. A TCP or TLS connect that takes longer than connectTimeoutSeconds fails; one message
    // (including connecting and logging in when the connection is new) may take transferTimeoutSeconds
    // in all; and a transfer that moves fewer than lowSpeedBytesPerSecond for lowSpeedSeconds in a row
    // is given up, so that a stalled server cannot hold the run for the full transfer time-out.
    long connectTimeoutSeconds = 15;
    long transferTimeoutSeconds = 120;
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 30;

    SmtpSecurity security() const;
    bool loginEnabled() const;
    // The port to connect to: MAIL_port when set, else 25 (plain and STARTTLS) or 465 (implicit TLS).
    // Throws QuorvelError "'<text>' is not a valid integer value" when MAIL_port is not a decimal
    // number, and a QuorvelError naming the text when the number is no TCP port.
    int port() const;
    // Checks everything that can be checked before connecting (so far: the port). Throws QuorvelError.
    void validate() const;
};

} // namespace quorvel::transport
