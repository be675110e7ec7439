#pragma once

#include <QString>

namespace quorvel::test {

// The throwaway Dovecot IMAP server of the "dovecot" test fixture (tests/support/dovecot-fixture), for
// tests marked QUORVEL_NEEDS_DOVECOT. Users "payroll" and "clerk" log in with password(); each has a
// Maildir++ mailbox under mailDir(user).
class DovecotTestServer {
public:
    // Reads the fixture's files; throws QuorvelError when the fixture is not running.
    DovecotTestServer();

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return m_port; }       // IMAP with STARTTLS
    int tlsPort() const { return m_tlsPort; } // IMAP over TLS from the start
    // The server's self-signed certificate (PEM), to trust as a CA file.
    QString caFile() const;
    QString password() const { return QStringLiteral("secret"); }
    QString imapUri(const QString& user) const;
    QString imapsUri(const QString& user) const;
    // The same server on 127.0.0.2, where it offers nothing beyond IMAP4rev1 after the login (no UIDPLUS,
    // no MOVE), like older servers.
    QString legacyImapsUri(const QString& user) const;
    QString mailDir(const QString& user) const;

    // Empties the user's mailbox (no session of the user may be open).
    void resetMailbox(const QString& user) const;
    // Gives what a test (running as root) wrote into the user's mailbox to the user Dovecot's mail
    // processes run as, as a delivery agent running as that user would have written it; does nothing
    // when the tests do not run as root.
    void handOver(const QString& user) const;

private:
    QString m_dir;
    int m_port = 0;
    int m_tlsPort = 0;
};

} // namespace quorvel::test
