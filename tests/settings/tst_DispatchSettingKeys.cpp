/*
 * Tests DispatchSettingKeys, which reads and sets the fields of a DispatchSettings value by key
 * name. keys() gives the fixed list of key names. set() parses one text into the matching field,
 * normalises some values and throws QuorvelError on text it refuses. text() gives a key's value
 * back as text and masks the password. Each case starts from the filled value made by
 * storedSettings(), and the set() cases also check that no other key changed, or that nothing
 * changed when set() threw. The last case writes and reads the settings through SettingsStore to
 * check how a password set by name is stored.
 */
#include "common/QuorvelError.h"
#include "settings/DispatchSettingKeys.h"
#include "settings/SettingsFolder.h"
#include "settings/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using quorvel::QuorvelError;
using quorvel::settings::DispatchSettingKeys;
using quorvel::settings::DispatchSettings;
using quorvel::settings::SettingsFolder;
using quorvel::settings::SettingsStore;

namespace {

// Builds one fully filled settings value, so every key has a known text to compare against. Two
// calls give equal values, which lets a case build an untouched copy after changing its own.
DispatchSettings storedSettings()
{
    DispatchSettings s;
    s.smtpServer = QStringLiteral("mail.example.com");
    s.loginRequired = QStringLiteral("true");
    s.smtpUser = QStringLiteral("payroll");
    s.smtpSecurity = QStringLiteral("None");
    s.smtpPort = QStringLiteral("25");
    s.subjectTemplate = QStringLiteral("Payslip <#M>/<#YEAR>");
    s.senderAddress = QStringLiteral("payroll@example.com");
    s.smtpPassword = QStringLiteral("secret");
    s.datapath = QStringLiteral("Office (Network)");
    // The file type is already PDF here, so the PDF that the ENCRYPTEDPDF and PDFFORMAT keys force
    // leaves FILETYPE equal in setsOneKey's comparison loop. formatKeysFixTheFileType starts from
    // TXT instead, so that the change shows.
    s.fileType = QStringLiteral("PDF");
    s.encryptedPDF = QStringLiteral("YES");
    s.PdfFormat = QStringLiteral("PDF");
    // This is non-empty so that the "temp dir empty" row, which reads back
    // SettingsFolder::defaultPath(), is a real change.
    s.tempDir = QStringLiteral("/srv/quorvel");
    return s;
}

} // namespace

// Each private slot is one case; QTest runs a slot's _data function first and calls the slot once
// per row.
class TestDispatchSettingKeys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keysFollowTheWriteOrder()
    {
        // The order is part of the contract, not just the set of names. The comparison loops in
        // the other cases walk this list, so a key left out of it would go unchecked there.
        QCOMPARE(DispatchSettingKeys::keys(),
                 QStringList({"SMTP", "NAME", "PORT", "SSLMODE", "LOGINREQUIRED", "TEMPDIR", "EMAIL", "PWD",
                              "DATAPATH", "FILETYPE", "ENCRYPTEDPDF", "PDFFORMAT", "SUBJECT", "CAFILE",
                              "MAXPERCONNECTION", "PDFENCRYPTION"}));
    }

    // Each row sets one key and names the key to read back and the text expected. Key names match
    // in any case ("smtp", "SslMode"), so expectedKey holds the upper-case form that setsOneKey
    // compares under. Some texts are normalised: "No" becomes "NO", "dot matrix" becomes
    // "DOSMODE", "Graphical" becomes "PDF", "007" becomes "7", "aes256" becomes "AES256", and an
    // empty TEMPDIR reads back as the default folder. PORT and SSLMODE are kept exactly as typed,
    // with no check.
    void setsOneKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedKey"); // the key read back
        QTest::addColumn<QString>("expected");

        QTest::newRow("server") << "SMTP"
                                << "smtp.example.org"
                                << "SMTP"
                                << "smtp.example.org";
        QTest::newRow("server emptied") << "SMTP"
                                        << ""
                                        << "SMTP"
                                        << "";
        QTest::newRow("key in any case") << "smtp"
                                         << "10.0.0.1"
                                         << "SMTP"
                                         << "10.0.0.1";
        QTest::newRow("port unchecked") << "PORT"
                                        << "twenty-five"
                                        << "PORT"
                                        << "twenty-five";
        QTest::newRow("ssl typed") << "SSLMODE"
                                   << "N"
                                   << "SSLMODE"
                                   << "N";
        QTest::newRow("ssl listed") << "SslMode"
                                    << "Use StartTLS"
                                    << "SSLMODE"
                                    << "Use StartTLS";
        QTest::newRow("login on") << "LOGINREQUIRED"
                                  << "true"
                                  << "LOGINREQUIRED"
                                  << "true";
        QTest::newRow("login off") << "LOGINREQUIRED"
                                   << "false"
                                   << "LOGINREQUIRED"
                                   << "false";
        QTest::newRow("sender") << "EMAIL"
                                << "hr@example.org"
                                << "EMAIL"
                                << "hr@example.org";
        QTest::newRow("login name") << "NAME"
                                    << "ADMIN"
                                    << "NAME"
                                    << "ADMIN";
        QTest::newRow("lotus location") << "DATAPATH"
                                        << "NAMES.NSF"
                                        << "DATAPATH"
                                        << "NAMES.NSF";
        QTest::newRow("subject with tags") << "SUBJECT"
                                           << "Pay <#COM>"
                                           << "SUBJECT"
                                           << "Pay <#COM>";
        QTest::newRow("encrypted no") << "ENCRYPTEDPDF"
                                      << "NO"
                                      << "ENCRYPTEDPDF"
                                      << "NO";
        QTest::newRow("encrypted dialog caption") << "ENCRYPTEDPDF"
                                                  << "No"
                                                  << "ENCRYPTEDPDF"
                                                  << "NO";
        QTest::newRow("encrypted lower case") << "ENCRYPTEDPDF"
                                              << "yes"
                                              << "ENCRYPTEDPDF"
                                              << "YES";
        QTest::newRow("format dosmode") << "PDFFORMAT"
                                        << "DOSMODE"
                                        << "PDFFORMAT"
                                        << "DOSMODE";
        QTest::newRow("format dot matrix") << "PDFFORMAT"
                                           << "dot matrix"
                                           << "PDFFORMAT"
                                           << "DOSMODE";
        QTest::newRow("format graphical") << "PDFFORMAT"
                                          << "Graphical"
                                          << "PDFFORMAT"
                                          << "PDF";
        QTest::newRow("file type") << "FILETYPE"
                                   << "pdf"
                                   << "FILETYPE"
                                   << "PDF";
        QTest::newRow("temp dir") << "TEMPDIR"
                                  << "/var/tmp/q"
                                  << "TEMPDIR"
                                  << "/var/tmp/q";
        QTest::newRow("message limit") << "MAXPERCONNECTION"
                                       << "40"
                                       << "MAXPERCONNECTION"
                                       << "40";
        QTest::newRow("message limit leading zeros") << "maxperconnection"
                                                     << "007"
                                                     << "MAXPERCONNECTION"
                                                     << "7";
        QTest::newRow("no message limit") << "MAXPERCONNECTION"
                                          << "0"
                                          << "MAXPERCONNECTION"
                                          << "0";
        QTest::newRow("cipher in any case") << "PDFENCRYPTION"
                                            << "aes256"
                                            << "PDFENCRYPTION"
                                            << "AES256";
        QTest::newRow("cipher back to the default") << "pdfencryption"
                                                    << "AES128"
                                                    << "PDFENCRYPTION"
                                                    << "AES128";
        QTest::newRow("certificate cleared") << "CAFILE"
                                             << ""
                                             << "CAFILE"
                                             << "";
        QTest::newRow("temp dir empty") << "TEMPDIR"
                                        << ""
                                        << "TEMPDIR" << SettingsFolder::defaultPath();
    }

    // Sets one key on the filled settings, reads it back under its upper-case name, then compares
    // every other key with a fresh storedSettings().
    void setsOneKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, expectedKey);
        QFETCH(QString, expected);

        DispatchSettings s = storedSettings();
        DispatchSettingKeys::set(s, key, text);
        QCOMPARE(DispatchSettingKeys::text(s, expectedKey), expected);

        // Nothing but the key itself (and the file type that the format keys always fix) changes.
        const DispatchSettings before = storedSettings();
        // The loop uses expectedKey rather than key because key may be in lower case, and keys()
        // holds only upper-case names.
        for (const QString& other : DispatchSettingKeys::keys()) {
            // PWD is skipped because text() shows only a mask for it, which could hide a change;
            // the plain field is compared below instead.
            if (other != expectedKey && other != QLatin1String("PWD"))
                QCOMPARE(DispatchSettingKeys::text(s, other), DispatchSettingKeys::text(before, other));
        }
        // Compares the field directly, since two different passwords would both read as
        // "********".
        QCOMPARE(s.smtpPassword, before.smtpPassword);
    }

    // Like a save of the "Setting Dialog", either choice also fixes the file type.
    void formatKeysFixTheFileType()
    {
        // Each pair starts from a default DispatchSettings whose file type is TXT, so the forced
        // PDF is visible.
        const std::pair<const char*, const char*> settings[] = {{"ENCRYPTEDPDF", "NO"},
                                                                {"PDFFORMAT", "DOSMODE"}};
        for (const auto& [key, value] : settings) {
            DispatchSettings s;
            s.fileType = QStringLiteral("TXT");
            DispatchSettingKeys::set(s, QString::fromLatin1(key), QString::fromLatin1(value));
            QCOMPARE(s.fileType, QStringLiteral("PDF"));
        }
    }

    // Each row gives a key, a text that set() must refuse, and a part of the error text. MAILFILE
    // is reported as unknown just like an invented key. LOGINREQUIRED takes only lower-case "true"
    // or "false". MAXPERCONNECTION needs a whole number of 0 or more that fits, so empty text,
    // "-1", "10 mails" and 99999999999 all fail. CAFILE must name a readable file that holds a PEM
    // certificate. A value with a line break is refused for any key.
    void refusesWhatNoDialogCouldSet_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");

        QTest::newRow("unknown key") << "RELAY_INTERVAL"
                                     << "100"
                                     << "Unknown setting \"RELAY_INTERVAL\"";
        QTest::newRow("mail file is not stored") << "MAILFILE"
                                                 << "mail.nsf"
                                                 << "Unknown setting \"MAILFILE\"";
        QTest::newRow("login yes") << "LOGINREQUIRED"
                                   << "yes"
                                   << "Invalid value \"yes\" for setting LOGINREQUIRED";
        QTest::newRow("login in upper case") << "LOGINREQUIRED"
                                             << "TRUE"
                                             << "Invalid value \"TRUE\" for setting LOGINREQUIRED";
        QTest::newRow("encrypted other") << "ENCRYPTEDPDF"
                                         << "Y"
                                         << "Invalid value \"Y\" for setting ENCRYPTEDPDF";
        QTest::newRow("format other") << "PDFFORMAT"
                                      << "TEXT"
                                      << "Invalid value \"TEXT\" for setting PDFFORMAT";
        QTest::newRow("file type other") << "FILETYPE"
                                         << "DOC"
                                         << "Invalid value \"DOC\" for setting FILETYPE";
        QTest::newRow("negative message limit")
            << "MAXPERCONNECTION"
            << "-1"
            << "Invalid value \"-1\" for setting MAXPERCONNECTION: use a whole "
               "number of 0 or more (0: no limit)";
        QTest::newRow("message limit with a unit")
            << "MAXPERCONNECTION"
            << "10 mails"
            << "Invalid value \"10 mails\" for setting MAXPERCONNECTION";
        QTest::newRow("message limit too large")
            << "MAXPERCONNECTION"
            << "99999999999"
            << "Invalid value \"99999999999\" for setting MAXPERCONNECTION";
        QTest::newRow("cipher spelled with a dash")
            << "PDFENCRYPTION"
            << "AES-256"
            << "Invalid value \"AES-256\" for setting PDFENCRYPTION: use AES128 or AES256";
        QTest::newRow("cipher of another kind") << "PDFENCRYPTION"
                                                << "RC4"
                                                << "Invalid value \"RC4\" for setting PDFENCRYPTION";
        QTest::newRow("empty message limit") << "MAXPERCONNECTION"
                                             << ""
                                             << "Invalid value \"\" for setting MAXPERCONNECTION";
        QTest::newRow("certificate missing")
            << "CAFILE"
            << "/nonexistent/relay.pem"
            << "Invalid value \"/nonexistent/relay.pem\" for setting CAFILE: "
               "use the path of a PEM certificate file, or \"\" for none (no "
               "readable file is there)";
        QTest::newRow("certificate is a folder") << "CAFILE"
                                                 << "/"
                                                 << "(no readable file is there)";
        // The test's own CMakeLists.txt from its source folder serves as a file that exists and
        // can be read but holds no certificate.
        QTest::newRow("certificate not PEM")
            << "CAFILE" << QStringLiteral(QT_TESTCASE_SOURCEDIR "/CMakeLists.txt")
            << "(the file holds no PEM certificate)";
        // With a line break allowed, the text after it could stand as a separate key line in the
        // written settings file.
        QTest::newRow("subject line break") << "SUBJECT"
                                            << "Pay\r\nPWD=x"
                                            << "cannot hold a line break";
        QTest::newRow("server line break") << "SMTP"
                                           << "a\nb"
                                           << "cannot hold a line break";
    }

    // Checks that a refused set() throws with the expected text and leaves every key as it was
    // stored.
    void refusesWhatNoDialogCouldSet()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        QFETCH(QString, message);

        DispatchSettings s = storedSettings();
        try {
            DispatchSettingKeys::set(s, key, text);
            // QFAIL returns from the test function rather than throwing, so the catch below never
            // swallows it; reaching it means set() accepted the text.
            QFAIL("no error raised");
        } catch (const QuorvelError& e) {
            // The check uses contains rather than equality so that a row can give just the
            // distinctive part of a long message; QVERIFY2 prints the whole text if it fails.
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        }
        for (const QString& other : DispatchSettingKeys::keys())
            QCOMPARE(DispatchSettingKeys::text(s, other), DispatchSettingKeys::text(storedSettings(), other));
    }

    // The command line and the desktop program start in different folders, so a relative path is
    // stored as the absolute one it named.
    void certificateFileIsStoredAbsolute()
    {
        // The file holds only the BEGIN and END lines around a short body, which is enough for
        // set() to accept it as PEM here.
        QTemporaryDir dir;
        QFile pem(dir.filePath(QStringLiteral("relay.pem")));
        QVERIFY(pem.open(QIODevice::WriteOnly));
        pem.write("subject=CN=relay\n-----BEGIN CERTIFICATE-----\nMIIB\n-----END CERTIFICATE-----\n");
        pem.close();
        const QString previous = QDir::currentPath();
        // Moves into the temporary folder so that the relative name "relay.pem" resolves to the
        // file just written.
        QVERIFY(QDir::setCurrent(dir.path()));
        DispatchSettings s = storedSettings();
        DispatchSettingKeys::set(s, QStringLiteral("CAFILE"), QStringLiteral("relay.pem"));
        // Restores the folder before the comparison, because a failing QCOMPARE returns at once
        // and would otherwise leave the process in the temporary folder.
        QDir::setCurrent(previous);
        QCOMPARE(DispatchSettingKeys::text(s, QStringLiteral("CAFILE")), QFileInfo(pem).absoluteFilePath());
    }

    // text(PWD) gives a fixed mask while a password is stored and "(not set)" once an empty text
    // clears it; the lower-case "pwd" also checks that the key matches in any case.
    void neverShowsThePassword()
    {
        DispatchSettings s = storedSettings();
        QCOMPARE(DispatchSettingKeys::text(s, QStringLiteral("PWD")), QStringLiteral("********"));
        DispatchSettingKeys::set(s, QStringLiteral("pwd"), QString());
        QCOMPARE(DispatchSettingKeys::text(s, QStringLiteral("PWD")), QStringLiteral("(not set)"));
    }

    // A password set by name is held in plain text and written scrambled, as one typed in the dialog.
    void passwordSetByNameIsStoredScrambled()
    {
        // The password set by name must sit in smtpPassword as plain text. SettingsStore().write
        // must not put that text into the file, and read() must recover it.
        QTemporaryDir dir;
        const QString ini = dir.filePath(QStringLiteral("quorvel_01.ini"));
        DispatchSettings s = storedSettings();
        DispatchSettingKeys::set(s, QStringLiteral("PWD"), QStringLiteral("n3w pass"));
        QCOMPARE(s.smtpPassword, QStringLiteral("n3w pass"));
        SettingsStore().write(ini, s);

        QFile file(ini);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The check only shows that the plain text is absent from the raw bytes; it does not check
        // any particular scrambled form.
        QVERIFY(!file.readAll().contains("n3w pass"));
        DispatchSettings back;
        SettingsStore().read(ini, QStringLiteral("ADMIN"), back);
        QCOMPARE(back.smtpPassword, QStringLiteral("n3w pass"));
    }
};

// Creates a main() that runs the class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestDispatchSettingKeys)
#include "tst_DispatchSettingKeys.moc"
