#pragma once

#include "ScriptedOperator.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

namespace quorvel::test {

// Sets an environment variable for the life of the object and restores the old value afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const QString& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        qputenv(name, value.toUtf8());
    }
    ~ScopedEnvironment()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// A mail profile over a Maildir in a temporary folder, written to its own profiles file, and messages put
// into its folders as a mail client would find them.
class MailStoreFixture {
public:
    explicit MailStoreFixture(const QString& submit = {}, const QString& password = {})
        : m_profilesPath(m_dir.filePath(QStringLiteral("profiles.ini")))
    {
        transport::mapi::MailProfile profile;
        profile.name = transport::mapi::MailProfiles::kDefaultProfile;
        profile.store = QStringLiteral("maildir:") + mailDir();
        profile.submit = submit;
        profile.sender = QStringLiteral("payroll@demo.example");
        profile.password = password;
        transport::mapi::MailProfiles(m_profilesPath).save(profile);
    }

    QString mailDir() const { return m_dir.filePath(QStringLiteral("mail")); }
    const QString& profilesPath() const { return m_profilesPath; }
    transport::mapi::MailProfiles profiles() const { return transport::mapi::MailProfiles(m_profilesPath); }

    // A session on the fixture's "Default" profile; nothing is asked.
    std::unique_ptr<transport::mapi::MapiSession> logOn() const
    {
        ScriptedOperator quiet;
        return transport::mapi::MapiSession::logon(profiles(), transport::mapi::MailProfiles::kDefaultProfile,
                                                   quiet, transport::mapi::MapiSession::realStores());
    }

    void saveProfile(const transport::mapi::MailProfile& profile) const
    {
        transport::mapi::MailProfiles(m_profilesPath).save(profile);
    }

    // A plain RFC 5322 message; with attachmentName, a multipart/mixed one carrying attachment.
    static QByteArray message(const QString& subject, const QDateTime& date, const QByteArray& body = "Hello",
                              const QString& attachmentName = {}, const QByteArray& attachment = {})
    {
        QByteArray text = "From: sender@demo.example\r\nTo: clerk@demo.example\r\n";
        if (!subject.isNull())
            text += "Subject: " + subject.toUtf8() + "\r\n";
        text += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + "\r\nMIME-Version: 1.0\r\n";
        if (attachmentName.isEmpty())
            return text + "Content-Type: text/plain; charset=utf-8\r\n\r\n" + body + "\r\n";
        return text +
               "Content-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n--b1\r\n"
               "Content-Type: text/plain; charset=utf-8\r\n\r\n" +
               body +
               "\r\n--b1\r\nContent-Type: application/octet-stream\r\n"
               "Content-Disposition: attachment; filename=\"" +
               attachmentName.toUtf8() + "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
               attachment.toBase64() + "\r\n--b1--\r\n";
    }

    // A plain message to someone else than the clerk ("Name <address>" or an address).
    static QByteArray messageTo(const QString& to, const QString& subject, const QDateTime& date)
    {
        return message(subject, date).replace("To: clerk@demo.example", "To: " + to.toUtf8());
    }

    // Puts a file into the Maildir folder's cur/ as another program might have left it (e.g. empty);
    // returns its name.
    QString putFile(const QString& folder, const QByteArray& content, const QString& name) const
    {
        const QString dir = folder.isEmpty() ? mailDir() : mailDir() + QStringLiteral("/.") + folder;
        QFile file(dir + QStringLiteral("/cur/") + name);
        if (file.open(QIODevice::WriteOnly))
            file.write(content);
        return name;
    }

private:
    QTemporaryDir m_dir;
    QString m_profilesPath;
};

} // namespace quorvel::test
