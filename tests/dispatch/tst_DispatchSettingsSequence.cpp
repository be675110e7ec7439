/*
 * Drives the dispatch window's show and close sequences against a demo installation, with no
 * widgets, and checks what they read from and write to the per-company settings file, the database
 * and a recording view. Company bundles a scripted operator, a company session and the dispatch
 * session built on both; tests log in before they run the show sequence. Helpers locate a
 * company's settings file, read a file's raw bytes and seed PROFILE keys ahead of a showing. This
 * lets tests plant unusual or bad values and compare a file before and after a close.
 */
#include "app/CompanySession.h"
#include "app/LoginResult.h"
#include "common/IniFile.h"
#include "common/QuorvelError.h"
#include "data/Query.h"
#include "dispatch/session/CloseSequence.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/DispatchView.h"
#include "dispatch/session/RecipientList.h"
#include "dispatch/session/ShowSequence.h"
#include "dispatch/templates/DefaultTexts.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;

namespace {

// Records what the show sequence puts on the window, in order.
class RecordingView final : public DispatchView {
public:
    // Each override appends one tagged line to calls, so a test compares the whole sequence of
    // window updates as a single list.
    void showTempFolder(const QString& caption) override { calls << QStringLiteral("folder: ") + caption; }
    void showStatus(int panel, const QString& text) override
    {
        calls << QStringLiteral("status %1: %2").arg(panel).arg(text);
    }
    void allowRangeSelection() override { calls << QStringLiteral("range selection"); }

    // Lines are kept in call order; a showing that stops early leaves only the lines made before
    // it stopped.
    QStringList calls;
};

// One company of a demo installation, logged in as a user, with the dispatch window's state.
struct Company {
    // Members are built in declaration order, so op and session exist before dispatch is built
    // from them; the company is connected only after all three exist.
    explicit Company(const DemoSite& site, const QString& code = QStringLiteral("DEMO"))
        : session(site.installation()), dispatch(session, op)
    {
        session.connectCompany(code);
    }

    // The period 202612 and cycle E are fixed, and the wage-hiding and query flags default to "F".
    void login(const QString& user, const QString& hideWage = QStringLiteral("F"),
               const QString& queryid = QStringLiteral("F"))
    {
        dispatch.applyLogin(LoginResult::make(user, QStringLiteral("202612"), QStringLiteral("E"),
                                              QStringLiteral("Demo Trading Sdn Bhd"), hideWage, queryid));
    }

    // Runs raw SQL on the company's own connection; it is used to add CUSTOM rows before logging
    // in.
    void execute(const QString& sql)
    {
        data::Query query(session.connection());
        query.setSql({sql});
        query.execSql();
    }

    ScriptedOperator op;
    CompanySession session;
    DispatchSession dispatch;
};

QString settingsFile(const DemoSite& site, const QString& code = QStringLiteral("DEMO"))
{
    return QDir(site.folder()).filePath(QStringLiteral("site/settings/quorvel_%1.ini").arg(code));
}

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    // An unreadable file gives a fixed marker rather than empty bytes, so it cannot pass for an
    // empty file in a comparison.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<cannot read>");
}

void writeIni(const QString& path, const QList<std::pair<QString, QString>>& profileKeys)
{
    // Only PROFILE keys are written, and save puts them on disk before any Company is shown.
    IniFile ini(path);
    for (const auto& [key, value] : profileKeys)
        ini.write(QStringLiteral("PROFILE"), key, value);
    ini.save();
}

} // namespace

// The dispatch window's settings: what each showing reads and prepares, and what each closing writes.
class TestDispatchSettingsSequence : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no settings file every value comes from the defaults; the test also pins the exact
    // order of view updates and, after closing, the order of keys written.
    void newCompanyShowsWithTheDefaults()
    {
        DemoSite site;
        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        RecordingView view;
        ShowSequence(company.dispatch, &view).run();

        const settings::DispatchSettings& s = company.dispatch.settings();
        const QString folder = QDir(site.folder()).filePath(QStringLiteral("site/settings"));
        // The temporary folder defaults to the site's settings folder.
        QCOMPARE(s.tempDir, folder);
        // No settings file: the server address reads "N", which is not empty, so SMTP is the transport.
        QCOMPARE(s.smtpServer, QStringLiteral("N"));
        QCOMPARE(s.smtpPort, QStringLiteral("N"));
        QVERIFY(s.loginRequired != QStringLiteral("true"));
        QCOMPARE(s.senderAddress, QStringLiteral("NONE"));
        QCOMPARE(s.smtpUser, QStringLiteral("ADMIN"));
        QCOMPARE(s.subjectTemplate, QString());
        QCOMPARE(s.encryptedPDF, QStringLiteral("YES"));
        QCOMPARE(s.PdfFormat, QStringLiteral("PDF"));
        QCOMPARE(s.fileType, QStringLiteral("PDF"));
        QCOMPARE(s.datapath, QString());
        QCOMPARE(s.vUseProt, 0);
        QVERIFY(!s.isRelayEnabled);
        QVERIFY(!company.dispatch.settings().isRelayTimerActive);
        // The missing password reads "N": no password, shown as not set.
        QCOMPARE(s.smtpPassword, QString());

        QCOMPARE(company.dispatch.vMsg(), QStringList());
        QCOMPARE(company.dispatch.vMsg_Password(), DefaultTexts::passwordNotice(false));
        QVERIFY(!company.dispatch.isPayslipEncrypted()); // the demo's CUSTOMID2 row says DISABLED_PWD
        QVERIFY(company.dispatch.hasStoredPayslips());
        QVERIFY(company.dispatch.recipients().isOpen());
        QVERIFY(company.dispatch.recipients().rowCount() > 0);
        QCOMPARE(company.dispatch.chosenQuery(), QStringLiteral("ALL"));
        // The status panels are blanked before the folder is shown and refilled after it; a
        // showing that stops at the settings step leaves only the first three of these lines.
        QCOMPARE(view.calls,
                 (QStringList{QStringLiteral("status 1: "), QStringLiteral("status 3: "),
                              QStringLiteral("folder: Temp Folder : ") + folder,
                              QStringLiteral("status 1: Ready to send"), QStringLiteral("status 3: Server:N"),
                              QStringLiteral("range selection")}));

        // Closing writes the keys in the order of the settings file, and "N" survives for the password.
        CloseSequence(company.dispatch).run();
        // An empty list means closing raised no message box.
        QCOMPARE(company.op.shown(), QStringList());
        const IniFile ini(settingsFile(site));
        QCOMPARE(ini.sectionKeys(QStringLiteral("PROFILE")),
                 (QStringList{QStringLiteral("NAME"), QStringLiteral("PORT"), QStringLiteral("SSLMODE"),
                              QStringLiteral("LOGINREQUIRED"), QStringLiteral("TEMPDIR"),
                              QStringLiteral("EMAIL"), QStringLiteral("PWD"), QStringLiteral("DATAPATH"),
                              QStringLiteral("PROTOCOL"), QStringLiteral("FILETYPE"),
                              QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("PDFFORMAT"),
                              QStringLiteral("PDFReader"), QStringLiteral("SUBJECT")}));
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("PWD"), QString()), QStringLiteral("N"));
        // The server address is stored under key SMTP in section IP, not in PROFILE.
        QCOMPARE(ini.read(QStringLiteral("IP"), QStringLiteral("SMTP"), QString()), QStringLiteral("N"));
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("TEMPDIR"), QString()), s.tempDir);
        // Closing also leaves the password message template on disk.
        QVERIFY(QFile::exists(company.dispatch.passwordTemplatePath()));
        // Closing closes both the recipient query and the employee table.
        QVERIFY(!company.dispatch.recipients().query().isOpen());
        QVERIFY(!company.dispatch.employees().isOpen());
    }

    // Every editable key is given a value other than its default, then closed and read back by a
    // fresh Company on the same site, so only the file and the templates can carry the values
    // over.
    void everyKeyAndBothTemplatesSurviveACloseAndReopen()
    {
        DemoSite site;
        {
            Company company(site);
            company.login(QStringLiteral("ADMIN"));
            ShowSequence(company.dispatch).run();
            settings::DispatchSettings& s = company.dispatch.settings();
            s.smtpServer = QStringLiteral("smtp.example.com");
            s.loginRequired = QStringLiteral("true");
            s.smtpUser = QStringLiteral("payroll-bot");
            s.smtpSecurity = QStringLiteral("Use StartTLS");
            s.smtpPort = QStringLiteral("587");
            s.subjectTemplate = QStringLiteral("Payslip <#PERIOD>");
            s.senderAddress = QStringLiteral("payroll@example.com");
            s.smtpPassword = QStringLiteral("s3cret pass");
            s.datapath = QStringLiteral("LOCAL");
            s.vUseProt = 7;
            s.fileType = QStringLiteral("TXT"); // reads back as "PDF" whatever is stored
            s.encryptedPDF = QStringLiteral("NO");
            s.PdfFormat = QStringLiteral("DOSMODE");
            s.pdfReader = QStringLiteral("okular");
            // A blank line and characters beyond ASCII check that the template round trip keeps
            // both.
            company.dispatch.vMsg() = {QStringLiteral("Dear <#EMP_NAME>,"), QString(),
                                       QStringLiteral("Grüße – €")};
            company.dispatch.vMsg_Password() = {QStringLiteral("Your password: <#E_PASS>")};
            CloseSequence(company.dispatch).run();
            QCOMPARE(company.op.shown(), QStringList());
        }
        const IniFile ini(settingsFile(site));
        const QString stored = ini.read(QStringLiteral("PROFILE"), QStringLiteral("PWD"), QString());
        // The 11-character password is stored as 2 × 11 + 1 = 23 characters, ends in '$' and has
        // no lower-case letters, so the file does not hold the typed text.
        QVERIFY2(stored.endsWith(QLatin1Char('$')) && stored.size() == 2 * 11 + 1, qPrintable(stored));
        QCOMPARE(stored.toUpper(), stored);

        // A new Company on the same site rereads what the close above wrote.
        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        ShowSequence(company.dispatch).run();
        const settings::DispatchSettings& s = company.dispatch.settings();
        QCOMPARE(s.smtpServer, QStringLiteral("smtp.example.com"));
        QCOMPARE(s.loginRequired, QStringLiteral("true"));
        QCOMPARE(s.smtpUser, QStringLiteral("payroll-bot"));
        QCOMPARE(s.smtpSecurity, QStringLiteral("Use StartTLS"));
        QCOMPARE(s.smtpPort, QStringLiteral("587"));
        QCOMPARE(s.subjectTemplate, QStringLiteral("Payslip <#PERIOD>"));
        QCOMPARE(s.senderAddress, QStringLiteral("payroll@example.com"));
        QCOMPARE(s.smtpPassword, QStringLiteral("s3cret pass"));
        QCOMPARE(s.datapath, QStringLiteral("LOCAL"));
        QCOMPARE(s.vUseProt, 7);
        QCOMPARE(s.fileType, QStringLiteral("PDF"));
        QCOMPARE(s.encryptedPDF, QStringLiteral("NO"));
        QCOMPARE(s.PdfFormat, QStringLiteral("DOSMODE"));
        QCOMPARE(s.pdfReader, QStringLiteral("okular"));
        QCOMPARE(company.dispatch.vMsg(),
                 (QStringList{QStringLiteral("Dear <#EMP_NAME>,"), QString(), QStringLiteral("Grüße – €")}));
        QCOMPARE(company.dispatch.vMsg_Password(), QStringList{QStringLiteral("Your password: <#E_PASS>")});
    }

    void relayKeysArePacedButNeverWritten()
    {
        DemoSite site;
        // Both relay keys are seeded by hand, since closing never writes them.
        writeIni(settingsFile(site), {{QStringLiteral("RELAY_ENABLED"), QStringLiteral("Y")},
                                      {QStringLiteral("RELAY_INTERVAL"), QStringLiteral("1500")}});
        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        ShowSequence(company.dispatch).run();
        QVERIFY(company.dispatch.settings().isRelayEnabled);
        // The run's pacer starts with the timer on and ticks every 1.5 s.
        QVERIFY(company.dispatch.settings().isRelayTimerActive);
        QCOMPARE(company.dispatch.settings().relayInterval, 1500);
        CloseSequence(company.dispatch).run();
        // The file keeps what the office put there; the window writes neither key.
        const IniFile ini(settingsFile(site));
        QCOMPARE(ini.read(QStringLiteral("PROFILE"), QStringLiteral("RELAY_INTERVAL"), QString()),
                 QStringLiteral("1500"));
    }

    // timerRuns records whether the relay timer is on when the showing stops. A bad RELAY_INTERVAL
    // leaves it off, while a bad PROTOCOL or MAXPERCONNECTION still finds it started by the valid
    // 2000 ms interval.
    void aNumberThatIsNotAnIntegerStopsTheShowing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("timerRuns");
        QTest::newRow("interval") << QStringLiteral("RELAY_INTERVAL") << QStringLiteral("5s") << false;
        // "0x1" is expected to be refused even though it is a hexadecimal integer.
        QTest::newRow("protocol") << QStringLiteral("PROTOCOL") << QStringLiteral("0x1") << true;
        QTest::newRow("messages per connection")
            << QStringLiteral("MAXPERCONNECTION") << QStringLiteral("ten") << true;
    }

    void aNumberThatIsNotAnIntegerStopsTheShowing()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, timerRuns);
        DemoSite site;
        // A server and a valid interval are written beside the bad key so the test can see what
        // was read before the failure; in the interval row, the third write replaces 2000 with the
        // bad value.
        IniFile ini(settingsFile(site));
        ini.write(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("mail.example.com"));
        ini.write(QStringLiteral("PROFILE"), QStringLiteral("RELAY_INTERVAL"), QStringLiteral("2000"));
        ini.write(QStringLiteral("PROFILE"), key, value);
        ini.save();

        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        RecordingView view;
        try {
            ShowSequence(company.dispatch, &view).run();
            // QFAIL is reached only if run returns normally.
            QFAIL("the showing went on");
        } catch (const QuorvelError& e) {
            // The operator learns which line of which file to correct.
            QCOMPARE(e.text(), QStringLiteral("%1 in %2: '%3' is not a valid integer value")
                                   .arg(key, settingsFile(site), value));
        }
        // What was read before the bad key stays; nothing after the settings step ran.
        QCOMPARE(company.dispatch.settings().smtpServer, QStringLiteral("mail.example.com"));
        QCOMPARE(company.dispatch.settings().isRelayTimerActive, timerRuns);
        // The status panels were emptied, and "Ready to send" never came.
        QCOMPARE(view.calls.size(), 3);
        QCOMPARE(view.calls.mid(0, 2),
                 (QStringList{QStringLiteral("status 1: "), QStringLiteral("status 3: ")}));
        QVERIFY(view.calls.last().startsWith(QStringLiteral("folder: ")));
        // Neither table was opened, since loading the list comes after the settings step.
        QVERIFY(!company.dispatch.recipients().isOpen());
        QVERIFY(!company.dispatch.employees().isOpen());
    }

    void aShowingThatStopsKeepsNothingOfTheCompanyBefore()
    {
        // One window serves every company in turn: DEMO mails unprotected payslips from its own address,
        // NOPDF has a pacing line to correct.
        DemoSite site;
        writeIni(settingsFile(site), {{QStringLiteral("RELAY_INTERVAL"), QStringLiteral("2000")},
                                      {QStringLiteral("EMAIL"), QStringLiteral("payroll@demo.example")},
                                      {QStringLiteral("ENCRYPTEDPDF"), QStringLiteral("NO")}});
        const QString nopdfFile = settingsFile(site, QStringLiteral("NOPDF"));
        writeIni(nopdfFile, {{QStringLiteral("SUBJECT"), QStringLiteral("Payslip")},
                             {QStringLiteral("RELAY_INTERVAL"), QStringLiteral("abc")}});
        // NOPDF's raw bytes are kept so the test can prove that closing leaves them untouched.
        const QByteArray nopdfSettings = contentOf(nopdfFile);

        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        ShowSequence(company.dispatch).run();
        QVERIFY(company.dispatch.recipients().rowCount() > 0);
        // All of DEMO's rows are selected so that any selection left over after the switch would
        // show.
        company.dispatch.recipients().selectAll();

        // The same dispatch session is reused for the second company, the way one window serves
        // companies in turn.
        company.session.connectCompany(QStringLiteral("NOPDF"));
        company.login(QStringLiteral("ADMIN"));
        QVERIFY_THROWS_EXCEPTION(QuorvelError, ShowSequence(company.dispatch).run());

        // Nothing of DEMO is left to tick or send, nor to sort or narrow with DEMO's restriction.
        RecipientList& list = company.dispatch.recipients();
        QVERIFY(!list.isOpen());
        QCOMPARE(list.rowCount(), 0);
        QVERIFY(list.selection().empty());
        // Sorting and Select both throw once the list is closed, instead of working on DEMO's
        // rows.
        QVERIFY_THROWS_EXCEPTION(QuorvelError, list.sortBy(QStringLiteral("EMP_NAME")));
        QVERIFY_THROWS_EXCEPTION(QuorvelError, company.dispatch.Select());
        // What NOPDF's file did not say yet is the default, not DEMO's value.
        const settings::DispatchSettings& s = company.dispatch.settings();
        QCOMPARE(s.subjectTemplate, QStringLiteral("Payslip"));
        QCOMPARE(s.senderAddress, QStringLiteral("NONE"));
        // ENCRYPTEDPDF reverts to its default YES, not to DEMO's NO.
        QCOMPARE(s.encryptedPDF, QStringLiteral("YES"));
        QVERIFY(!company.dispatch.settings().isRelayTimerActive);

        // Closing leaves the file with the line to correct exactly as it was.
        CloseSequence(company.dispatch).run();
        QCOMPARE(company.op.shown(), QStringList());
        // Byte-for-byte equality means the bad RELAY_INTERVAL and the SUBJECT line survive and no
        // key was added.
        QCOMPARE(contentOf(nopdfFile), nopdfSettings);
    }

    // CUSTOMID2 rows are inserted after the demo's own DISABLED_PWD row; only an exact ENABLED_PWD
    // in the last one turns encryption on, so a lower-case enabled_pwd counts as another value.
    void theLastCustomId2RowDecidesThePayslipEncryption_data()
    {
        QTest::addColumn<QStringList>("extraRows");
        QTest::addColumn<bool>("encrypted");
        QTest::newRow("demo row only") << QStringList() << false;
        QTest::newRow("later enabled") << QStringList{QStringLiteral("ENABLED_PWD")} << true;
        QTest::newRow("enabled then other")
            << QStringList{QStringLiteral("ENABLED_PWD"), QStringLiteral("enabled_pwd")} << false;
    }

    void theLastCustomId2RowDecidesThePayslipEncryption()
    {
        QFETCH(QStringList, extraRows);
        QFETCH(bool, encrypted);
        DemoSite site;
        Company company(site);
        for (const QString& parameter : extraRows)
            company.execute(
                QStringLiteral("insert into \"CUSTOM\" (PROGRAM, PARAMETER) values ('CUSTOMID2', '%1')")
                    .arg(parameter));
        // A CUSTOMID3 row with ENABLED_PWD is added in every row, so the test shows that only the
        // CUSTOMID2 program counts.
        company.execute(QStringLiteral(
            "insert into \"CUSTOM\" (PROGRAM, PARAMETER) values ('CUSTOMID3', 'ENABLED_PWD')"));
        company.login(QStringLiteral("ADMIN"));
        // The flag starts opposite to the expected value, so the showing must actually set it.
        company.dispatch.setPayslipEncrypted(!encrypted);
        ShowSequence(company.dispatch).run();
        QCOMPARE(company.dispatch.isPayslipEncrypted(), encrypted);
    }

    void closingWithoutASettingsFolderSaysSoOnce()
    {
        DemoSite site;
        // The configured folder sits below a file, so it can neither be made nor written.
        const QString blocker = QDir(site.folder()).filePath(QStringLiteral("blocker"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // QUORVEL_CONFIG_DIR in the installation's startup ini moves the settings folder to a path
        // below the blocking file.
        IniFile startup(site.iniPath());
        startup.write(QStringLiteral("PATH"), QStringLiteral("QUORVEL_CONFIG_DIR"),
                      blocker + QStringLiteral("/cfg"));
        startup.save();

        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        ShowSequence(company.dispatch).run();
        // The showing still goes through on defaults when no settings file can be read there.
        QCOMPARE(company.dispatch.settings().smtpServer, QStringLiteral("N"));
        QVERIFY(company.dispatch.recipients().isOpen());
        // A changed message that cannot be saved; closing must report the failure.
        company.dispatch.vMsg() = {QStringLiteral("lost")};
        CloseSequence(company.dispatch).run();
        const QStringList shown = company.op.shown();
        // Exactly one info message is shown, whatever closing tried to write.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(QStringLiteral("info: Cannot write file ")),
                 qPrintable(shown.first()));
        // Closing carries on after the failed write and still closes the employee table.
        QVERIFY(!company.dispatch.employees().isOpen());
    }

    void closingDeletesTheWorkFiles()
    {
        DemoSite site;
        Company company(site);
        company.login(QStringLiteral("ADMIN"));
        ShowSequence(company.dispatch).run();
        const QString work = QDir(company.dispatch.settings().tempDir).filePath(QStringLiteral("work.pdf"));
        QFile file(work);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // vFileName lists the work files to remove; closing deletes each file and empties the
        // list.
        company.dispatch.vFileName() << work;
        CloseSequence(company.dispatch).run();
        QVERIFY(!QFile::exists(work));
        QVERIFY(company.dispatch.vFileName().isEmpty());
    }

    // CLERK has no mail profile row, so the values from the settings file stay; ADMIN's row
    // replaces the server, user, sender and the other mail keys.
    void theMailProfileOverridesOnlyWhenTheUserHasARow()
    {
        DemoSite site;
        Company company(site);
        company.login(QStringLiteral("CLERK"));
        ShowSequence(company.dispatch).run();
        company.dispatch.loadMailProfile();
        QCOMPARE(company.dispatch.settings().smtpServer, QStringLiteral("N"));
        QCOMPARE(company.dispatch.settings().smtpUser, QStringLiteral("CLERK"));

        // Logging in again as ADMIN on the same session, with no new showing, is enough for
        // loadMailProfile to use ADMIN's row.
        company.login(QStringLiteral("ADMIN"));
        company.dispatch.loadMailProfile();
        const settings::DispatchSettings& s = company.dispatch.settings();
        QCOMPARE(s.smtpServer, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.smtpUser, QStringLiteral("payroll"));
        QCOMPARE(s.senderAddress, QStringLiteral("payroll@example.com"));
        QCOMPARE(s.smtpPassword, QString());
        QCOMPARE(s.datapath, QStringLiteral("LOCAL"));
        QCOMPARE(s.IPPORT, QStringLiteral("SMTP"));
        QCOMPARE(s.PassRead, QStringLiteral("N"));
        QCOMPARE(s.MAILFILE, QStringLiteral("mail/payroll.nsf"));
    }
};

// No GUI application is needed, since the only view is the recording one.
QTEST_GUILESS_MAIN(TestDispatchSettingsSequence)
#include "tst_DispatchSettingsSequence.moc"
