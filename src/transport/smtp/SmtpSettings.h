#pragma once

#include <QString>

namespace quorvel::transport {

// How the connection to the SMTP server is secured.
enum class SmtpSecurity {
    Plain,       // no TLS at all
    StartTls,    // plain connect, then STARTTLS; never falls back to plain when the server cannot upgrade
    ImplicitTls, // TLS from the first byte (smtps)
};

// The mail server as the transport uses it. The settings file keeps these as texts; fromTexts is the one
// place that knows the file's rules for empty and placeholder values.
struct SmtpSettings {
    QString host; // server name or address
    int port = 25;
    SmtpSecurity security = SmtpSecurity::Plain;
    bool login = false; // authenticate with user and password
    QString user;
    QString password;
    QString sender; // the envelope and From address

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

    // The texts of the settings file, read into typed settings; the other fields (time-outs, the CA file,
    // the connection limit) are taken from tuning.
    // - security: "None", "N" or empty is a plain connection, "Use StartTLS" is STARTTLS, anything else
    //   implicit TLS.
    // - port: empty means the default port of the security mode, 25 (plain and STARTTLS) or 465
    //   (implicit TLS). Throws QuorvelError "'<text>' is not a valid integer value" when the text is no
    //   decimal number, and a QuorvelError naming the text when the number is no TCP port.
    // - loginRequired: only the exact text "true" asks for a login.
    struct Texts {
        QString host;
        QString port;
        QString security;
        QString loginRequired;
        QString user;
        QString password;
        QString sender;
    };
    static SmtpSettings fromTexts(const Texts& texts, SmtpSettings tuning);
    static SmtpSettings fromTexts(const Texts& texts);
    static SmtpSecurity securityFromText(const QString& text);
    static int portFromText(const QString& text, SmtpSecurity security);
};

} // namespace quorvel::transport
