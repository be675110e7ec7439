/*
 * Tests the command-line config action by running the tool as a child process against a fresh demo
 * site. It then reads the company's settings file back through SettingsStore, so each value is
 * checked as both the tool and the dispatch window see it. The helpers build the arguments in
 * layers: tool adds --ini and the config command, config adds --company DEMO, and settingsFile
 * names the ini file the tests expect for that company. init builds a new DemoSite before each
 * test, and several checks rely on that file not existing until a set succeeds. The exit statuses
 * checked are 0 for success, 1 for an unusable stored value and 2 for a wrong call.
 */
#include "settings/DispatchSettingKeys.h"
#include "settings/SettingsStore.h"
#include "settings/ToggleScramble.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

using namespace quorvel;
using quorvel::test::DemoSite;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

// quorvel-cli config: one setting of a company's settings file, read or changed without a display.
class TestConfigCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;

    // Puts --ini with the site's ini path and the config command before the given arguments;
    // badCallsWriteNothing calls this directly so it can leave out --company or name another
    // company.
    Run tool(const QStringList& arguments)
    {
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("config")} +
                       arguments);
    }

    // The action and its setting come after --company DEMO, so every test that goes through here
    // works on the one demo company.
    Run config(const QStringList& arguments)
    {
        return tool(QStringList{QStringLiteral("--company"), QStringLiteral("DEMO")} + arguments);
    }

    // The file the tests expect the tool to write for company DEMO: quorvel_DEMO.ini in the
    // installation's settings configDir.
    QString settingsFile() const
    {
        return QDir(m_site->installation().settings().configDir).filePath(QStringLiteral("quorvel_DEMO.ini"));
    }

private Q_SLOTS:
    // QTest calls init before every test function and every data row, so each run starts on a new
    // site without any settings file from an earlier run.
    void init() { m_site = std::make_unique<DemoSite>(); }

    // Per row, key is typed as given, value is what set receives, and stored is what set and get
    // both echo back and what SettingsStore reads. Some values are normalised: "Dot Matrix" for
    // PDFFORMAT is stored as DOSMODE, "no" becomes NO and "aes256" becomes AES256.
    void setThenGetGivesTheStoredValue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::newRow("server") << QStringLiteral("SMTP") << QStringLiteral("mail.example.com")
                                << QStringLiteral("mail.example.com");
        QTest::newRow("key in any case")
            << QStringLiteral("port") << QStringLiteral("587") << QStringLiteral("587");
        QTest::newRow("format as the dialog names it")
            << QStringLiteral("PDFFORMAT") << QStringLiteral("Dot Matrix") << QStringLiteral("DOSMODE");
        QTest::newRow("protection") << QStringLiteral("ENCRYPTEDPDF") << QStringLiteral("no")
                                    << QStringLiteral("NO");
        QTest::newRow("subject with a tag")
            << QStringLiteral("SUBJECT") << QStringLiteral("Payslip for <#PERIOD>")
            << QStringLiteral("Payslip for <#PERIOD>");
        QTest::newRow("empty value") << QStringLiteral("EMAIL") << QString() << QString();
        QTest::newRow("messages per connection")
            << QStringLiteral("MAXPERCONNECTION") << QStringLiteral("25") << QStringLiteral("25");
        QTest::newRow("payslip cipher")
            << QStringLiteral("PDFENCRYPTION") << QStringLiteral("aes256") << QStringLiteral("AES256");
    }

    void setThenGetGivesTheStoredValue()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        // The key is upper-cased in the echo whatever case was typed: for example "port" with 587
        // gives "PORT=587\n", and both set and get must print exactly this line.
        const QString line = key.toUpper() + QLatin1Char('=') + stored + QLatin1Char('\n');
        const Run set = config({QStringLiteral("set"), key, value});
        QCOMPARE(set.status, 0);
        QCOMPARE(set.out, line);
        const Run get = config({QStringLiteral("get"), key});
        QCOMPARE(get.status, 0);
        QCOMPARE(get.out, line);

        // The dispatch window reads the same value back.
        settings::DispatchSettings read;
        // Reads the whole file as user ADMIN into DispatchSettings, the same values the window
        // works from, and then looks up the one key by name.
        settings::SettingsStore().read(settingsFile(), QStringLiteral("ADMIN"), read);
        if (key.toUpper() != QLatin1String("EMAIL")) // an empty sender reads as "NONE" there
            QCOMPARE(settings::DispatchSettingKeys::text(read, key), stored);
    }

    // After two sets, a bare get prints one line per known key, so the line count must match
    // DispatchSettingKeys::keys(). ENCRYPTEDPDF is never set here, yet it must still read YES next
    // to the two changed values.
    void aChangeKeepsTheOtherSettings()
    {
        QCOMPARE(
            config({QStringLiteral("set"), QStringLiteral("PDFFORMAT"), QStringLiteral("DOSMODE")}).status,
            0);
        QCOMPARE(config({QStringLiteral("set"), QStringLiteral("SMTP"), QStringLiteral("10.0.0.5")}).status,
                 0);
        const Run all = config({QStringLiteral("get")});
        QCOMPARE(all.status, 0);
        const QStringList lines = all.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), settings::DispatchSettingKeys::keys().size());
        QVERIFY(lines.contains(QStringLiteral("PDFFORMAT=DOSMODE")));
        QVERIFY(lines.contains(QStringLiteral("SMTP=10.0.0.5")));
        QVERIFY(lines.contains(QStringLiteral("ENCRYPTEDPDF=YES")));
    }

    // The echo is always eight asterisks, whatever the length: "s3cret-Pw" has nine characters.
    // The password must not appear in any output or in the file. The file holds PWD= followed by
    // ToggleScramble of the secret, and SettingsStore must turn that back into the plain text.
    void thePasswordIsStoredScrambledAndNeverShown()
    {
        const QString secret = QStringLiteral("s3cret-Pw");
        const Run set = config({QStringLiteral("set"), QStringLiteral("PWD"), secret});
        QCOMPARE(set.status, 0);
        QCOMPARE(set.out, QStringLiteral("PWD=********\n"));
        const Run get = config({QStringLiteral("get"), QStringLiteral("pwd")});
        QCOMPARE(get.out, QStringLiteral("PWD=********\n"));
        const Run all = config({QStringLiteral("get")});
        QVERIFY(!all.out.contains(secret));

        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The file is read as Latin-1 text so its bytes can be searched as characters.
        const QString text = QString::fromLatin1(file.readAll());
        QVERIFY(!text.contains(secret));
        // On failure the whole file text is printed, which shows what was written instead.
        QVERIFY2(text.contains(QStringLiteral("PWD=") + settings::ToggleScramble(secret)), qPrintable(text));

        settings::DispatchSettings read;
        settings::SettingsStore().read(settingsFile(), QStringLiteral("ADMIN"), read);
        QCOMPARE(read.smtpPassword, secret);

        // Setting an empty password clears it, and the echo then reads "(not set)" rather than
        // asterisks.
        QCOMPARE(config({QStringLiteral("set"), QStringLiteral("PWD"), QString()}).out,
                 QStringLiteral("PWD=(not set)\n"));
    }

    // A password ending in "$" used to be written as garbage ("abc$" unscrambled) with exit status 0.
    void anyTypedPasswordReadsBackAsTyped_data()
    {
        // One row ends in "$", one looks like scrambled output, and one holds characters outside
        // ASCII that still fit in Latin-1.
        QTest::addColumn<QString>("password");
        QTest::newRow("ends in a dollar") << QStringLiteral("abc$");
        QTest::newRow("looks scrambled") << QStringLiteral("595352$");
        QTest::newRow("latin-1") << QStringLiteral("p\u00e4ss\u00ff");
    }
    // Only the round trip through the file is checked here: what SettingsStore reads must equal
    // what was typed.
    void anyTypedPasswordReadsBackAsTyped()
    {
        QFETCH(QString, password);
        QCOMPARE(config({QStringLiteral("set"), QStringLiteral("PWD"), password}).status, 0);
        settings::DispatchSettings read;
        settings::SettingsStore().read(settingsFile(), QStringLiteral("ADMIN"), read);
        QCOMPARE(read.smtpPassword, password);
    }

    void aCompanyWithoutPasswordSaysSo()
    {
        // On a fresh site no PWD is stored, so get reports "(not set)" rather than asterisks.
        QCOMPARE(config({QStringLiteral("get"), QStringLiteral("PWD")}).out,
                 QStringLiteral("PWD=(not set)\n"));
    }

    // "-" takes the value from standard input, so a password never stands on the command line, where
    // every user of the machine can read it.
    void valueFromStandardInput_data()
    {
        // input is the exact bytes written to the tool's standard input. A CRLF line end is
        // stripped, only the first line is used, a last line without a line end is accepted, and a
        // lone line end stores an empty value.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("password") << QStringLiteral("PWD") << QByteArray("Pay2026$\n")
                                  << QStringLiteral("Pay2026$");
        QTest::newRow("Windows line end")
            << QStringLiteral("PWD") << QByteArray("s3cret\r\n") << QStringLiteral("s3cret");
        QTest::newRow("first line only, without a line end")
            << QStringLiteral("SUBJECT") << QByteArray("Payslip <#PERIOD>\nsecond")
            << QStringLiteral("Payslip <#PERIOD>");
        QTest::newRow("last line without its line end")
            << QStringLiteral("PWD") << QByteArray("tail") << QStringLiteral("tail");
        QTest::newRow("empty line clears") << QStringLiteral("PWD") << QByteArray("\n") << QString();
    }
    void valueFromStandardInput()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, input);
        QFETCH(QString, stored);
        // Runs the built binary through QProcess rather than runTool, because the value has to
        // arrive on standard input.
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("config"),
                   QStringLiteral("--company"), QStringLiteral("DEMO"), QStringLiteral("set"), key,
                   QStringLiteral("-")});
        QVERIFY(cli.waitForStarted());
        cli.write(input);
        // Closing the write side gives the tool end of input, so it does not wait for more after
        // the bytes written.
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(60000));
        const QString out = QString::fromUtf8(cli.readAllStandardOutput());
        QVERIFY2(cli.exitCode() == 0, qPrintable(QString::fromUtf8(cli.readAllStandardError())));
        // For a non-empty password, the plain text must not show up on standard output either.
        if (key == QLatin1String("PWD") && !stored.isEmpty())
            QVERIFY2(!out.contains(stored), qPrintable(out));

        settings::DispatchSettings read;
        settings::SettingsStore().read(settingsFile(), QStringLiteral("ADMIN"), read);
        // The PWD rows are compared with smtpPassword and the SUBJECT row with subjectTemplate.
        QCOMPARE(key == QLatin1String("PWD") ? read.smtpPassword : read.subjectTemplate, stored);
    }

    void noInputForADashIsAUsageError()
    {
        QProcess cli;
        cli.start(QStringLiteral(QUORVEL_CLI_PATH),
                  {QStringLiteral("--ini"), m_site->iniPath(), QStringLiteral("config"),
                   QStringLiteral("--company"), QStringLiteral("DEMO"), QStringLiteral("set"),
                   QStringLiteral("PWD"), QStringLiteral("-")});
        QVERIFY(cli.waitForStarted());
        // No bytes at all, only end of input. This differs from the "\n" row, which clears the
        // value; here the tool must stop with status 2 and write nothing.
        cli.closeWriteChannel();
        QVERIFY(cli.waitForFinished(60000));
        QCOMPARE(cli.exitCode(), 2);
        QVERIFY(QString::fromUtf8(cli.readAllStandardError()).contains(QLatin1String("standard input")));
        QVERIFY(!QFile::exists(settingsFile()));
    }

    void anUnsetNameFollowsTheUser()
    {
        // With no stored NAME and no --user, get prints NAME=N. With --user clerk, the name
        // follows the user upper-cased, CLERK.
        QCOMPARE(config({QStringLiteral("get"), QStringLiteral("NAME")}).out, QStringLiteral("NAME=N\n"));
        QCOMPARE(config({QStringLiteral("get"), QStringLiteral("NAME"), QStringLiteral("--user"),
                         QStringLiteral("clerk")})
                     .out,
                 QStringLiteral("NAME=CLERK\n"));
    }

    // A value the settings file holds but cannot be used names the key and the file to correct, and no
    // change is written over it.
    void aBadStoredValueNamesKeyAndFile()
    {
        // The config directory may not exist on a fresh site, so it is created before the file is
        // written by hand.
        QVERIFY(QDir().mkpath(QFileInfo(settingsFile()).path()));
        QFile file(settingsFile());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // A non-integer value for RELAY_INTERVAL under PROFILE, with CRLF line ends.
        file.write("[PROFILE]\r\nRELAY_INTERVAL=abc\r\n");
        file.close();

        // A read and a write must both fail with status 1, and both must name the key, the file
        // path and the bad value.
        for (const QStringList& arguments :
             {QStringList{QStringLiteral("get")},
              QStringList{QStringLiteral("set"), QStringLiteral("SMTP"), QStringLiteral("10.0.0.5")}}) {
            const Run run = config(arguments);
            QCOMPARE(run.status, 1);
            QVERIFY2(
                run.err.contains(QStringLiteral("RELAY_INTERVAL in %1: 'abc' is not a valid integer value")
                                     .arg(settingsFile())),
                qPrintable(run.err));
        }
        // The file is reopened and must be byte for byte what was written, so the failed set left
        // it untouched.
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("[PROFILE]\r\nRELAY_INTERVAL=abc\r\n"));
    }

    void badCallsWriteNothing_data()
    {
        // Each row holds the arguments as passed to tool, with --company added by hand where
        // wanted, and a fragment the error output must contain. An unknown action such as "unset"
        // gets the same message as a missing one.
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        const QString demo = QStringLiteral("DEMO");
        const QString company = QStringLiteral("--company");
        QTest::newRow("no action") << QStringList{company, demo} << QStringLiteral("give an action");
        QTest::newRow("unknown action")
            << QStringList{company, demo, QStringLiteral("unset"), QStringLiteral("SMTP")}
            << QStringLiteral("give an action");
        QTest::newRow("unknown key") << QStringList{company, demo, QStringLiteral("set"),
                                                    QStringLiteral("COLOUR"), QStringLiteral("red")}
                                     << QStringLiteral("unknown setting 'COLOUR'");
        QTest::newRow("set without value")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("SMTP")}
            << QStringLiteral("set takes a setting and its value");
        QTest::newRow("get of two keys") << QStringList{company, demo, QStringLiteral("get"),
                                                        QStringLiteral("SMTP"), QStringLiteral("PORT")}
                                         << QStringLiteral("at most one setting");
        QTest::newRow("value a choice cannot take")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("LOGINREQUIRED"),
                           QStringLiteral("yes")}
            << QStringLiteral("Invalid value \"yes\" for setting LOGINREQUIRED");
        QTest::newRow("line break in a value")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("SUBJECT"),
                           QStringLiteral("a\nb")}
            << QStringLiteral("line break");
        QTest::newRow("messages per connection not a number")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("MAXPERCONNECTION"),
                           QStringLiteral("ten")}
            << QStringLiteral("Invalid value \"ten\" for setting MAXPERCONNECTION");
        QTest::newRow("certificate file missing")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("CAFILE"),
                           QStringLiteral("/nonexistent/relay.pem")}
            << QStringLiteral("Invalid value \"/nonexistent/relay.pem\" for setting CAFILE");
        QTest::newRow("password the settings file cannot keep")
            << QStringList{company, demo, QStringLiteral("set"), QStringLiteral("PWD"),
                           QStringLiteral("Pay\u20ac2026")}
            << QStringLiteral("the character \"\u20ac\" (U+20AC)");
        QTest::newRow("no company") << QStringList{QStringLiteral("get"), QStringLiteral("SMTP")}
                                    << QStringLiteral("--company is required");
        QTest::newRow("unknown company")
            << QStringList{company, QStringLiteral("NOPE"), QStringLiteral("get")}
            << QStringLiteral("there is no company 'NOPE'");
    }

    // Every row must end with status 2, and since the site is new, the settings file must still
    // not exist afterwards.
    void badCallsWriteNothing()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        const Run run = tool(arguments);
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        QVERIFY(!QFile::exists(settingsFile()));
    }
};

// The runner needs no GUI, so it uses QTEST_GUILESS_MAIN.
QTEST_GUILESS_MAIN(TestConfigCommand)
#include "tst_ConfigCommand.moc"
