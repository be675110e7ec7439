/*
 * Tests StoreAddress::parse on IMAP, IMAPS and Maildir profile texts, and the modified UTF-7
 * folder-name coding in mutf7. Each accepted text is checked field by field and must parse back to
 * an equal address from its own uri(). Each refused text must throw MapiError with
 * MAPI_E_INVALID_PARAMETER, quoting the input and a reason. The mutf7 rows must encode and decode
 * in both directions, and a separate test checks that decoding tolerates malformed input.
 */
#include "transport/mapi/MapiError.h"
#include "transport/mapi/store/ModifiedUtf7.h"
#include "transport/mapi/store/StoreAddress.h"

#include <QDir>
#include <QTest>

using namespace quorvel::transport::mapi;

// The profile's text of a mail store, and the folder-name spelling both stores share.
class TestStoreAddress : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void parses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("uri");
        const int imap = int(StoreAddress::Kind::Imap);
        const int imaps = int(StoreAddress::Kind::Imaps);
        // Without a port the scheme's default is used, 143 for imap and 993 for imaps, and uri()
        // writes it out.
        QTest::newRow("imap") << "imap://payroll@mail.example.com" << imap << "payroll"
                              << "mail.example.com" << 143 << "imap://payroll@mail.example.com:143";
        QTest::newRow("imaps") << "imaps://payroll@mail.example.com" << imaps << "payroll"
                               << "mail.example.com" << 993 << "imaps://payroll@mail.example.com:993";
        // The scheme is matched regardless of case, and a trailing slash is dropped.
        QTest::newRow("port") << "IMAP://payroll@127.0.0.1:1143/" << imap << "payroll"
                              << "127.0.0.1" << 1143 << "imap://payroll@127.0.0.1:1143";
        // The host follows the last @, so a user that is itself a mail address keeps its own @.
        QTest::newRow("mail address as user")
            << "imaps://payroll@example.com@mail.example.com:10993" << imaps << "payroll@example.com"
            << "mail.example.com" << 10993 << "imaps://payroll@example.com@mail.example.com:10993";
        // The user is percent-decoded and written decoded by uri(). Parsing that uri again splits
        // at the last @, so it still yields pay@roll.
        QTest::newRow("percent-encoded user") << "imap://pay%40roll@host" << imap << "pay@roll"
                                              << "host" << 143 << "imap://pay@roll@host:143";
        // Brackets mark an IPv6 host. host() returns it without them and uri() puts them back.
        QTest::newRow("ipv6") << "imaps://payroll@[::1]:993" << imaps << "payroll"
                              << "::1" << 993 << "imaps://payroll@[::1]:993";
    }
    void parses()
    {
        QFETCH(QString, text);
        QFETCH(int, kind);
        QFETCH(QString, user);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, uri);
        const StoreAddress address = StoreAddress::parse(text);
        QCOMPARE(int(address.kind()), kind);
        QCOMPARE(address.user(), user);
        QCOMPARE(address.host(), host);
        QCOMPARE(int(address.port()), port);
        QCOMPARE(address.uri(), uri);
        // The IMAP rows all need a password; the Maildir address below does not.
        QVERIFY(address.needsPassword());
        QCOMPARE(StoreAddress::parse(address.uri()), address);
    }

    void maildirPaths()
    {
        // A trailing slash is removed from the path.
        StoreAddress address = StoreAddress::parse(QStringLiteral("maildir:/srv/mail/payroll/"));
        QCOMPARE(address.kind(), StoreAddress::Kind::Maildir);
        QCOMPARE(address.path(), QStringLiteral("/srv/mail/payroll"));
        QCOMPARE(address.uri(), QStringLiteral("maildir:/srv/mail/payroll"));
        QVERIFY(!address.needsPassword());
        // A leading ~ is expanded to the home folder.
        QCOMPARE(StoreAddress::parse(QStringLiteral("maildir:~/Maildir")).path(),
                 QDir::homePath() + "/Maildir");
        // A relative path is resolved against the second argument and cleaned: /srv/quorvel with
        // Mail/../Maildir gives /srv/quorvel/Maildir. Without that argument it is refused, as the
        // relative maildir row shows.
        QCOMPARE(
            StoreAddress::parse(QStringLiteral("maildir:Mail/../Maildir"), QStringLiteral("/srv/quorvel"))
                .path(),
            QStringLiteral("/srv/quorvel/Maildir"));
    }

    void refuses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        // Each row gives a fragment the error text must contain, so the wording of these messages
        // is part of what is tested.
        QTest::newRow("empty") << ""
                               << "maildir:, imap:// or imaps://";
        QTest::newRow("pop3") << "pop3://payroll@host"
                              << "maildir:, imap:// or imaps://";
        QTest::newRow("relative maildir") << "maildir:Maildir"
                                          << "absolute";
        QTest::newRow("no maildir path") << "maildir:"
                                         << "missing";
        QTest::newRow("no user") << "imap://mail.example.com"
                                 << "user";
        QTest::newRow("empty user") << "imap://@mail.example.com"
                                    << "user";
        QTest::newRow("no host") << "imaps://payroll@"
                                 << "server";
        QTest::newRow("no port") << "imaps://payroll@host:"
                                 << "port";
        // Port 0 and port 70000 are refused, as are the empty and the non-numeric port in the
        // neighbouring rows.
        QTest::newRow("port zero") << "imaps://payroll@host:0"
                                   << "port";
        QTest::newRow("port too big") << "imaps://payroll@host:70000"
                                      << "port";
        QTest::newRow("port text") << "imaps://payroll@host:imap"
                                   << "port";
        // An IMAP address names a server only; a folder path after it is refused.
        QTest::newRow("path") << "imaps://payroll@host/INBOX"
                              << "server name";
        QTest::newRow("bad ipv6") << "imaps://payroll@[nope]:993"
                                  << "IPv6";
    }
    void refuses()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        try {
            StoreAddress::parse(text);
            QFAIL("parsed");
        } catch (const MapiError& error) {
            QCOMPARE(error.code(), MAPI_E_INVALID_PARAMETER);
            // The input must appear in double quotes in the error text.
            QVERIFY2(error.text().contains(QStringLiteral("\"%1\"").arg(text)), qPrintable(error.text()));
            QVERIFY2(error.text().contains(why), qPrintable(error.text()));
        }
    }

    void modifiedUtf7_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("encoded");
        QTest::newRow("ascii") << "Sent Items" << QByteArray("Sent Items");
        // & opens an encoded run, so a literal & is written as &-.
        QTest::newRow("ampersand") << "Tom & Jerry" << QByteArray("Tom &- Jerry");
        QTest::newRow("umlaut") << "Gehälter" << QByteArray("Geh&AOQ-lter");
        // Non-ASCII runs are encoded between & and -, and decoding must give the name back
        // exactly.
        QTest::newRow("rfc 3501") << "~peter/mail/台北/日本語"
                                  << QByteArray("~peter/mail/&U,BTFw-/&ZeVnLIqe-");
        // A character beyond 16 bits is encoded as its surrogate pair inside one run.
        QTest::newRow("astral") << "Post 📬" << QByteArray("Post &2D3c7A-");
    }
    void modifiedUtf7()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, encoded);
        QCOMPARE(mutf7::encode(name), encoded);
        QCOMPARE(mutf7::decode(encoded), name);
    }
    void modifiedUtf7Lenient()
    {
        // Decoding is lenient: a run with no closing - is kept as written, and text that is
        // already non-ASCII passes through unchanged.
        QCOMPARE(mutf7::decode("Geh&AOQ"), QStringLiteral("Geh&AOQ"));
        QCOMPARE(mutf7::decode("Gehälter"), QStringLiteral("Gehälter"));
    }
};

QTEST_GUILESS_MAIN(TestStoreAddress)
#include "tst_StoreAddress.moc"
