#pragma once

#include <QString>

namespace quorvel::transport {

// What became of one message.
struct SendResult {
    bool ok = false;
    // When refused: the server's reply code when the server refused it (e.g. 550, 535); otherwise
    // curl's error number (e.g. 7 for a server that cannot be reached, 60 for an untrusted certificate);
    // 0 when the message was refused before any connection, e.g. for a malformed address.
    long code = 0;
    // The server's reply text (without the code), curl's error text, or our own reason.
    QString description;
    // True when the relay itself failed (connect, TLS, greeting, login), not this message, and did so
    // again on a second attempt over a new connection: a later message would fail the same way.
    bool relayFailure = false;
    // When accepted: the server's last reply, to the end of the message (e.g. "250 2.0.0 Ok: queued as
    // 4F2A1"), which names the server's queue entry when it keeps one.
    QString reply;
    // The message's Message-ID header, angle brackets included; empty when no message was written.
    QString messageId;
    // True when the whole content went out but no answer to its end came (the connection was lost or the
    // server stayed silent): the server may hold the message and deliver it, so it is neither accepted
    // nor refused, and must not go again unasked.
    bool answerLost = false;

    static SendResult success() { return {true, 0, {}, false, {}, {}}; }
    static SendResult failure(long code, const QString& description)
    {
        return {false, code, description, false, {}, {}};
    }

    // The operator's message for a refused message:
    // "Error #" + code + ", " + description + " Email# " + address.
    QString refusalText(const QString& address) const;
    static QString refusalText(long code, const QString& description, const QString& address);
};

} // namespace quorvel::transport
