/*
 * Checks SettingsStore, which reads and writes a company's INI-style settings file with [IP],
 * [PROFILE] and [FIELD] sections. read fills DispatchSettings with defaults and then applies each
 * known key by its own rule. It throws QuorvelError at the first bad value, with the fields set
 * before it already applied. write keeps the file's other lines, writes with CRLF line endings and
 * stores the password scrambled. It leaves the file untouched when it refuses, and ends with the
 * file readable by its owner only. init gives each test a fresh file path inside one temporary
 * folder that all tests share.
 */
#include "common/QuorvelError.h"
#include "settings/DispatchSettings.h"
#include "settings/SettingsStore.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using quorvel::QuorvelError;
using quorvel::settings::DispatchSettings;
using quorvel::settings::PdfEncryption;
using quorvel::settings::PdfEncryptionText;
using quorvel::settings::SettingsStore;
using quorvel::test::fileMode;
using quorvel::test::readBytes;
using quorvel::test::writeBytes;

namespace {

// Passed to every read: it becomes username when the file has no NAME key.
const QString kUser = QStringLiteral("ADMIN");

// Every field the settings file touches, as text, so that tables can name the field they check.
QString field(const DispatchSettings& s, const QString& name)
{
    // Keyed by this test's field names, not by the file's keys. Booleans appear as "true"/"false"
    // and numbers in decimal. tempDir and MAILFILE are left out, so no table can name them.
    const QHash<QString, QString> fields = {
        {"smtpip", s.smtpServer},
        {"loginRequired", s.loginRequired},
        {"username", s.smtpUser},
        {"SSLMODE", s.smtpSecurity},
        {"MAIL_port", s.smtpPort},
        {"vSubject", s.subjectTemplate},
        {"isRelayEnabled", s.isRelayEnabled ? "true" : "false"},
        {"relayInterval", QString::number(s.relayInterval)},
        {"isRelayTimerActive", s.isRelayTimerActive ? "true" : "false"},
        {"emailusr", s.senderAddress},
        {"UserPass", s.smtpPassword},
        {"datapath", s.datapath},
        {"vUseProt", QString::number(s.vUseProt)},
        {"fileType", s.fileType},
        {"encryptedPDF", s.encryptedPDF},
        {"PdfFormat", s.PdfFormat},
        {"pdfReader", s.pdfReader},
        {"fieldKeyCount", QString::number(s.fieldKeyCount)},
        {"caFile", s.caFile},
        {"maxMessagesPerConnection", QString::number(s.maxMessagesPerConnection)},
        {"pdfEncryption", PdfEncryptionText::of(s.pdfEncryption)},
    };
    // Catches a misspelt table name in debug builds; without the assert an unknown name would just
    // give an empty string.
    Q_ASSERT(fields.contains(name));
    return fields.value(name);
}

// Gives every stored field a value that differs from its default. The subject holds ';' and
// quotes, the data path holds spaces and brackets, and MAILFILE is set so that tests can show it
// is never written.
DispatchSettings everyStoredField()
{
    DispatchSettings s;
    s.smtpServer = QStringLiteral("smtp.example.com");
    s.loginRequired = QStringLiteral("true");
    s.smtpUser = QStringLiteral("payroll");
    s.smtpSecurity = QStringLiteral("Use StartTLS");
    s.smtpPort = QStringLiteral("587");
    s.subjectTemplate = QStringLiteral("Payslip for <#PERIOD>; \"confidential\"");
    s.senderAddress = QStringLiteral("payroll@example.com");
    s.smtpPassword = QStringLiteral("Secret#1");
    s.datapath = QStringLiteral("Office (Network)");
    s.vUseProt = 3;
    s.fileType = QStringLiteral("PDF");
    s.encryptedPDF = QStringLiteral("NO");
    s.PdfFormat = QStringLiteral("DOSMODE");
    s.pdfReader = QStringLiteral("C:\\Reader\\reader.exe");
    s.tempDir = QStringLiteral("/srv/quorvel");
    s.MAILFILE = QStringLiteral("mail/payroll.nsf");
    s.caFile = QStringLiteral("/srv/quorvel/relay-ca.pem");
    s.maxMessagesPerConnection = 25;
    s.pdfEncryption = PdfEncryption::Aes256;
    return s;
}

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
private:
    // Lives as long as the test object, so all tests share one folder while init clears the file.
    QTemporaryDir m_dir;
    QString m_path;
    SettingsStore m_store;

private Q_SLOTS:
    // Runs before each test function and each data row, so no row sees a file left by an earlier
    // one.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("quorvel_01.ini"));
        QFile::remove(m_path);
    }

    void newCompanyGetsEveryDefault()
    {
        DispatchSettings s;
        // Non-default values set before the read show that read resets fields to defaults instead
        // of keeping what was there.
        s.isRelayEnabled = true; // left over from an earlier showing
        s.vUseProt = 9;
        m_store.read(m_path, kUser, s);
        const QList<std::pair<QString, QString>> expected = {
            {"smtpip", "N"},
            {"loginRequired", "N"},
            {"username", kUser},
            {"SSLMODE", "N"},
            {"MAIL_port", "N"},
            {"vSubject", ""},
            {"isRelayEnabled", "false"},
            {"relayInterval", "5000"},
            {"isRelayTimerActive", "false"},
            {"emailusr", "NONE"},
            {"UserPass", ""}, // "N": no password, not the password "N"
            {"datapath", ""},
            {"vUseProt", "0"},
            {"fileType", "PDF"},
            {"encryptedPDF", "YES"},
            {"PdfFormat", "PDF"},
            {"pdfReader", "N"},
            {"fieldKeyCount", "0"},
            {"caFile", ""},
            {"maxMessagesPerConnection", "0"},
        };
        // On failure the message names the field and the value it actually holds.
        for (const auto& [name, value] : expected)
            QVERIFY2(field(s, name) == value, qPrintable(name + " is " + field(s, name)));
    }

    void missingPasswordStaysNAfterAReadWriteCycle()
    {
        DispatchSettings s;
        m_store.read(m_path, kUser, s);
        m_store.write(m_path, s);
        // No file existed, so this is the full output for a default profile. [IP] comes first, a
        // missing password is written as PWD=N, TEMPDIR is written even when empty, and there are
        // no relay keys or [FIELD] section.
        QCOMPARE(readBytes(m_path),
                 QByteArray("[IP]\r\nSMTP=N\r\n[PROFILE]\r\nNAME=ADMIN\r\nPORT=N\r\nSSLMODE=N\r\n"
                            "LOGINREQUIRED=N\r\nTEMPDIR=\r\nEMAIL=NONE\r\nPWD=N\r\nDATAPATH=\r\n"
                            "PROTOCOL=0\r\nFILETYPE=PDF\r\nENCRYPTEDPDF=YES\r\nPDFFORMAT=PDF\r\n"
                            "PDFReader=N\r\nSUBJECT=\r\n"));
    }

    void everyStoredKeyRoundTrips()
    {
        const DispatchSettings written = everyStoredField();
        m_store.write(m_path, written);
        const QByteArray bytes = readBytes(m_path);
        // The password is stored only in scrambled form ending in '$'. Neither the typed password
        // nor MAILFILE appears anywhere in the file.
        QVERIFY(bytes.contains("\r\nPWD=6B5452435D471604$\r\n"));
        QVERIFY(!bytes.contains("Secret"));
        QVERIFY(!bytes.contains("payroll.nsf"));
        QVERIFY(bytes.contains("\r\nTEMPDIR=/srv/quorvel\r\n"));
        // The three relay keys were set, so they are appended after SUBJECT at the end of the
        // profile.
        QVERIFY(bytes.endsWith(
            "\r\nCAFILE=/srv/quorvel/relay-ca.pem\r\nMAXPERCONNECTION=25\r\nPDFENCRYPTION=AES256\r\n"));

        DispatchSettings read;
        m_store.read(m_path, kUser, read);
        // The relay flags, relayInterval and fieldKeyCount are left out because write does not
        // store them.
        for (const char* name :
             {"smtpip", "loginRequired", "username", "SSLMODE", "MAIL_port", "vSubject", "emailusr",
              "UserPass", "datapath", "vUseProt", "fileType", "encryptedPDF", "PdfFormat", "pdfReader",
              "caFile", "maxMessagesPerConnection", "pdfEncryption"})
            QVERIFY2(field(read, name) == field(written, name), name);
        // TEMPDIR is in the file, yet read leaves tempDir empty.
        QVERIFY(read.tempDir.isEmpty()); // recorded, never read back
    }

    void writeKeepsTheRestOfTheFile()
    {
        // Starts from a file with LF endings, a comment, lowercase section and key names, an
        // unknown key, a blank line and a [FIELD] section, but no [IP] section.
        writeBytes(m_path,
                   "; site notes\n[profile]\nRELAY_ENABLED=Y\npdfreader=old\nname=x\n\n[FIELD]\nA=1\n");
        m_store.write(m_path, everyStoredField());
        const QByteArray bytes = readBytes(m_path);
        // Existing keys are replaced in place and keep their own spelling ("pdfreader", "name").
        // The comment and unknown keys stay where they were, and every line is turned into CRLF.
        QVERIFY(bytes.startsWith(
            "; site notes\r\n[profile]\r\nRELAY_ENABLED=Y\r\npdfreader=C:\\Reader\\reader.exe\r\n"
            "name=payroll\r\nPORT=587\r\n"));
        // New profile keys go at the end of their section, before its blank line. The missing [IP]
        // section is appended after [FIELD].
        QVERIFY(bytes.endsWith(
            "SUBJECT=Payslip for <#PERIOD>; \"confidential\"\r\nCAFILE=/srv/quorvel/relay-ca.pem\r\n"
            "MAXPERCONNECTION=25\r\nPDFENCRYPTION=AES256\r\n\r\n[FIELD]\r\nA=1\r\n[IP]\r\nSMTP=smtp.example."
            "com\r\n"));
        // The key may appear under only one spelling, so it is not added again as "PDFReader".
        QCOMPARE(bytes.count("PDFReader") + bytes.count("pdfreader"), 1);
    }

    // The relay's keys are left out of the files of companies that never set them, but once in a file
    // they follow every change, back to the default.
    void relayKeysAreWrittenWhenSetOrAlreadyInTheFile()
    {
        // The first write puts the relay keys in the file. Once they are there, setting them back
        // to defaults must still write them.
        DispatchSettings s = everyStoredField();
        m_store.write(m_path, s);
        s.caFile.clear();
        s.maxMessagesPerConnection = 0;
        s.pdfEncryption = PdfEncryption::Aes128;
        m_store.write(m_path, s);
        QVERIFY(readBytes(m_path).endsWith("\r\nCAFILE=\r\nMAXPERCONNECTION=0\r\nPDFENCRYPTION=AES128\r\n"));
        // Starting the read from non-default values proves that the defaults read back came from
        // the file.
        DispatchSettings read = everyStoredField();
        m_store.read(m_path, kUser, read);
        QCOMPARE(read.caFile, QString());
        QCOMPARE(read.maxMessagesPerConnection, 0);
        QCOMPARE(read.pdfEncryption, PdfEncryption::Aes128);
    }

    void keysAreAppliedWithTheirRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // ENCRYPTEDPDF keeps any text as written, while FILETYPE is always read as PDF.
        QTest::newRow("ENCRYPTEDPDF NO survives")
            << QByteArray("[PROFILE]\nENCRYPTEDPDF=NO\n") << "encryptedPDF"
            << "NO";
        QTest::newRow("ENCRYPTEDPDF other text kept")
            << QByteArray("[PROFILE]\nENCRYPTEDPDF=yes\n") << "encryptedPDF"
            << "yes";
        QTest::newRow("FILETYPE always PDF") << QByteArray("[PROFILE]\nFILETYPE=DOC\n") << "fileType"
                                             << "PDF";
        // Only the exact uppercase DOSMODE is kept; any other PDFFORMAT becomes PDF.
        QTest::newRow("DOSMODE kept") << QByteArray("[PROFILE]\nPDFFORMAT=DOSMODE\n") << "PdfFormat"
                                      << "DOSMODE";
        QTest::newRow("dosmode is not DOSMODE") << QByteArray("[PROFILE]\nPDFFORMAT=dosmode\n") << "PdfFormat"
                                                << "PDF";
        // Only an uppercase "Y" turns the relay on.
        QTest::newRow("RELAY_ENABLED Y") << QByteArray("[PROFILE]\nRELAY_ENABLED=Y\n") << "isRelayEnabled"
                                         << "true";
        QTest::newRow("RELAY_ENABLED y") << QByteArray("[PROFILE]\nRELAY_ENABLED=y\n") << "isRelayEnabled"
                                         << "false";
        QTest::newRow("RELAY_INTERVAL sets interval")
            << QByteArray("[PROFILE]\nRELAY_INTERVAL=750\n") << "relayInterval"
            << "750";
        // A value with a leading '+' is accepted, and with it the timer is marked active.
        QTest::newRow("RELAY_INTERVAL starts timer")
            << QByteArray("[PROFILE]\nRELAY_INTERVAL=+750\n") << "isRelayTimerActive"
            << "true";
        QTest::newRow("PROTOCOL") << QByteArray("[PROFILE]\nPROTOCOL=-2\n") << "vUseProt"
                                  << "-2";
        QTest::newRow("SUBJECT kept") << QByteArray("[PROFILE]\nSUBJECT=Pay <#PERIOD>\n") << "vSubject"
                                      << "Pay <#PERIOD>";
        QTest::newRow("NAME kept") << QByteArray("[PROFILE]\nNAME=bob\n") << "username"
                                   << "bob";
        // NAME present but empty wins over the user passed to read.
        QTest::newRow("empty NAME is set") << QByteArray("[PROFILE]\nNAME=\n") << "username"
                                           << "";
        QTest::newRow("DATAPATH kept") << QByteArray("[PROFILE]\nDATAPATH=Home\n") << "datapath"
                                       << "Home";
        // A value ending in '$' that unscrambles is decoded, while "Pay2026$" does not unscramble
        // and is kept as written.
        QTest::newRow("scrambled PWD") << QByteArray("[PROFILE]\nPWD=595352$\n") << "UserPass"
                                       << "abc";
        QTest::newRow("PWD written by hand") << QByteArray("[PROFILE]\nPWD=Pay2026$\n") << "UserPass"
                                             << "Pay2026$";
        // Section and key names are matched without regard to case.
        QTest::newRow("case-insensitive names") << QByteArray("[ip]\nsmtp=10.1.1.1\n") << "smtpip"
                                                << "10.1.1.1";
        QTest::newRow("PDFReader spelling") << QByteArray("[PROFILE]\nPDFReader=acro\n") << "pdfReader"
                                            << "acro";
        // CAFILE drops the spaces around the path. PDFENCRYPTION is also trimmed and compared
        // without regard to case, and gives AES128 when absent.
        QTest::newRow("CAFILE") << QByteArray("[PROFILE]\nCAFILE= /etc/q/relay.pem \n") << "caFile"
                                << "/etc/q/relay.pem";
        QTest::newRow("MAXPERCONNECTION")
            << QByteArray("[PROFILE]\nMAXPERCONNECTION=40\n") << "maxMessagesPerConnection"
            << "40";
        QTest::newRow("PDFENCRYPTION in any case")
            << QByteArray("[PROFILE]\nPDFENCRYPTION= aes256 \n") << "pdfEncryption"
            << "AES256";
        QTest::newRow("PDFENCRYPTION absent") << QByteArray("[PROFILE]\nNAME=x\n") << "pdfEncryption"
                                              << "AES128";
        // Only key=value lines count: the ';' comment and the line without '=' are skipped, which
        // leaves 2.
        QTest::newRow("FIELD keys counted")
            << QByteArray("[FIELD]\nEMP_NO=1\nEMP_NAME=2\n;X=3\nDEPT\n") << "fieldKeyCount"
            << "2";
    }
    void keysAreAppliedWithTheirRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, name);
        QFETCH(QString, expected);
        writeBytes(m_path, content);
        DispatchSettings s;
        m_store.read(m_path, kUser, s);
        QCOMPARE(field(s, name), expected);
    }

    void badIntegerStopsTheReadWithEarlierFieldsApplied_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("message");
        // Read applies keys in the store's own order, not in file order. In the PROTOCOL row
        // NAME=N comes after the bad key, yet username is already N.
        QTest::addColumn<QStringList>("applied");    // field=value pairs set before the failure
        QTest::addColumn<QStringList>("notApplied"); // fields still holding "old"
        QTest::newRow("RELAY_INTERVAL text")
            << QByteArray("RELAY_INTERVAL=5s\n") << "RELAY_INTERVAL in %1: '5s' is not a valid integer value"
            << QStringList{"smtpip=mail", "vSubject=", "isRelayEnabled=true"}
            << QStringList{"emailusr", "UserPass", "datapath", "fileType"};
        QTest::newRow("RELAY_INTERVAL empty")
            << QByteArray("RELAY_INTERVAL=\n") << "RELAY_INTERVAL in %1: '' is not a valid integer value"
            << QStringList{"MAIL_port=N", "isRelayTimerActive=false"} << QStringList{"emailusr"};
        // A value beyond the integer range is refused with the same message rather than cut down.
        QTest::newRow("RELAY_INTERVAL overflow")
            << QByteArray("RELAY_INTERVAL=99999999999\n")
            << "RELAY_INTERVAL in %1: '99999999999' is not a valid integer value"
            << QStringList{"relayInterval=5000"} << QStringList{"emailusr"};
        QTest::newRow("PROTOCOL decimal point")
            << QByteArray("PROTOCOL=1.5\nNAME=N\n") << "PROTOCOL in %1: '1.5' is not a valid integer value"
            << QStringList{"emailusr=N",    "UserPass=",   "datapath=N", "fileType=PDF", "encryptedPDF=YES",
                           "PdfFormat=PDF", "pdfReader=N", "vUseProt=0", "username=N"}
            << QStringList{"fieldKeyCount"};
        QTest::newRow("PROTOCOL hex")
            << QByteArray("PROTOCOL=$10\n") << "PROTOCOL in %1: '$10' is not a valid integer value"
            << QStringList{"vUseProt=0"} << QStringList{};
        QTest::newRow("MAXPERCONNECTION text")
            << QByteArray("MAXPERCONNECTION=ten\nCAFILE=/etc/q/relay.pem\n")
            << "MAXPERCONNECTION in %1: 'ten' is not a valid integer value"
            << QStringList{"emailusr=NONE", "fieldKeyCount=1", "caFile=/etc/q/relay.pem",
                           "maxMessagesPerConnection=0"}
            << QStringList{};
        // -5 parses as an integer but is refused by the range rule, with its own message.
        QTest::newRow("MAXPERCONNECTION negative")
            << QByteArray("MAXPERCONNECTION=-5\n")
            << "MAXPERCONNECTION in %1: '-5' is not a valid number of messages per connection (0 or more; 0 "
               "for no limit)"
            << QStringList{"maxMessagesPerConnection=0"} << QStringList{};
        // A typo must not quietly weaken the protection the office chose.
        QTest::newRow("PDFENCRYPTION unknown")
            << QByteArray("PDFENCRYPTION=AES-256\n")
            << "PDFENCRYPTION in %1: 'AES-256' is not a PDF encryption (use AES128 or AES256)"
            << QStringList{"caFile=", "pdfEncryption=AES128"} << QStringList{};
    }
    void badIntegerStopsTheReadWithEarlierFieldsApplied()
    {
        QFETCH(QByteArray, profile);
        QFETCH(QString, message);
        QFETCH(QStringList, applied);
        QFETCH(QStringList, notApplied);
        // The row's keys land in [PROFILE] after RELAY_ENABLED=Y, with [IP] before them and one
        // [FIELD] key after.
        writeBytes(m_path, "[IP]\nSMTP=mail\n[PROFILE]\nRELAY_ENABLED=Y\n" + profile + "[FIELD]\nA=1\n");

        DispatchSettings s;
        // The "old" values and -1 mark fields that read never reached before it threw.
        s.senderAddress = s.smtpPassword = s.datapath = s.fileType = QStringLiteral("old");
        s.fieldKeyCount = -1;
        try {
            m_store.read(m_path, kUser, s);
            QFAIL("read accepted a bad integer");
        } catch (const QuorvelError& error) {
            // %1 in each expected message stands for the file path.
            QCOMPARE(error.text(), message.arg(m_path));
        }
        for (const QString& pair : applied) {
            // section(u'=', 1) takes everything after the first '=', so "vSubject=" is compared
            // with an empty string.
            const QString name = pair.section(u'=', 0, 0);
            QVERIFY2(field(s, name) == pair.section(u'=', 1), qPrintable(name + " is " + field(s, name)));
        }
        for (const QString& name : notApplied) {
            const QString untouched =
                name == QStringLiteral("fieldKeyCount") ? QStringLiteral("-1") : QStringLiteral("old");
            QVERIFY2(field(s, name) == untouched, qPrintable(name + " is " + field(s, name)));
        }
    }

    void writeFailureNamesTheFileAndWritesNothing()
    {
        // The folder "gone" does not exist. The write must fail with the file's path in the
        // message and must create nothing.
        const QString path = m_dir.filePath(QStringLiteral("gone/quorvel_01.ini"));
        try {
            m_store.write(path, everyStoredField());
            QFAIL("write into a missing folder succeeded");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), QStringLiteral("Cannot write file ") + path);
        }
        QVERIFY(!QFile::exists(path));

        writeBytes(m_path, "[IP]\nSMTP=old\n");
        DispatchSettings s = everyStoredField();
        // A subject with a line break cannot fit on one INI line. Write refuses it, and the old
        // file stays byte for byte, LF endings included.
        s.subjectTemplate = QStringLiteral("two\nlines");
        QVERIFY_THROWS_EXCEPTION(QuorvelError, m_store.write(m_path, s));
        QCOMPARE(readBytes(m_path), QByteArray("[IP]\nSMTP=old\n"));
    }

    // The dispatch window reads at showing and writes at closing: neither may take a damaged file for
    // an empty one, or the close would replace it with defaults.
    void damagedFileIsNeitherReadNorSavedOver()
    {
        // Zeros after the PWD line stand for a file cut off by damage. sizeof - 1 keeps the
        // embedded zeros but drops the string's terminator, whereas building the array from the
        // pointer alone would stop at the first zero.
        static const char cutOffByZeros[] = "[IP]\r\nSMTP=mail\r\n[PROFILE]\r\nPWD=6B54\0\0\0\0";
        const QByteArray damaged(cutOffByZeros, sizeof cutOffByZeros - 1);
        writeBytes(m_path, damaged);
        const QString expected =
            QStringLiteral("Cannot read file %1: it holds binary data (byte 0x00 on line "
                           "4), not text; the file is damaged or is not the right file")
                .arg(m_path);
        DispatchSettings s;
        // Write must first read the file to keep its other lines, so it refuses with the same
        // message as read and leaves the damaged bytes in place.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, m_store.read(m_path, kUser, s));
        try {
            m_store.write(m_path, everyStoredField());
            QFAIL("a damaged file was saved over");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), expected);
        }
        QCOMPARE(readBytes(m_path), damaged);
    }

    // Any typed password comes back from the file as typed: one ending in "$" used to be taken for a
    // scrambled one and written as garbage ("Pay2026$" became "813").
    void typedPasswordSurvivesAWriteAndARead_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("ends in a dollar") << QStringLiteral("Pay2026$");
        QTest::newRow("looks scrambled") << QStringLiteral("595352$");
        // "N" must round-trip as a real password, so it cannot be written as the bare PWD=N that
        // means no password.
        QTest::newRow("the unset marker") << QStringLiteral("N");
        QTest::newRow("none") << QString();
    }
    void typedPasswordSurvivesAWriteAndARead()
    {
        QFETCH(QString, typed);
        DispatchSettings s = everyStoredField();
        s.smtpPassword = typed;
        m_store.write(m_path, s);
        DispatchSettings read;
        m_store.read(m_path, kUser, read);
        QCOMPARE(read.smtpPassword, typed);
    }

    void passwordTheFileCannotKeepIsRefusedAndNothingWritten()
    {
        // A scrambled password is already in the file, so the check at the end shows that the
        // refused write left it untouched.
        writeBytes(m_path, "[PROFILE]\r\nPWD=595352$\r\n");
        DispatchSettings s = everyStoredField();
        s.smtpPassword = QStringLiteral("\u0141\u00f3d\u017a");
        try {
            m_store.write(m_path, s);
            QFAIL("a password above U+00FF was stored");
        } catch (const QuorvelError& error) {
            // The message names U+0141, the first character that cannot be stored.
            QVERIFY2(error.text().contains(QLatin1String("U+0141")), qPrintable(error.text()));
        }
        QCOMPARE(readBytes(m_path), QByteArray("[PROFILE]\r\nPWD=595352$\r\n"));
    }

    // The file holds the mail password, scrambled with a key anyone can look up.
    void fileIsReadableByItsOwnerOnly()
    {
        writeBytes(m_path, "[IP]\r\nSMTP=old\r\n");
        // Setting 0644 first shows that write lowers an existing file's mode to 0600, not just
        // that a new file is created with it.
        QVERIFY(::chmod(QFile::encodeName(m_path).constData(), 0644) == 0);
        m_store.write(m_path, everyStoredField());
        QCOMPARE(fileMode(m_path), 0600);
    }

    void scrambleConstantIsUsedBothWays()
    {
        // A store built with a different scramble constant must write the exact text checked below
        // and read its own output back as "a".
        const SettingsStore other(QStringLiteral("AAAA"));
        DispatchSettings s = everyStoredField();
        s.smtpPassword = QStringLiteral("a");
        other.write(m_path, s);
        QVERIFY(readBytes(m_path).contains("\r\nPWD=57$\r\n"));
        DispatchSettings read;
        other.read(m_path, kUser, read);
        QCOMPARE(read.smtpPassword, QStringLiteral("a"));
    }
};

// No widgets are needed, so QTest starts without a GUI application.
QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_SettingsStore.moc"
