/*
 * Drives the login command two ways: through runTool, a full tool run against the DemoSite's ini
 * file, and by building LoginCommand directly so the test can fix the date its period default is
 * computed from. Both helpers hold a scoped PasswordVariable for the length of one run, so each
 * run sees exactly the password its row gives, or none for std::nullopt. The tests check the exit
 * statuses the command keeps: 0 on success, 4 when the site refuses the login, 2 for usage errors
 * and 1 when the password file cannot be read. They also check the text or JSON written to
 * standard output and standard error.
 */
#include "cli/LoginCommand.h"
#include "cli/PasswordSource.h"
#include "support/DemoSite.h"
#include "support/cli/ToolRun.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quorvel;
using namespace quorvel::cli;
using quorvel::test::DemoSite;
using quorvel::test::PasswordVariable;
using quorvel::test::runTool;
using Run = quorvel::test::ToolRun;

// quorvel-cli login and the company login options that later commands share.
class TestLoginCommand : public QObject {
    Q_OBJECT

    std::unique_ptr<DemoSite> m_site;
    // Holds the password files that passwordFile writes; every call uses the same name, pw.txt, so
    // a later call replaces what an earlier one wrote.
    QTemporaryDir m_files;

    // Puts --ini and the site's ini path in front of the arguments, so the tool reads the demo
    // site's settings; callers pass the command name, login, themselves as the first argument.
    Run tool(const QStringList& arguments, const std::optional<QString>& password)
    {
        // Lives until runTool returns, so this password is seen by this run only; runs that must
        // find no password this way pass std::nullopt.
        const PasswordVariable variable(password);
        return runTool(QStringList{QStringLiteral("--ini"), m_site->iniPath()} + arguments);
    }

    // Runs the command itself, with a fixed today for the period's default.
    Run command(const QStringList& arguments, const QString& password, const QDate& today)
    {
        // Same scoped password as in tool, here held around the in-process run instead of a
        // separate tool run.
        const PasswordVariable variable(password);
        Run run;
        QTextStream out(&run.out);
        QTextStream err(&run.err);
        CliContext context{out, err, m_site->iniPath(), QString()};
        // The lambda supplies today's date for the period default, e.g. 10 March 2026 gives 202603
        // in the first data row of periodAndCycleDefaultAsTheDialogDoes.
        LoginCommand login(CompanyLoginOptions([today] { return today; }));
        QCommandLineParser parser;
        // configure must register the command's options before parse; the leading "login" fills
        // the place of the program name, which QCommandLineParser skips.
        login.configure(parser);
        if (!parser.parse(QStringList{QStringLiteral("login")} + arguments))
            qFatal("%s", qPrintable(parser.errorText()));
        run.status = login.run(parser, context);
        // QTextStream buffers its writes, so without this flush run.out could miss the end of the
        // output when it is returned.
        out.flush();
        return run;
    }

    // Takes the first element of the JSON array that --format json writes; output that is not an
    // array, or an empty one, yields an empty object, so the value checks then fail on empty
    // strings.
    static QJsonObject json(const QString& text)
    {
        return QJsonDocument::fromJson(text.toUtf8()).array().at(0).toObject();
    }

    QString passwordFile(const QByteArray& content)
    {
        // Opening with Truncate means a shorter content leaves no tail from an earlier write to
        // the same pw.txt.
        const QString path = QDir(m_files.path()).filePath(QStringLiteral("pw.txt"));
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
        return path;
    }

private Q_SLOTS:
    // One DemoSite serves every test function, created once before the first runs.
    void initTestCase() { m_site = std::make_unique<DemoSite>(); }

    void loginPrintsWhatTheDispatchWindowReceives()
    {
        // The user is given in lower case and comes back as CLERK; each expected line is checked
        // on its own, so the order of the lines is not tested, only their padded labels and
        // values.
        const Run run = tool({QStringLiteral("login"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                              QStringLiteral("--user"), QStringLiteral("clerk")},
                             QStringLiteral("clerk123"));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.err, QString());
        for (const char* line :
             {"User:         CLERK\n", "Period:       202612\n", "Cycle:        E\n",
              "Caption:      Quorvel [Demo Trading Sdn Bhd]\n", "Status:       Period: 202612E\n",
              "isHideWage:   T\n", "queryid:      T\n", "Service rows: 40 prepared, 0 failed\n"})
            QVERIFY2(run.out.contains(QLatin1String(line)), qPrintable(run.out));
    }

    // Each row is a login the site refuses, with the exact message that follows the command
    // prefix; the wrong-password row differs from ADMIN's working password only in letter case.
    void refusedLoginsExitWithStatusFour_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong password") << "ADMIN"
                                        << "Admin123"
                                        << "Invalid Password!";
        QTest::newRow("no rights") << "NORIGHT"
                                   << "noright1"
                                   << "Payslip access rights is not found for this user.";
        QTest::newRow("denied") << "DENIED"
                                << "denied12"
                                << "You are not authorized to access.";
        QTest::newRow("unknown user") << "NOBODY"
                                      << "x"
                                      << "Invalid PWD!";
    }
    void refusedLoginsExitWithStatusFour()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        QFETCH(QString, message);
        const Run run =
            tool({QStringLiteral("login"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                  QStringLiteral("--user"), user, QStringLiteral("--period"), QStringLiteral("202612")},
                 password);
        // A refusal writes only to standard error: exit status 4, one prefixed line, and nothing
        // on standard output.
        QCOMPARE(run.status, 4);
        QCOMPARE(run.err, QStringLiteral("quorvel-cli login: ") + message + QLatin1Char('\n'));
        QCOMPARE(run.out, QString());
    }

    // The test fixes today at 10 March 2026, so MASTER, with no user row, falls back to 202603 and
    // cycle E; CLERK gets its stored 202612 and E; explicit --period and --cycle win over both.
    void periodAndCycleDefaultAsTheDialogDoes_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("cycle");
        const QStringList master{QStringLiteral("--user"), QStringLiteral("MASTER")};
        const QStringList clerk{QStringLiteral("--user"), QStringLiteral("CLERK")};
        QTest::newRow("no user row: this month and E") << master << "master26"
                                                       << "202603"
                                                       << "E";
        QTest::newRow("the user's stored period and cycle") << clerk << "clerk123"
                                                            << "202612"
                                                            << "E";
        QTest::newRow("options win") << clerk + QStringList{QStringLiteral("--period"),
                                                            QStringLiteral("202611"),
                                                            QStringLiteral("--cycle"), QStringLiteral("M")}
                                     << "clerk123"
                                     << "202611"
                                     << "M";
    }
    void periodAndCycleDefaultAsTheDialogDoes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, password);
        QFETCH(QString, period);
        QFETCH(QString, cycle);
        const Run run = command(QStringList{QStringLiteral("--company"), QStringLiteral("DEMO"),
                                            QStringLiteral("--format"), QStringLiteral("json")} +
                                    arguments,
                                password, QDate(2026, 3, 10));
        QCOMPARE(run.status, 0);
        const QJsonObject result = json(run.out);
        QCOMPARE(result.value(QStringLiteral("period")).toString(), period);
        QCOMPARE(result.value(QStringLiteral("cycle")).toString(), cycle);
        // The status field is "Period: " followed by period and cycle, e.g. 202611 and M give
        // "Period: 202611M".
        QCOMPARE(result.value(QStringLiteral("status")).toString(),
                 QStringLiteral("Period: ") + period + cycle);
    }

    // Both users log in to the NOPDF company; neither should come back with a hide-wage or query
    // restriction.
    void serviceLoginAndMasterHandOverNoRestriction_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        QTest::newRow("service login") << "OVERWARD"
                                       << "5286wqkd71";
        QTest::newRow("master") << "MASTER"
                                << "master26";
    }
    void serviceLoginAndMasterHandOverNoRestriction()
    {
        QFETCH(QString, user);
        QFETCH(QString, password);
        const Run run = tool({QStringLiteral("login"), QStringLiteral("--company"), QStringLiteral("NOPDF"),
                              QStringLiteral("--user"), user, QStringLiteral("--period"),
                              QStringLiteral("202612"), QStringLiteral("--format"), QStringLiteral("json")},
                             password);
        QCOMPARE(run.status, 0);
        const QJsonObject result = json(run.out);
        QCOMPARE(result.value(QStringLiteral("userid")).toString(), user);
        // Both flags are empty here, where CLERK in DEMO gets T for each.
        QCOMPARE(result.value(QStringLiteral("isHideWage")).toString(), QString());
        QCOMPARE(result.value(QStringLiteral("queryid")).toString(), QString());
        // QJsonValue::toInt returns 0 for a string, so reading 12 proves the count was written as
        // a number.
        QCOMPARE(result.value(QStringLiteral("prepared")).toInt(), 12); // a JSON number
    }

    // One file serves three runs: on its own it logs ADMIN in, with a wrong environment password
    // it is overridden, and a path that does not exist fails before any login.
    void passwordSources()
    {
        const QStringList arguments{QStringLiteral("login"),
                                    QStringLiteral("--company"),
                                    QStringLiteral("DEMO"),
                                    QStringLiteral("--user"),
                                    QStringLiteral("ADMIN"),
                                    QStringLiteral("--password-file"),
                                    passwordFile("admin123\r\nsecond line\r\n")};
        // The file's first line, without its line end.
        QCOMPARE(tool(arguments, std::nullopt).status, 0);
        // The environment comes first.
        const Run run = tool(arguments, QStringLiteral("wrong"));
        // The wrong environment password wins over the file, so the site refuses with status 4
        // rather than logging in.
        QCOMPARE(run.status, 4);
        QCOMPARE(run.err, QStringLiteral("quorvel-cli login: Invalid Password!\n"));
        const Run missing =
            tool({QStringLiteral("login"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                  QStringLiteral("--user"), QStringLiteral("ADMIN"), QStringLiteral("--password-file"),
                  QDir(m_files.path()).filePath(QStringLiteral("none.txt"))},
                 std::nullopt);
        // An unreadable password file is a run-time failure, status 1, not a usage error; only the
        // start of the message is compared, as the path follows it.
        QCOMPARE(missing.status, 1);
        QVERIFY2(missing.err.startsWith(QStringLiteral("quorvel-cli login: Cannot read the password file ")),
                 qPrintable(missing.err));
    }

    // Every row runs with ADMIN's working password in the environment, so each complaint comes
    // from argument checking alone; ADMINISTRA has 10 characters, two over the limit, and 202613
    // names a month 13.
    void usageErrorsExitWithStatusTwo_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("complaint");
        const QStringList company{QStringLiteral("--company"), QStringLiteral("DEMO")};
        const QStringList user{QStringLiteral("--user"), QStringLiteral("ADMIN")};
        QTest::newRow("no company") << user << "--company is required";
        QTest::newRow("no user") << company << "--user is required";
        QTest::newRow("a long user ID")
            << company + QStringList{QStringLiteral("--user"), QStringLiteral("ADMINISTRA")}
            << "--user takes at most 8 characters";
        QTest::newRow("month 13") << company + user +
                                         QStringList{QStringLiteral("--period"), QStringLiteral("202613")}
                                  << "--period must be YYYYMM";
        QTest::newRow("short period")
            << company + user + QStringList{QStringLiteral("--period"), QStringLiteral("20261")}
            << "--period must be YYYYMM";
        QTest::newRow("unknown company")
            << QStringList{QStringLiteral("--company"), QStringLiteral("NONE")} + user
            << "there is no company 'NONE'";
        // Passwords never travel as arguments.
        QTest::newRow("password argument")
            << company + user + QStringList{QStringLiteral("--password"), QStringLiteral("admin123")}
            << "Unknown option 'password'";
    }
    void usageErrorsExitWithStatusTwo()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, complaint);
        // The login command name is added here, so the data rows hold only the options.
        const Run run = tool(QStringList{QStringLiteral("login")} + arguments, QStringLiteral("admin123"));
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(complaint), qPrintable(run.err));
    }

    void noPasswordSourceIsAUsageError()
    {
        // With no password in the environment or a file, the command would prompt on a terminal
        // and wait, so the test runs only when standard input is not one.
        if (PasswordSource::stdinIsTerminal())
            QSKIP("standard input is a terminal: the command would prompt");
        const Run run = tool({QStringLiteral("login"), QStringLiteral("--company"), QStringLiteral("DEMO"),
                              QStringLiteral("--user"), QStringLiteral("ADMIN")},
                             std::nullopt);
        // Having no password source at all is a usage error, status 2, not a refused login.
        QCOMPARE(run.status, 2);
        QVERIFY2(run.err.contains(QStringLiteral("no password")), qPrintable(run.err));
    }
};

// Runs without a GUI application object; the .moc include supplies the Q_OBJECT code for the class
// defined in this .cpp.
QTEST_GUILESS_MAIN(TestLoginCommand)
#include "tst_LoginCommand.moc"
