/*
 * Finds the running Dovecot fixture through QUORVEL_TEST_DOVECOT_DIR, takes its two ports from the
 * "ports" file there and builds IMAP addresses and mailbox paths from them. handOver reads owner
 * ids from the fixture's "mailowner" file and gives a user's whole mailbox tree to that owner, but
 * only when the tests run as root.
 */
#include "DovecotTestServer.h"

#include "common/QuorvelError.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTextStream>
#include <unistd.h>

namespace quorvel::test {

DovecotTestServer::DovecotTestServer() : m_dir(qEnvironmentVariable("QUORVEL_TEST_DOVECOT_DIR"))
{
    QFile file(m_dir + QStringLiteral("/ports"));
    // An unset variable is refused first, and the message then names "/ports".
    if (m_dir.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw QuorvelError(
            QStringLiteral("The Dovecot test fixture is not running (no %1)").arg(file.fileName()));
    QTextStream in(&file);
    in >> m_port >> m_tlsPort;
    // A missing or unparsable number leaves its port at 0, which throws here.
    if (m_port <= 0 || m_tlsPort <= 0)
        throw QuorvelError(
            QStringLiteral("The Dovecot test fixture wrote no ports into %1").arg(file.fileName()));
}

QString DovecotTestServer::caFile() const
{
    return m_dir + QStringLiteral("/server.crt");
}

QString DovecotTestServer::imapUri(const QString& user) const
{
    // The first arg call fills in user and host, the second the port.
    return QStringLiteral("imap://%1@%2:%3").arg(user, host()).arg(m_port);
}

QString DovecotTestServer::imapsUri(const QString& user) const
{
    return QStringLiteral("imaps://%1@%2:%3").arg(user, host()).arg(m_tlsPort);
}

QString DovecotTestServer::legacyImapsUri(const QString& user) const
{
    return QStringLiteral("imaps://%1@127.0.0.2:%2").arg(user).arg(m_tlsPort);
}

QString DovecotTestServer::mailDir(const QString& user) const
{
    return m_dir + QStringLiteral("/mail/") + user;
}

void DovecotTestServer::resetMailbox(const QString& user) const
{
    // Dovecot makes the mailbox anew at the next login.
    QDir(mailDir(user)).removeRecursively();
}

void DovecotTestServer::handOver(const QString& user) const
{
    // Only root may give files to another user, so without root nothing is done.
    if (::geteuid() != 0)
        return;
    QFile owner(m_dir + QStringLiteral("/mailowner"));
    if (!owner.open(QIODevice::ReadOnly))
        throw QuorvelError(QStringLiteral("The Dovecot test fixture wrote no %1").arg(owner.fileName()));
    QTextStream in(&owner);
    uint uid = 0;
    uint gid = 0;
    in >> uid >> gid;
    const QString root = mailDir(user);
    ::lchown(QFile::encodeName(root).constData(), uid, gid);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // Hidden and system entries are included so that every file of the Maildir, at any depth, gets
    // the new owner.
    while (it.hasNext())
        ::lchown(QFile::encodeName(it.next()).constData(), uid, gid);
}

} // namespace quorvel::test
