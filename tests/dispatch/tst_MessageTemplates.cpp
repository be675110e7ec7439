/*
 * Checks how MessageComposer fills payslip bodies, subjects and password notices from templates
 * whose <#...> tags are resolved against a TemplateContext. It also checks the built-in texts, the
 * notice file writer and the HR portal setting. Before each test function, init() rebuilds two
 * in-memory record tables, builds a context whose look-up callbacks search them, and clears what
 * the ScriptedOperator has shown. A test may change the context's e-leave flag, and it must do so
 * before calling composer(), because composer() builds a new composer from the context as it
 * stands. Texts are compared exactly, CRLF endings included. The operator's shown list shows which
 * problems were reported without stopping composition.
 */
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Table.h"
#include "dispatch/documents/PasswordNoticeFile.h"
#include "dispatch/templates/DefaultTexts.h"
#include "dispatch/templates/ELeaveNotice.h"
#include "dispatch/templates/MessageComposer.h"
#include "settings/DispatchSettings.h"
#include "settings/SettingsStore.h"
#include "support/DemoSite.h"
#include "support/ScriptedOperator.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using quorvel::QuorvelError;
using quorvel::data::Record;
using quorvel::dispatch::DefaultTexts;
using quorvel::dispatch::MessageComposer;
using quorvel::dispatch::PasswordNoticeFile;
using quorvel::dispatch::Recipient;
using quorvel::dispatch::TemplateContext;
using quorvel::test::readBytes;
using quorvel::test::ScriptedOperator;

namespace {

// Shared tail of both expected cover texts; every line ends in CRLF, the same separator the
// composer puts after each template line.
const QString kDisclaimer =
    "Privileged/Confidential Information may be contained in this message. If you are not the addressee "
    "indicated in this message (or responsible for delivery of the message to such person), you may not copy "
    "or deliver this message to anyone.\r\n"
    "In such case, you should destroy this message and kindly notify the sender by reply email.\r\n";

// Expected mail body of a password notice whose template has at least one line; the password then
// travels only in the file content, and this body carries just the employee's name.
QString coverLetter(const QString& name)
{
    return "Dear " + name +
           ",\r\n\r\nWe have enclosed your password in the attachment.\r\n\r\n"
           "You are advised to delete this email upon receiving and to keep your password as safely as "
           "possible.\r\n\r\n\r\nPRIVILEGE NOTICE AND DISCLAIMER:\r\n" +
           kDisclaimer;
}

// Expected file content when the notice template has no lines: the password is written into the
// text. The e-leave rows use it too, with the employee row's password rather than the INTPASS one.
QString fallbackNotice(const QString& name, const QString& password)
{
    return "Dear " + name + ",\r\n\r\nYour password to view payslip is: " + password +
           "\r\n\r\nWe encourage you destroy this email upon you read and keep your password as safety as "
           "possible.\r\n\r\n\r\nPRIVILEGE NOTICE AND DISCLAIMER:\r\n" +
           kDisclaimer;
}

// Closing lines of both built-in password notices; each empty entry becomes a blank line once
// lines are joined with CRLF.
const QStringList kClosing = {"",
                              "Please destroy this e-mail once you have read and memorized the password.",
                              "",
                              "",
                              "Thank you.",
                              "",
                              "Regards,",
                              "",
                              "Administrator"};

// Row with every column a body tag may reach, plus DOB, which is present in the record yet
// rejected as a tag. MESSAGE1 is a null QVariant and renders as nothing; lastPaid may be null as
// well.
Record employee(const QString& number, const QString& name, const QString& password, const QVariant& lastPaid)
{
    return Record({"EMP_NO", "EMP_NAME", "EMAIL_AC_NO", "DEPARTMENT_CODE", "E_PASS", "LAST_PAYMENT_DATE",
                   "NEW_IC", "MESSAGE1", "DOB"},
                  {number, name, "siti@example.com", "HQ", password, lastPaid, "900101-14-5678", QVariant(),
                   QDate(1990, 1, 1)});
}

// Reads permission bits with lstat, so a symbolic link is examined itself and not its target; -1
// when the path cannot be examined.
qint64 fileMode(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 07777) : -1;
}

} // namespace

// Fixture for the template tests; init() resets every member before each test function.
class TestMessageTemplates : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();

    void messageTags_data();
    void messageTags();
    void messageErrors_data();
    void messageErrors();
    void unknownFieldReportedForEachEmployee();
    void emptyBodyTemplateGivesBuiltInBody();
    void subject_data();
    void subject();

    void defaultTemplates();
    void eLeaveNoticeFromFileOrDefault();
    void passwordNotice_data();
    void passwordNotice();

    void noticeFileBytes();
    void noticeFileFailure();
    void hrPortalSetting();
    void lookupsFromPayrollTables();

private:
    // Builds a composer from the context and operator as they are at the moment of the call, so a
    // test's change to isELeave only counts if it is made first.
    MessageComposer composer() { return MessageComposer(m_context, m_operator); }

    // Employee rows keyed by employee number: A-0017 has a password and a payment date, A-0018 has
    // an empty password and a null date.
    QHash<QString, Record> m_employees;
    // Rows playing the INTPASS table, which the composer consults only for E_PASS in e-leave runs.
    QHash<QString, Record> m_intpass;
    // Filled positionally by init(): the first value feeds the YEAR and M tags, the second C, the
    // third COM, then the e-leave flag and the two look-ups.
    TemplateContext m_context;
    // Collects what the composer shows; tests read it with shown() or clear it with takeShown().
    ScriptedOperator m_operator;
};

void TestMessageTemplates::init()
{
    m_employees = {{"A-0017", employee("A-0017", "Siti Aminah", "pay-17", QDate(2026, 12, 31))},
                   {"A-0018", employee("A-0018", "Zoë Tan", "", QVariant())}};
    // Only A-0017 has an INTPASS row, so an e-leave E_PASS tag for A-0018 must fail.
    m_intpass = {{"A-0017", Record({"ID", "PASSWORD"}, {"A-0017", "ess-17"})}};
    // Turns a hash into a look-up that returns nullopt for an unknown key. The inner lambda holds
    // the hash by reference, so it sees the member as it is when called and must not outlive the
    // fixture.
    const auto lookup = [](const QHash<QString, Record>& rows) {
        return [&rows](const QString& key) -> std::optional<Record> {
            if (!rows.contains(key))
                return std::nullopt;
            return rows.value(key);
        };
    };
    // The period 201106 is split by the tags: YEAR gives 2011 and M gives 06.
    m_context = TemplateContext{"201106", "E", "Acme Sdn Bhd", false, lookup(m_employees), lookup(m_intpass)};
    // Drops anything shown by an earlier test so each comparison sees only its own messages.
    m_operator.takeShown();
}

void TestMessageTemplates::messageTags_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("eLeave");
    QTest::addColumn<QString>("employeeNumber");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("shown");

    const QStringList quiet;
    // Tag names match whatever their case.
    QTest::newRow("YEAR any case") << QStringList{"<#year>/<#Year>/<#YEAR>"} << false << "A-0017"
                                   << "2011/2011/2011\r\n"
                                   << quiet;
    QTest::newRow("M C COM any case") << QStringList{"<#m> <#C> <#cOm>"} << false << "A-0017"
                                      << "06 E Acme Sdn Bhd\r\n"
                                      << quiet;
    // A-0099 has no record, yet run-wide tags succeed, so those tags alone do not need the
    // employee record.
    QTest::newRow("run tags need no record") << QStringList{"<#YEAR><#M>"} << false << "A-0099"
                                             << "201106\r\n"
                                             << quiet;
    // Blanks inside a tag are ignored: "EMP_NAME " still matches the column.
    QTest::newRow("employee columns any case")
        << QStringList{"Dear <#EMP_NAME >,",
                       "<#emp_no>|<#Email_Ac_No>|<#DEPARTMENT_CODE>|<#NEW_IC>|<#MESSAGE1>."}
        << false << "A-0017"
        << "Dear Siti Aminah,\r\nA-0017|siti@example.com|HQ|900101-14-5678|.\r\n"
        << quiet;
    // A date column is written as dd/MM/yyyy.
    QTest::newRow("payment date short form") << QStringList{"<#LAST_PAYMENT_DATE>"} << false << "A-0017"
                                             << "31/12/2026\r\n"
                                             << quiet;
    // A null date renders as nothing instead of failing.
    QTest::newRow("payment date empty") << QStringList{"[<#LAST_PAYMENT_DATE>]"} << false << "A-0018"
                                        << "[]\r\n"
                                        << quiet;
    // An unknown name is shown to the operator as info and replaced by nothing; the rest of the
    // line is still composed.
    QTest::newRow("unknown field") << QStringList{"Dear <#FULLNAME>,"} << false << "A-0017"
                                   << "Dear ,\r\n"
                                   << QStringList{"info: Invalid Field Name: FULLNAME"};
    // DOB is in the record but not among the columns a body tag may use, so it counts as unknown.
    QTest::newRow("column the window does not offer") << QStringList{"<#DOB>"} << false << "A-0017"
                                                      << "\r\n"
                                                      << QStringList{"info: Invalid Field Name: DOB"};
    // Emp works only in subjects; in a body it counts as unknown.
    QTest::newRow("subject tag in a body") << QStringList{"<#Emp>"} << false << "A-0017"
                                           << "\r\n"
                                           << QStringList{"info: Invalid Field Name: Emp"};
    // In a payslip run E_PASS comes from the employee row.
    QTest::newRow("E_PASS payslip run") << QStringList{"<#E_PASS>"} << false << "A-0017"
                                        << "pay-17\r\n"
                                        << quiet;
    // Upper-case E_PASS in an e-leave run reads the INTPASS password.
    QTest::newRow("E_PASS e-leave from INTPASS") << QStringList{"<#E_PASS>"} << true << "A-0017"
                                                 << "ess-17\r\n"
                                                 << quiet;
    // Lower-case e_pass in an e-leave run still reads the employee row, so only for this tag the
    // case it is written in changes the result.
    QTest::newRow("e_pass e-leave from employee") << QStringList{"<#e_pass>"} << true << "A-0017"
                                                  << "pay-17\r\n"
                                                  << quiet;
}

void TestMessageTemplates::messageTags()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, eLeave);
    QFETCH(QString, employeeNumber);
    QFETCH(QString, expected);
    QFETCH(QStringList, shown);

    m_context.isELeave = eLeave;
    // The recipient name is passed but never used by tags; each template line is followed by CRLF
    // in the result.
    QCOMPARE(composer().payslipBody({employeeNumber, "Row Name"}, lines), expected);
    QCOMPARE(m_operator.shown(), shown);
}

void TestMessageTemplates::messageErrors_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("eLeave");
    QTest::addColumn<QString>("employeeNumber");
    QTest::addColumn<QString>("error");

    // A missing employee record stops composition with an exception instead of a message to the
    // operator.
    QTest::newRow("no employee record") << QStringList{"Dear <#EMP_NAME>,"} << false << "A-0099"
                                        << "Error #1002. Unable to locate Employee#A-0099";
    // The missing record is raised before the unknown name could be reported, so nothing is shown.
    QTest::newRow("unknown tag and no record") << QStringList{"<#FULLNAME>"} << false << "A-0099"
                                               << "Error #1002. Unable to locate Employee#A-0099";
    // The first line composes without a record lookup for its run tag; the error comes at the
    // E_PASS line because A-0018 has no INTPASS row.
    QTest::newRow("no INTPASS row") << QStringList{"ok <#M>", "<#E_PASS>"} << true << "A-0018"
                                    << "Unable to locate Password!. Employee# A-0018";
}

void TestMessageTemplates::messageErrors()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, eLeave);
    QFETCH(QString, employeeNumber);
    QFETCH(QString, error);

    m_context.isELeave = eLeave;
    try {
        composer().payslipBody({employeeNumber, "Row Name"}, lines);
        // Reached only if the composer returns normally.
        QFAIL("no error raised");
    } catch (const QuorvelError& e) {
        QCOMPARE(e.text(), error);
    }
    // The password notice meets the same tags and so the same errors.
    QVERIFY_THROWS_EXCEPTION(QuorvelError, composer().passwordNotice({employeeNumber, "Row Name"}, lines));
    // None of these rows reports anything before the error, so the shown list stays empty.
    QCOMPARE(m_operator.shown(), QStringList());
}

void TestMessageTemplates::unknownFieldReportedForEachEmployee()
{
    const QStringList lines = {"Dear <#FULLNAME>,", "<#EMP_NAME>"};
    // One composer serves both employees; the unknown name is reported once per composed body, not
    // once per composer.
    const MessageComposer c = composer();
    QCOMPARE(c.payslipBody({"A-0017", "x"}, lines), "Dear ,\r\nSiti Aminah\r\n");
    QCOMPARE(c.payslipBody({"A-0018", "x"}, lines), "Dear ,\r\nZoë Tan\r\n");
    QCOMPARE(m_operator.shown(),
             QStringList({"info: Invalid Field Name: FULLNAME", "info: Invalid Field Name: FULLNAME"}));
}

void TestMessageTemplates::emptyBodyTemplateGivesBuiltInBody()
{
    // The recipient row's name, not the employee table's; no record is needed at all.
    QCOMPARE(composer().payslipBody({"A-0099", "Row Name"}, {}),
             "Dear Row Name,\t\r\t\rPlease find your payslip as per attached.\t\r"
             "Double click the file to open it for viewing.\t\r\t\rRegards\t\rAdministrator");
}

void TestMessageTemplates::subject_data()
{
    QTest::addColumn<QString>("vSubject");
    QTest::addColumn<bool>("isPassword");
    QTest::addColumn<bool>("eLeave");
    QTest::addColumn<QString>("expected");

    // Subjects fill in the run-wide tags only.
    QTest::newRow("worked example") << "Payslip <#M>/<#YEAR> <#COM>" << false << false
                                    << "Payslip 06/2011 Acme Sdn Bhd";
    QTest::newRow("any case") << "<#year><#m><#c> <#com>" << false << false << "201106E Acme Sdn Bhd";
    // Emp is the employee number with only letters and digits kept, so A-0099 becomes A0099, and
    // no record is needed.
    QTest::newRow("EMP alphanumeric") << "Slip <#Emp>" << false << false << "Slip A0099";
    // Tabs, CRs and LFs are removed outright rather than turned into spaces.
    QTest::newRow("tabs and breaks stripped") << "Pay\tslip\r\n<#M>\n" << false << false << "Payslip06";
    // Any other tag, known in bodies or not, becomes empty with nothing shown.
    QTest::newRow("other tags give nothing") << "<#EMP_NAME><#E_PASS><#FOO>x" << false << true << "x";
    // An empty subject is replaced by a fixed one.
    QTest::newRow("empty payslip subject") << "" << false << false << "Quorvel";
    // In a password run the given subject is ignored and a fixed one is chosen by the e-leave flag
    // alone.
    QTest::newRow("password run") << "Ignored <#M>" << true << false << "Pay Advice Password";
    QTest::newRow("e-leave password run") << "Ignored" << true << true << "HR E-Self Service (ESS)";
}

void TestMessageTemplates::subject()
{
    QFETCH(QString, vSubject);
    QFETCH(bool, isPassword);
    QFETCH(bool, eLeave);
    QFETCH(QString, expected);

    m_context.isELeave = eLeave;
    // A-0099 has no records anywhere: subjects never look one up.
    QCOMPARE(composer().subject({"A-0099", "Row Name"}, isPassword, vSubject), expected);
    QCOMPARE(m_operator.shown(), QStringList());
}

void TestMessageTemplates::defaultTemplates()
{
    // The password-run default differs between payslip and e-leave mode; both end with kClosing.
    QCOMPARE(DefaultTexts::passwordNotice(false),
             QStringList({"Dear <#EMP_NAME>,", "", "Your password to view e-mail payslip is: <#E_PASS>"}) +
                 kClosing);
    QCOMPARE(DefaultTexts::passwordNotice(true),
             QStringList({"Dear <#EMP_NAME>,", "", "Your User id is : <#EMP_NO>",
                          "Your password to logon is: <#E_PASS>"}) +
                 kClosing);
    // The e-leave notice puts the portal address in angle brackets and has its own closing instead
    // of kClosing.
    QCOMPARE(
        DefaultTexts::eLeaveNotice("https://ess.acme.test/login"),
        QStringList({"Dear <#EMP_NAME>,", "", "Your User id is: <#EMP_NO>",
                     "Your password to login is: <#E_PASS>", "", "",
                     "Please go to <https://ess.acme.test/login> to login to the system",
                     "Upon login, change your password immediately by going to E-Leave > Change password", "",
                     "Thank you.", "", "Regards,", "", "Administrator"}));
}

void TestMessageTemplates::eLeaveNoticeFromFileOrDefault()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("ELOGIN.TXT");
    // With no file at the path, the default e-leave notice for the given portal comes back.
    QCOMPARE(quorvel::dispatch::loadELeaveNotice(path, "https://ess.acme.test"),
             DefaultTexts::eLeaveNotice("https://ess.acme.test"));

    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file's lines come back without their CRLF endings; blank lines are kept, and the final
    // line ending adds no empty entry.
    file.write("Hello <#EMP_NAME>\r\n\r\nLogin: <#E_PASS>\r\n");
    file.close();
    QCOMPARE(quorvel::dispatch::loadELeaveNotice(path, "https://ess.acme.test"),
             QStringList({"Hello <#EMP_NAME>", "", "Login: <#E_PASS>"}));
}

void TestMessageTemplates::passwordNotice_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("eLeave");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("body");

    // Each kClosing line followed by CRLF, as the composer joins them.
    const QString closing =
        "\r\nPlease destroy this e-mail once you have read and memorized the password.\r\n\r\n"
        "\r\nThank you.\r\n\r\nRegards,\r\n\r\nAdministrator\r\n";
    QTest::newRow("default notice")
        << DefaultTexts::passwordNotice(false) << false
        << "Dear Siti Aminah,\r\n\r\nYour password to view e-mail payslip is: pay-17\r\n" + closing
        << coverLetter("Siti Aminah");
    QTest::newRow("default e-leave notice")
        << DefaultTexts::passwordNotice(true) << true
        << "Dear Siti Aminah,\r\n\r\nYour User id is : A-0017\r\nYour password to logon is: ess-17\r\n" +
               closing
        << coverLetter("Siti Aminah");
    QTest::newRow("e-leave notice")
        << DefaultTexts::eLeaveNotice("https://hr.example.com/ess") << true
        << "Dear Siti Aminah,\r\n\r\nYour User id is: A-0017\r\n"
           "Your password to login is: ess-17\r\n\r\n\r\n"
           "Please go to <https://hr.example.com/ess> to login to the system\r\n"
           "Upon login, change your password immediately by going to E-Leave > "
           "Change password\r\n\r\nThank you.\r\n\r\nRegards,\r\n\r\nAdministrator\r\n"
        << coverLetter("Siti Aminah");
    // A single empty line still counts as a template: the content is one CRLF and the cover letter
    // is the body.
    QTest::newRow("one empty line is text") << QStringList{""} << false << "\r\n"
                                            << coverLetter("Siti Aminah");
    // With no lines the password goes into the fallback text and the mail body is empty.
    QTest::newRow("empty template") << QStringList{} << false << fallbackNotice("Siti Aminah", "pay-17")
                                    << "";
    QTest::newRow("empty template, e-leave")
        << QStringList{} << true << fallbackNotice("Siti Aminah", "pay-17") << "";
}

void TestMessageTemplates::passwordNotice()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, eLeave);
    QFETCH(QString, content);
    QFETCH(QString, body);

    m_context.isELeave = eLeave;
    // The recipient row's name appears in neither text; the name comes from the employee record.
    const MessageComposer::PasswordNotice notice = composer().passwordNotice({"A-0017", "Row Name"}, lines);
    QCOMPARE(notice.fileContent, content);
    QCOMPARE(notice.body, body);
    QCOMPARE(m_operator.shown(), QStringList());
}

void TestMessageTemplates::noticeFileBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("PASSWORD FOR E-PAYSLIP.TXT");
    {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // A longer file that others may read checks that writing truncates it and tightens the
        // mode.
        old.write(QByteArray(500, 'x'));
        old.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    }
    // Bare LF and bare CR each become CRLF, an existing CRLF stays single, and a CRLF is appended
    // when the text does not end with one.
    PasswordNoticeFile(path).write("Dear Zoë,\r\n\r\nbare LF\nbare CR\rlast");
    QCOMPARE(readBytes(path), QByteArray("Dear Zo\xC3\xAB,\r\n\r\nbare LF\r\nbare CR\r\nlast\r\n"));
    QCOMPARE(fileMode(path), 0600);

    // A link planted at the notice's path is replaced, not written through.
    const QString victim = dir.filePath("victim.txt");
    // The regular file is removed so that a symbolic link can take its place.
    QFile::remove(path);
    QVERIFY(QFile(victim).open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(victim, path));
    PasswordNoticeFile(path).write("secret\r\n");
    QCOMPARE(readBytes(victim), QByteArray());
    QCOMPARE(readBytes(path), QByteArray("secret\r\n"));
    // Since fileMode uses lstat, 0600 here also shows that the path is no longer a symbolic link.
    QCOMPARE(fileMode(path), 0600);

    // An empty text gives an empty file, with no CRLF added.
    PasswordNoticeFile(path).write(QString());
    QCOMPARE(readBytes(path), QByteArray());
}

void TestMessageTemplates::noticeFileFailure()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so the file cannot be opened for writing.
    const QString path = dir.filePath("missing/PASSWORD FOR E-PAYSLIP.TXT");
    try {
        PasswordNoticeFile(path).write("x");
        QFAIL("no error raised");
    } catch (const QuorvelError& e) {
        // The message carries the full path as given.
        QCOMPARE(e.text(), "Cannot write file " + path);
    }
}

void TestMessageTemplates::hrPortalSetting()
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("quorvel_DEMO.ini");
    const quorvel::settings::SettingsStore store;
    quorvel::settings::DispatchSettings settings;
    // The default comes from DispatchSettings itself.
    QCOMPARE(settings.hrPortal, "https://hr.example.com/ess");
    // A stale value shows that reading a missing file puts the default back, rather than leaving
    // the field alone.
    settings.hrPortal = "stale";
    store.read(ini, "ADMIN", settings);
    QCOMPARE(settings.hrPortal, "https://hr.example.com/ess");

    {
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // HRPORTAL is taken from the PROFILE section.
        file.write("[PROFILE]\r\nHRPORTAL=https://ess.acme.test/login\r\n");
    }
    store.read(ini, "ADMIN", settings);
    QCOMPARE(settings.hrPortal, "https://ess.acme.test/login");

    // Read only: saving the settings leaves the key as the office wrote it.
    settings.hrPortal = "https://elsewhere.test";
    store.write(ini, settings);
    store.read(ini, "ADMIN", settings);
    QCOMPARE(settings.hrPortal, "https://ess.acme.test/login");
}

// The run answers the look-ups from its open tables; the records they give must serve the tags as the
// test doubles above do.
void TestMessageTemplates::lookupsFromPayrollTables()
{
    using quorvel::data::Table;
    // Demo installation whose company tables hold employee and INTPASS rows.
    const quorvel::test::DemoSite site;
    quorvel::data::Connection connection;
    site.connectCompany(connection);
    Table employees(connection, "employee.ADT");
    // Each table is indexed on the column its look-up key is matched against, which findKey relies
    // on.
    employees.setIndexFieldNames("EMP_NO");
    employees.open();
    Table intpass(connection, "INTPASS.ADT");
    intpass.setIndexFieldNames("ID");
    intpass.open();
    // findKey moves the table's current row and record() reads that row; the callbacks hold the
    // tables by reference, so the tables must stay open for the whole test.
    const auto finder = [](Table& table) {
        return [&table](const QString& key) -> std::optional<Record> {
            if (!table.findKey({key}))
                return std::nullopt;
            return table.record();
        };
    };
    m_context.findEmployee = finder(employees);
    m_context.findInternetPassword = finder(intpass);
    m_context.isELeave = true;

    // The expected values are read from the same table, so the test holds for whatever the demo
    // rows contain.
    QVERIFY(employees.findKey({"A-0001"}));
    const QString name = employees.asString("EMP_NAME");
    const QString password = employees.asString("E_PASS");
    const QDate paid = employees.asDate("LAST_PAYMENT_DATE");
    QVERIFY(!name.isEmpty() && !password.isEmpty() && paid.isValid());

    const MessageComposer::PasswordNotice notice =
        composer().passwordNotice({"A-0001", "x"}, {"<#EMP_NAME>|<#E_PASS>|<#e_pass>|<#LAST_PAYMENT_DATE>"});
    // The expectation relies on the demo INTPASS row holding "ess-" followed by the employee's
    // password, which upper-case E_PASS picks up in e-leave mode.
    QCOMPARE(notice.fileContent,
             name + "|ess-" + password + "|" + password + "|" + paid.toString("dd/MM/yyyy") + "\r\n");
    QCOMPARE(notice.body, coverLetter(name));
    // An unknown number makes findKey fail, so the real tables give the same missing-record error
    // as the in-memory ones.
    QVERIFY_THROWS_EXCEPTION(QuorvelError, composer().payslipBody({"A-9999", "x"}, {"<#EMP_NAME>"}));
    QCOMPARE(m_operator.shown(), QStringList());
}

QTEST_GUILESS_MAIN(TestMessageTemplates)
#include "tst_MessageTemplates.moc"
