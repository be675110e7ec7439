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

    // Time-outs, each for one step, so that a slow but working relay gets through and a stalled one is
    // given up on at the step that stalled (the failure text names it).
    // - connectTimeoutSeconds: the TCP connect, and the TLS handshake (at connect or after STARTTLS).
    // - replyTimeoutSeconds: each reply of the server, the greeting included (EHLO, AUTH, MAIL FROM, ...,
    //   and the answer to the end of the message), counted from the command that asks for it.
    // - lowSpeedBytesPerSecond/lowSpeedSeconds: while the message content goes out, fewer bytes than that
    //   in lowSpeedSeconds means the upload stalled. Not applied while waiting for a reply.
    // - transferTimeoutSeconds: a limit on one message as a whole; 0 (the default) sets none, so that a
    //   slow relay is limited only by the time-outs of its steps.
    long connectTimeoutSeconds = 15;
    long replyTimeoutSeconds = 60;
    long lowSpeedBytesPerSecond = 1;
    long lowSpeedSeconds = 30;
    long transferTimeoutSeconds = 0;

    // Relays often allow only so many messages on one connection and then answer 421. With a limit set,
    // the transport ends the connection (QUIT) after that many messages and opens a new one; 0 means no
    // limit. A relay that closes the connection anyway is still handled: the message goes again once.
    int maxMessagesPerConnection = 0;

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
