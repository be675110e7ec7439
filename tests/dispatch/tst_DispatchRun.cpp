/*
 * Drives DispatchRun from start to end against a demo company database. Its window, operator and
 * mail hand-off are replaced by recorders, so each test can check what was sent, which employees
 * were marked as sent, what the window showed and which files were left behind. Office builds one
 * company connection, the dispatch settings and a run over a selection. Tests then swap the
 * hand-off factory, relay check, pacer, retry policy or SMTP target before calling one of the send
 * commands. The hand-offs used here either collect attachment bytes, answer from a script, report
 * that they run off the run's thread, or throw on their second message. Outcomes are read from the
 * test relay's stored messages, the employees whose status is "I", the listing callback, and the
 * report or DispatchRunStopped summary.
 */
#include "app/DemoPayroll.h"
#include "common/QuorvelError.h"
#include "data/Connection.h"
#include "data/Query.h"
#include "data/Table.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "dispatch/run/DispatchRunLock.h"
#include "dispatch/run/DispatchRunStopped.h"
#include "dispatch/run/SelectedRecipients.h"
#include "settings/DispatchSettings.h"
#include "settings/SettingsFolder.h"
#include "support/CompanyRows.h"
#include "support/DemoSite.h"
#include "support/DovecotTestServer.h"
#include "support/MailStoreFixture.h"
#include "support/ScriptedOperator.h"
#include "support/SmtpTestServer.h"
#include "support/TestFiles.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MailProfiles.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/smtp/DryRunHandOff.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <functional>
#include <optional>
#include <qpdf/QPDF.hh>

// QUORVEL_NEEDS_DOVECOT: the mail-store runs go through an IMAP mailbox too.
using namespace quorvel;
using namespace quorvel::dispatch;
using quorvel::test::DemoSite;
using quorvel::test::ScriptedOperator;
using quorvel::test::SmtpTestServer;

namespace {

// The payroll period used for the recipients, the login and every SQL filter on TPAYSLIP; the
// expected attachment names end with it.
const QString kPeriod = QStringLiteral("202612");
// The credentials the test relay expects through starttlsWithLogin. Office copies both into the
// settings, so login succeeds unless a test overwrites the password.
const QString kSmtpUser = QStringLiteral("relay-user");
const QString kSmtpPassword = QStringLiteral("relay-secret");

// Every expected number, address and password below comes from here. The strings such as "A-0004"
// in the expected texts are the numbers of the employee with that index.
DemoPayroll::Employee demoEmployee(int i)
{
    return DemoPayroll::employee(QStringLiteral("A"), i);
}

// Writes down what the window would show, in order; "at" stamps come from the test's clock when one is set.
class RecordingDisplay final : public DispatchRunDisplay {
public:
    // The recorded events are compared literally, so "show 3" means the gauge was sized for three
    // selected employees.
    void showGauge(int maximum) override { add(QStringLiteral("show %1").arg(maximum)); }
    void setGaugeLabel(const QString& text) override { add(QStringLiteral("label ") + text); }
    void advanceGauge() override { add(QStringLiteral("advance")); }
    void hideGauge() override { add(QStringLiteral("hide")); }
    void resetGauges() override { add(QStringLiteral("reset")); }
    void setStatus(const QString& text) override { add(QStringLiteral("status ") + text); }
    // Records "busy" or "idle". An aborted run is checked to end on "idle", so the window must
    // leave its busy state even on error.
    void setBusy(bool busy) override { add(busy ? QStringLiteral("busy") : QStringLiteral("idle")); }

    // Kept index-aligned with times: add appends to both, so times.at(i) is the moment
    // events.at(i) happened.
    QStringList events;
    QList<qint64> times;
    // Left null by most tests, which stamps every event 0; the pacing tests set it to the fake
    // clock that the pacer also advances.
    std::function<qint64()> clock;

private:
    void add(const QString& event)
    {
        events << event;
        times << (clock ? clock() : 0);
    }
};

// What a collecting hand-off was given; outlives the hand-off, which the run drops at its end.
struct Collected {
    // Index-aligned with the order of hand-offs. An attachment is read during the hand-off, while
    // the run's work file still exists, because the work folder is expected to be empty once the
    // run ends.
    QStringList sent;
    QList<QByteArray> attachments;
};

// A hand-off that accepts everything and remembers what it was given.
class CollectingHandOff final : public transport::MailHandOff {
public:
    // onSend runs before the employee is recorded, so inside the callback collected->sent still
    // lacks the current one. Tests use an empty list there to mean "the first message".
    explicit CollectingHandOff(std::function<void()> onSend = {}, Collected* collected = nullptr)
        : m_onSend(std::move(onSend)), m_collected(collected)
    {
    }
    Result handOff(const QString& employeeNumber, const transport::MailMessage& message) override
    {
        // Called before anything is recorded, so the callback can change the database while the
        // run holds this message.
        if (m_onSend)
            m_onSend();
        if (m_collected) {
            m_collected->sent << employeeNumber;
            // The attachment file is read through its path because the bytes are only on disk. A
            // file that cannot be opened adds nothing to attachments.
            QFile file(message.attachmentPath);
            if (file.open(QIODevice::ReadOnly))
                m_collected->attachments << file.readAll();
        }
        return {Outcome::Accepted, {}};
    }

private:
    std::function<void()> m_onSend;
    Collected* m_collected;
};

// A hand-off that answers each message with the next scripted outcome (then accepts) and remembers who
// was handed over.
class ScriptedHandOff final : public transport::MailHandOff {
public:
    // Answers are consumed from the front; once the list is empty every further message is
    // accepted. The handedOver list is owned by the caller (Office) and must outlive the hand-off.
    ScriptedHandOff(QList<Result> answers, QStringList* handedOver)
        : m_answers(std::move(answers)), m_handedOver(handedOver)
    {
    }
    // The employee is listed before the answer is chosen, so refused and failed employees appear
    // in handedOver as well as accepted ones.
    Result handOff(const QString& employeeNumber, const transport::MailMessage&) override
    {
        *m_handedOver << employeeNumber;
        return m_answers.isEmpty() ? Result{Outcome::Accepted, {}} : m_answers.takeFirst();
    }

private:
    QList<Result> m_answers;
    QStringList* m_handedOver;
};

// What a hand-off off the run's thread saw.
struct LaneLog {
    // Written on the hand-off's thread and only read by the test after sendPayslips returns.
    QStringList handedOver;
    // Atomic because it is set from whichever thread calls handOff; it stays false only if the run
    // never called the hand-off on its own thread.
    std::atomic<bool> onRunsThread{false};
};

// Like the SMTP transport, a hand-off that runs on a thread of its own: it answers each message from a
// script (then accepts) and runs `during` while it holds the message, as a slow relay would.
class LaneHandOff final : public transport::MailHandOff {
public:
    // runsThread is the thread the factory was called on, i.e. the run's thread, captured with
    // QThread::currentThread().
    LaneHandOff(QList<Result> answers, LaneLog* log, std::function<void()> during, QThread* runsThread)
        : m_answers(std::move(answers)), m_log(log), m_during(std::move(during)), m_runsThread(runsThread)
    {
    }
    Result handOff(const QString& employeeNumber, const transport::MailMessage& message) override
    {
        // A hand-off that says it runs off the thread must never be called on the run's thread;
        // this flag lets a test prove it.
        if (QThread::currentThread() == m_runsThread)
            m_log->onRunsThread = true;
        // Refusing a message whose file is gone shows whether the run deleted the attachment
        // before this hand-off finished with it.
        if (!QFile::exists(message.attachmentPath))
            return {Outcome::Refused, QStringLiteral("the attachment was gone")};
        // Runs while the message is held and before it is recorded, so tests can block here until
        // the run's thread has done something.
        if (m_during)
            m_during();
        m_log->handedOver << employeeNumber;
        // Same script rule as ScriptedHandOff: the next scripted answer, then Accepted for good.
        return m_answers.isEmpty() ? Result{Outcome::Accepted, {}} : m_answers.takeFirst();
    }
    // Reporting true makes the run hand messages to another thread and poll for results instead of
    // calling and waiting.
    bool runsOffThread() const override { return true; }

private:
    QList<Result> m_answers;
    LaneLog* m_log;
    std::function<void()> m_during;
    QThread* m_runsThread;
};

// A hand-off that accepts the first message and fails with an error of its own on the second, as a mail
// store that cannot be written would, on the run's thread or on one of its own.
class FailingHandOff final : public transport::MailHandOff {
public:
    // offThread only changes what runsOffThread reports, so the same failure can be raised on
    // either path of the run.
    explicit FailingHandOff(bool offThread) : m_offThread(offThread) {}
    Result handOff(const QString&, const transport::MailMessage&) override
    {
        // Pre-increment makes the first call return Accepted and the second throw; with employees
        // 1, 2 and 9 only the first ends up marked.
        if (++m_handedOff == 2)
            throw QuorvelError(QStringLiteral("the mail store cannot be written"));
        return {Outcome::Accepted, {}};
    }
    bool runsOffThread() const override { return m_offThread; }

private:
    const bool m_offThread;
    int m_handedOff = 0;
};

// Runs a poppler tool on a protected PDF with the user password; returns its output.
QString popplerOutput(const QString& tool, const QByteArray& pdf, const QString& password)
{
    // The PDF is written to a fresh temporary folder because the command-line tools take a file
    // path. If the write is incomplete the function returns an empty string, which fails every
    // contains() check that follows.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("check.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return {};
    file.close();
    QProcess process;
    // -upw passes the user password. For pdftotext a trailing "-" sends the text to standard
    // output instead of a file.
    QStringList arguments{QStringLiteral("-upw"), password, path};
    if (tool == QLatin1String("pdftotext"))
        arguments << QStringLiteral("-");
    process.start(tool, arguments);
    // Waits at most 20 s. Standard output is read whether or not the tool finished, so a failure
    // or timeout shows up as missing text.
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// qpdf parses the bytes in memory with the given password; a wrong password or bytes that are not
// a PDF throw, which turns into false.
bool opensWithPassword(const QByteArray& pdf, const QString& password)
{
    try {
        QPDF document;
        // Keeps qpdf from printing warnings about the test documents; only a thrown error decides
        // the result.
        document.setSuppressWarnings(true);
        document.processMemoryFile("attachment", pdf.constData(), size_t(pdf.size()),
                                   password.toUtf8().constData());
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// One demo company, its settings and a run over a selection, as the dispatch window would set them up.
class Office {
public:
    // Builds everything the run is given before emplacing it. Tests change office.settings and
    // office.templates after construction and the run sees those changes, so these members must
    // stay put while the run lives.
    explicit Office(const QStringList& selection)
    {
        // Without a valid work folder neither tempDir nor workFiles would mean anything, so
        // construction stops here.
        if (!work.isValid())
            throw QuorvelError(QStringLiteral("no temporary folder"));
        const Installation inst = site.installation();
        company.setPath(inst.companyPath(QStringLiteral("DEMO")));
        company.setTablePassword(inst.settings().tablePassword);
        // The connection must be open before SelectedRecipients is built from it below.
        company.connect();

        settings.smtpServer = QStringLiteral("127.0.0.1");
        settings.smtpPort = QStringLiteral("1"); // nothing listens there
        settings.smtpSecurity = QStringLiteral("None");
        // No login by default, so only tests that call useServer or set a relay exercise
        // authentication.
        settings.loginRequired = QStringLiteral("false");
        settings.smtpUser = kSmtpUser;
        settings.smtpPassword = kSmtpPassword;
        settings.senderAddress = QStringLiteral("payroll@demo.example");
        settings.fileType = QStringLiteral("PDF");
        // A protected run: this is what makes the run ask about blank passwords. The unprotected
        // test sets it to "NO".
        settings.encryptedPDF = QStringLiteral("YES");
        settings.PdfFormat = QStringLiteral("PDF");
        // The run's temporary files go into this folder, so workFiles() lists exactly what a run
        // left behind.
        settings.tempDir = work.path();

        // The selection is kept as given, including its order and duplicates; tests replace
        // recipients later to start another run over a new selection.
        recipients.emplace(company, kPeriod, QStringLiteral("E"), selection);
        DispatchLogin login{QStringLiteral("ADMIN"),
                            kPeriod,
                            QStringLiteral("E"),
                            QStringLiteral("DEMO"),
                            QStringLiteral("Demo Trading Sdn Bhd"),
                            inst.programFolder(),
                            inst.settings().pdfOwnerPassword};
        // The run receives the company, settings, templates, recipients, display and operator
        // members together as its parts.
        run.emplace(DispatchRun::Parts{company, settings, templates, *recipients, display, op}, login);
        // The listing callback stands for the report the run prints at its end. It records the
        // heading and takes a snapshot of the marked employees at that moment, so listed stays
        // empty when no listing was made.
        run->options().listing = [this](const QString& heading) {
            listings << heading;
            listed = statusI();
        };
        // Short connect and transfer timeouts keep the "nothing listens" port from holding a test
        // for long.
        transport::SmtpSettings tuning;
        tuning.connectTimeoutSeconds = 5;
        tuning.transferTimeoutSeconds = 20;
        run->options().smtpTuning = tuning;
    }

    // Points the run at a test relay using StartTLS and trusts that server's certificate file.
    // This replaces the tuning set in the constructor, so the timeouts are set again here.
    void useServer(const SmtpTestServer& server, bool withLogin = true)
    {
        settings.smtpServer = server.host();
        settings.smtpPort = QString::number(server.port());
        settings.smtpSecurity = QStringLiteral("Use StartTLS");
        settings.loginRequired = withLogin ? QStringLiteral("true") : QStringLiteral("false");
        transport::SmtpSettings tuning;
        tuning.caFile = server.certificateFile();
        tuning.connectTimeoutSeconds = 5;
        tuning.transferTimeoutSeconds = 20;
        run->options().smtpTuning = tuning;
    }

    // The employees of the user whose status is "I", in number order.
    QStringList statusI() { return test::sentMarks(company); }
    // Runs SQL directly on the run's own connection, used to preset marks, add duplicate rows or
    // install the failing triggers.
    void execSql(const QString& sql) { test::execSql(company, sql); }

    // Returns the text of a QuorvelError, or an empty string when the command returns normally;
    // exceptions of any other type are not caught here.
    QString runError(const std::function<void()>& command)
    {
        try {
            command();
        } catch (const QuorvelError& error) {
            return error.text();
        }
        return {};
    }

    // Only files are listed, so a run that leaves empty subfolders still passes the "no files
    // left" checks.
    QStringList workFiles() const { return QDir(work.path()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    // Every hand-off answers from the script; handedOver lists who got that far.
    void scriptHandOffs(QList<transport::MailHandOff::Result> answers = {})
    {
        // The answers are captured by value, so every hand-off the run creates starts the script
        // from the beginning; all of them append to the same handedOver list.
        run->options().handOffFactory = [this, answers](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<ScriptedHandOff>(answers, &handedOver);
        };
    }

    // Filled by ScriptedHandOff. Tests using other hand-offs copy their own record into it before
    // comparing.
    QStringList handedOver;

    // The demo installation that provides the company path, the table password, the program folder
    // and the PDF owner password read in the constructor.
    DemoSite site;
    QTemporaryDir work;
    data::Connection company;
    settings::DispatchSettings settings;
    DispatchTemplates templates;
    std::optional<SelectedRecipients> recipients;
    RecordingDisplay display;
    ScriptedOperator op;
    // Declared after every part it was given, so it is destroyed before them.
    std::optional<DispatchRun> run;
    QStringList listings;
    // The status "I" employees at the moment of the listing, in number order, whatever the
    // selection order was.
    QStringList listed;
};

// Maps demo indexes to employee numbers in the given order, keeping duplicates, so numbers({1, 2,
// 2}) has three entries.
QStringList numbers(std::initializer_list<int> ids)
{
    QStringList list;
    for (int i : ids)
        list << demoEmployee(i).empNo;
    return list;
}

// The demo employees whose address the relay's stored messages went to, in the order they arrived.
QStringList deliveredTo(const SmtpTestServer& server)
{
    // Matches each stored message's recipient against demo employees 1 to 10 only; a message to
    // any other address adds nothing.
    QStringList employees;
    for (const QJsonObject& message : server.messages()) {
        const QString to = message.value(QLatin1String("to")).toString();
        for (int id = 1; id <= 10; ++id)
            if (demoEmployee(id).email == to)
                employees << demoEmployee(id).empNo;
    }
    return employees;
}

// Builds the relay options with the shared credentials; the addresses in refused are rejected by
// the server as unknown mailboxes.
SmtpTestServer::Options starttlsWithLogin(const QStringList& refused = {})
{
    return SmtpTestServer::Options::starttlsWithLogin(kSmtpUser, kSmtpPassword, refused);
}

} // namespace

class TestDispatchRun : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // lookAhead is the first documentTuning value: 96 makes documents ahead of each employee's
    // turn, 0 makes each one at its turn.
    void payslipRunDeliversProtectedPayslips_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("lookAhead");
        QTest::newRow("Graphical, made ahead") << "PDF" << 96;
        QTest::newRow("Dot Matrix, made ahead") << "DOSMODE" << 96;
        QTest::newRow("Dot Matrix, made at the turn") << "DOSMODE" << 0;
    }
    void payslipRunDeliversProtectedPayslips()
    {
        QFETCH(QString, format);
        QFETCH(int, lookAhead);
        // A relay that requires StartTLS and the shared login, refusing nobody.
        SmtpTestServer server(starttlsWithLogin());
        // The selection order is 9, 1, 2, and messages must arrive in that order, while listed
        // comes back in number order.
        Office office(numbers({9, 1, 2}));
        office.useServer(server);
        // Switches the run between the graphical and the Dot Matrix renderer through the settings
        // the run reads.
        office.settings.PdfFormat = format;
        office.run->options().documentTuning = {lookAhead, 48};
        // The expected subject below shows <#EMP> as the employee number with its hyphen removed.
        office.settings.subjectTemplate = QStringLiteral("Payslip <#M>/<#YEAR> <#EMP>");
        // Every employee of ADMIN starts marked, so the final listing only shows the selection if
        // the run reset the earlier marks.
        office.execSql(QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN'"));

        office.run->sendPayslips();

        // The relay stores messages on its own schedule; the run returning does not by itself mean
        // all three have been stored.
        QVERIFY(server.waitForMessages(3));
        const QList<QJsonObject> messages = server.messages();
        QCOMPARE(messages.size(), 3);
        int i = 0;
        for (int id : {9, 1, 2}) {
            const DemoPayroll::Employee e = demoEmployee(id);
            const QJsonObject message = messages.at(i++);
            QCOMPARE(message.value(QLatin1String("to")).toString(), e.email);
            QCOMPARE(message.value(QLatin1String("from")).toString(), QStringLiteral("payroll@demo.example"));
            QCOMPARE(message.value(QLatin1String("subject")).toString(),
                     QStringLiteral("Payslip 12/2026 ") + QString(e.empNo).remove(u'-'));
            QVERIFY(message.value(QLatin1String("tls")).toBool());
            QCOMPARE(message.value(QLatin1String("login")).toString(), kSmtpUser);
            // One connection for the whole run.
            QCOMPARE(message.value(QLatin1String("connection")).toInt(), 1);
            const QJsonArray attachments = message.value(QLatin1String("attachments")).toArray();
            QCOMPARE(attachments.size(), 1);
            const QJsonObject attachment = attachments.at(0).toObject();
            QCOMPARE(attachment.value(QLatin1String("filename")).toString(),
                     QString(e.empNo).remove(u'-') + QStringLiteral("_payadvice_202612.pdf"));
            const QByteArray pdf =
                QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1());
            // Each attachment opens with its own employee's password and not without one, so every
            // PDF is protected per employee.
            QVERIFY(opensWithPassword(pdf, e.password));
            QVERIFY(!opensWithPassword(pdf, QString()));
            // Only the Dot Matrix text is checked through pdftotext, for the employee's own number
            // line.
            if (format == QLatin1String("DOSMODE"))
                QVERIFY(popplerOutput(QStringLiteral("pdftotext"), pdf, e.password)
                            .contains(QStringLiteral("Employee No : ") + e.empNo));
        }
        // The earlier run's marks were reset; only this run's accepted employees are listed.
        QCOMPARE(office.listings, QStringList{QStringLiteral("Quorvel for the month ")});
        QCOMPARE(office.listed, numbers({1, 2, 9}));
        // All attachments were written to the work folder and must be gone once the run has ended.
        QCOMPARE(office.workFiles(), QStringList());
        // After the run the selection is cleared and the recipients list again takes display
        // updates.
        QVERIFY(office.recipients->selectedEmployees().isEmpty());
        QVERIFY(!office.recipients->displayUpdates().isSuspended());
        // The run connects before sizing the gauge, so the first event is the connecting label,
        // then "show 3" for three employees and one label, status and advance per employee.
        QCOMPARE(office.display.events.first(), QStringLiteral("label Connecting to Mail Server"));
        QCOMPARE(
            office.display.events.mid(1, 5),
            (QStringList{QStringLiteral("show 3"), QStringLiteral("busy"),
                         QStringLiteral("label Sending to A-0009"),
                         QStringLiteral("status Sending To Employee(A-0009)"), QStringLiteral("advance")}));
        // Whatever happened, the last four events close the gauge, clear it, show the final status
        // and leave the busy state.
        QCOMPARE(office.display.events.mid(office.display.events.size() - 4),
                 (QStringList{QStringLiteral("hide"), QStringLiteral("reset"),
                              QStringLiteral("status Send Completed"), QStringLiteral("idle")}));
        // The last attachment in selection order belongs to employee 2, so that path is reported
        // even though the file itself is gone.
        QCOMPARE(office.run->lastAttachmentFile(),
                 QDir(office.work.path()).filePath(QStringLiteral("A0002_payadvice_202612.pdf")));
        // No error, warning or question reached the operator.
        QCOMPARE(office.op.shown(), QStringList());
    }

    // Made ahead, Dot Matrix payslips are drawn several to one writer and cut apart: each employee must
    // get exactly their own pages, with the font embedded as a subset, protected with the password the
    // employee has at their turn.
    void dotMatrixPayslipsMadeAheadAreEachEmployeesOwn()
    {
        // Five employees, so with three payslips per writer the run uses one writer for three and
        // one for two.
        Office office(numbers({1, 2, 7, 9, 10}));
        office.settings.PdfFormat = QStringLiteral("DOSMODE");
        office.run->options().documentTuning = {48, 3}; // two writers: three payslips, then two
        // 150 lines of text make employee 2's payslip run past one page, so cutting pages apart
        // must keep a multi-page payslip whole.
        QStringList longText;
        for (int line = 1; line <= 150; ++line)
            longText << QStringLiteral("Employee No : A-0002   line %1").arg(line);
        data::Query update(office.company);
        update.setSql(
            {QStringLiteral("update TPAYSLIP set PAYSLIP=:text where EMPCODE=:emp and PERIOD=:period")});
        update.setParam(QStringLiteral("text"), longText.join(QLatin1Char('\n')));
        update.setParam(QStringLiteral("emp"), demoEmployee(2).empNo);
        update.setParam(QStringLiteral("period"), kPeriod);
        update.execSql();
        Collected collected;
        // On the first hand-off employee 9's password is changed. Employee 9 comes fourth, so the
        // document was already made ahead, and the run must protect it again with the new password
        // at that employee's turn.
        office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>(
                [&] {
                    // By now A-0009's document has been made ahead with the old password.
                    if (collected.sent.isEmpty())
                        office.execSql(
                            QStringLiteral("update EMPLOYEE set E_PASS='changed-pw' where EMP_NO='A-0009'"));
                },
                &collected);
        };

        office.run->sendPayslips();

        QCOMPARE(office.op.shown(), QStringList());
        QCOMPARE(collected.sent, numbers({1, 2, 7, 9, 10}));
        const QList<int> ids{1, 2, 7, 9, 10};
        for (int i = 0; i < ids.size(); ++i) {
            const QString number = demoEmployee(ids.at(i)).empNo;
            // Employee 9 must open only with the changed password; everyone else keeps their demo
            // password.
            const QString password =
                ids.at(i) == 9 ? QStringLiteral("changed-pw") : demoEmployee(ids.at(i)).password;
            const QByteArray pdf = collected.attachments.at(i);
            QVERIFY2(opensWithPassword(pdf, password), qPrintable(number));
            const QString text = popplerOutput(QStringLiteral("pdftotext"), pdf, password);
            QVERIFY2(text.contains(QStringLiteral("Employee No : ") + number), qPrintable(number));
            // No other employee's number may appear in this attachment, which would happen if
            // pages from the shared writer were cut in the wrong place.
            for (int other : ids)
                if (other != ids.at(i))
                    QVERIFY(!text.contains(QStringLiteral("Employee No : ") + demoEmployee(other).empNo));
            const QString info = popplerOutput(QStringLiteral("pdfinfo"), pdf, password);
            QVERIFY(info.contains(QStringLiteral("Title:           Quorvel Preview")));
            const bool longOne = ids.at(i) == 2;
            // Employee 2's long payslip must not be a single page; every other payslip is exactly
            // one page.
            QVERIFY2(longOne ? !info.contains(QStringLiteral("Pages:           1\n"))
                             : info.contains(QStringLiteral("Pages:           1\n")),
                     qPrintable(info));
            const QString fonts = popplerOutput(QStringLiteral("pdffonts"), pdf, password);
            // A "+" in the font name marks a subset, and " yes yes " matches the embedded and
            // subset columns of pdffonts.
            QVERIFY2(fonts.contains(u'+') && fonts.contains(QStringLiteral(" yes yes ")), qPrintable(fonts));
        }
        QCOMPARE(office.listed, numbers({1, 2, 7, 9, 10}));
        QCOMPARE(office.workFiles(), QStringList());
    }

    // Stored payslips are read ahead and not read again at the turn while nothing else has changed the
    // database; a change another workstation commits meanwhile is read again, and that employee gets the
    // payslip as it is at their turn.
    void storedPayslipChangedByAnotherConnectionIsSentAsItIsNow()
    {
        Office office(numbers({1, 2, 9}));
        const Installation inst = office.site.installation();
        // A second connection to the same company file plays the other workstation; its changes
        // reach the run only through the database.
        data::Connection workstation;
        workstation.setPath(inst.companyPath(QStringLiteral("DEMO")));
        workstation.setTablePassword(inst.settings().tablePassword);
        workstation.connect();
        // Reads the stored PDF bytes through the other connection, outside the run.
        const auto storedPdfOf = [&](int id) {
            data::Query query(workstation);
            query.setSql(
                {QStringLiteral("select TPAYSLIP from TPAYSLIP where EMPCODE=:emp and PERIOD=:period")});
            query.setParam(QStringLiteral("emp"), demoEmployee(id).empNo);
            query.setParam(QStringLiteral("period"), kPeriod);
            query.open();
            return query.record().asBytes(QStringLiteral("tpayslip"));
        };
        // Employee 9's stored payslip is used as the changed content, so the new content is
        // recognisable by the number it shows.
        const QByteArray ninesPayslip = storedPdfOf(9);
        QVERIFY(!ninesPayslip.isEmpty());
        Collected collected;
        // On the first hand-off, when employee 2's payslip has already been read ahead, the other
        // connection overwrites employee 2's stored row with employee 9's document.
        office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>(
                [&] {
                    // By now A-0002's stored payslip has been read ahead.
                    if (!collected.sent.isEmpty())
                        return;
                    data::Table payslips(workstation, QStringLiteral("TPAYSLIP"));
                    payslips.setIndexFieldNames(QStringLiteral("PERIOD;CYCLE;EMPCODE"));
                    payslips.open();
                    if (!payslips.findKey({kPeriod, QStringLiteral("E"), demoEmployee(2).empNo}))
                        return;
                    payslips.edit();
                    payslips.setValue(QStringLiteral("TPAYSLIP"), ninesPayslip);
                    payslips.post();
                },
                &collected);
        };

        office.run->sendPayslips();

        QCOMPARE(collected.sent, numbers({1, 2, 9}));
        for (int i = 0; i < 3; ++i) {
            const DemoPayroll::Employee e = demoEmployee(QList<int>{1, 2, 9}.at(i));
            const QString text =
                popplerOutput(QStringLiteral("pdftotext"), collected.attachments.at(i), e.password);
            // The second attachment, employee 2's, must show employee 9's number, proving the
            // changed row was read again; it still opens with employee 2's password.
            const QString shown = i == 1 ? demoEmployee(9).empNo : e.empNo;
            QVERIFY2(text.contains(shown), qPrintable(e.empNo + QLatin1String(": ") + text.left(300)));
        }
    }

    void refusedRecipientStaysUnmarkedAndRunGoesOn()
    {
        // The relay refuses only this employee's address, with a 550 answer.
        const DemoPayroll::Employee refused = demoEmployee(2);
        SmtpTestServer server(starttlsWithLogin({refused.email}));
        Office office(numbers({1, 2, 9}));
        office.useServer(server);

        office.run->sendPayslips();

        QVERIFY(server.waitForMessages(2));
        // Two of three messages were stored: the refusal skipped one employee without ending the
        // run.
        QCOMPARE(server.messages().size(), 2);
        // The refusal reaches the operator once, as an error carrying the relay's code and the
        // refused address.
        QCOMPARE(office.op.shown(),
                 QStringList{QStringLiteral("error: Error #550, 5.1.1 Mailbox unavailable Email# ") +
                             refused.email});
        // The refused employee is not marked; the others are.
        QCOMPARE(office.listed, numbers({1, 9}));
        QCOMPARE(office.workFiles(), QStringList());
    }

    void aRelayThatCannotBeUsedStopsTheRunAtTheFirstEmployee_data()
    {
        // serverUp false leaves the port on which nothing listens and expects error 7; true points
        // at a real relay with a wrong password and expects 535.
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QString>("error");
        QTest::newRow("server down") << false << QStringLiteral("Error #7, ");
        QTest::newRow("login refused") << true << QStringLiteral("Error #535, ");
    }
    void aRelayThatCannotBeUsedStopsTheRunAtTheFirstEmployee()
    {
        QFETCH(bool, serverUp);
        QFETCH(QString, error);
        std::optional<SmtpTestServer> server;
        Office office(numbers({1, 2, 9}));
        if (serverUp) {
            server.emplace(starttlsWithLogin());
            office.useServer(*server);
            // The wrong password is set after useServer, so the run logs in with it and is
            // refused.
            office.settings.smtpPassword = QStringLiteral("not-the-password");
        }

        // The run throws for the whole run rather than reporting each employee.
        const QString stopped = office.runError([&] { office.run->sendPayslips(); });

        // One message for the whole run, not one refusal (and one failed login) per employee.
        QVERIFY2(stopped.startsWith(QStringLiteral("The mail server cannot be used (") + error),
                 qPrintable(stopped));
        QVERIFY2(stopped.endsWith(QStringLiteral("The run was stopped at A-0001: nothing more was sent.")),
                 qPrintable(stopped));
        QCOMPARE(office.op.shown(), QStringList());
        if (server)
            QCOMPARE(server->count(QStringLiteral("auth")), 2);
        // Nothing marked and no listing: the run stopped before its first employee was recorded.
        QCOMPARE(office.statusI(), QStringList());
        QCOMPARE(office.listings, QStringList());
        QCOMPARE(office.workFiles(), QStringList());
    }

    void portThatIsNoNumberStopsBeforeTheFirstEmployee()
    {
        Office office(numbers({1}));
        // A port that is not a number makes the run throw with the conversion's own text before
        // the first employee.
        office.settings.smtpPort = QStringLiteral("N");
        QCOMPARE(office.runError([&] { office.run->sendPayslips(); }),
                 QStringLiteral("'N' is not a valid integer value"));
        QCOMPARE(office.listings, QStringList());
        // Even this early stop hides the gauge and clears the selection.
        QVERIFY(office.display.events.contains(QStringLiteral("hide")));
        QVERIFY(office.recipients->selectedEmployees().isEmpty());
    }

    // The status panel counts through the check, and when the operator stops at its findings (or they
    // block the run) it says the window is ready again instead of keeping the check's last count.
    void theCheckCountsInTheStatusAndStoppingThereSaysReady()
    {
        // Runs the same check twice: once with a relay check that passes, once with one that
        // fails.
        for (const bool blocked : {false, true}) {
            Office office(numbers({1, 2}));
            // The relay check is replaced, so no network is touched; failure 7 stands for a server
            // that cannot be reached.
            office.run->options().relayCheck = [blocked](const transport::SmtpSettings&) {
                return blocked
                           ? transport::SendResult::failure(7, QStringLiteral("Could not connect to server"))
                           : transport::SendResult::success();
            };
            // The gate declines the findings, as an operator who stops at the check would; the run
            // then returns without sending.
            office.run->options().preflightGate = [](const PreflightFindings&) { return false; };
            // A blocked check throws; a passing check with a declined gate returns normally, and
            // each case asserts which path it took.
            try {
                office.run->sendPayslips();
                QVERIFY(!blocked);
            } catch (const QuorvelError&) {
                QVERIFY(blocked);
            }
            QStringList statuses;
            for (const QString& event : std::as_const(office.display.events))
                if (event.startsWith(QStringLiteral("status ")))
                    statuses << event;
            // Both ways the status goes 0 of 2, then 2 of 2, then the ready text, never leaving
            // the check's count behind.
            QCOMPARE(statuses, QStringList({QStringLiteral("status Checking before sending: 0 of 2"),
                                            QStringLiteral("status Checking before sending: 2 of 2"),
                                            QStringLiteral("status Ready to send")}));
        }
    }

    void relayPacesEachEmployeeOneIntervalAfterThePrevious()
    {
        qint64 now = 0;
        // A fake clock: reading returns now and sleeping adds the slept milliseconds to it, so
        // pauses cost no real time.
        const RelayPacer::Clock clock{[&now] { return now; }, [&now](int ms) { now += ms; }};
        Office office(numbers({1, 2, 9}));
        office.settings.isRelayEnabled = true;
        // The display is stamped from the same fake clock, so event times can be compared with the
        // pacing interval.
        office.display.clock = [&now] { return now; };
        // A 300 ms interval with the timer not yet running.
        office.run->relayPacer() = RelayPacer(300, false, clock);
        office.run->options().handOffFactory = [&now](MailProtocol, const settings::DispatchSettings&) {
            // Each hand-off advances the clock by 40 ms, standing for the transport's own time.
            return std::make_unique<CollectingHandOff>([&now] { now += 40; }); // the transport's own time
        };

        office.run->sendPayslips();

        QList<qint64> starts, ends;
        // A send starts at its "Sending to" label and ends at its "advance". Three employees give
        // three of each, stamped in order.
        for (int i = 0; i < office.display.events.size(); ++i) {
            if (office.display.events.at(i).startsWith(QStringLiteral("label Sending to")))
                starts << office.display.times.at(i);
            if (office.display.events.at(i) == QStringLiteral("advance"))
                ends << office.display.times.at(i);
        }
        QCOMPARE(starts.size(), 3);
        QCOMPARE(ends.size(), 3);
        // The timer was off, so even the first waits one interval.
        QVERIFY(starts.at(0) >= 300);
        // The gap from one employee's end to the next employee's start must be at least the 300 ms
        // interval.
        for (int i = 1; i < 3; ++i)
            QVERIFY2(starts.at(i) - ends.at(i - 1) >= 300,
                     qPrintable(QStringLiteral("gap %1").arg(starts.at(i) - ends.at(i - 1))));
        // The gap is bounded above by the interval plus one polling step plus the 40 ms transport
        // time, so the run does not wait a whole extra interval.
        QVERIFY(starts.at(2) - ends.at(1) < 300 + RelayPacer::kPollMs + 40);
        // The run went through its events more often than once per employee, i.e. it polled during
        // the pauses instead of sleeping once.
        QVERIFY(office.op.eventRuns() > 3);
        // The pacer's timer is off again after the run.
        QVERIFY(!office.run->relayPacer().isTimerActive());
        QCOMPARE(office.listed, numbers({1, 2, 9}));
    }

    void relayOffSwitchesTheTimerOffWithoutWaiting()
    {
        qint64 now = 0;
        const RelayPacer::Clock clock{[&now] { return now; }, [&now](int ms) { now += ms; }};
        Office office(numbers({1, 2}));
        // A 5000 ms interval with its timer running, while isRelayEnabled keeps the value Office
        // left it.
        office.run->relayPacer() = RelayPacer(5000, true, clock);
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };
        office.run->sendPayslips();
        // The fake clock never moved: with the relay off the run stops the timer and does not
        // sleep at all.
        QCOMPARE(now, 0);
        QVERIFY(!office.run->relayPacer().isTimerActive());
        QCOMPARE(office.listed, numbers({1, 2}));
    }

    void blankPasswordQuestion_data()
    {
        // cancel is the answer to the blank-password question for employee 4. Yes ends the run
        // after employees 1 and 2; No skips employee 4 and carries on to 9 and 10.
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<QStringList>("marked");
        QTest::newRow("Yes ends the run") << true << numbers({1, 2});
        QTest::newRow("No skips the employee") << false << numbers({1, 2, 9, 10});
    }
    void blankPasswordQuestion()
    {
        QFETCH(bool, cancel);
        QFETCH(QStringList, marked);
        Office office(numbers({1, 2, 4, 9, 10}));
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };
        // The answer is queued before the run starts; ScriptedOperator gives it to the next
        // question.
        office.op.answerNext(cancel);

        office.run->sendPayslips();

        QCOMPARE(office.op.shown(),
                 QStringList{QStringLiteral("ask: Password for A-0004 is blank. Cancel Operation?")});
        // The listing is made either way, once, even when the operator ends the run.
        QCOMPARE(office.listings.size(), 1);
        QCOMPARE(office.listed, marked);
        // One gauge advance per marked employee: with No that is 4, because the skipped employee
        // gets no step.
        QCOMPARE(office.display.events.count(QStringLiteral("advance")), marked.size());
        QVERIFY(office.display.events.contains(QStringLiteral("hide")));
        QCOMPARE(office.workFiles(), QStringList());
    }

    void unprotectedPayslipRunSendsBlankPasswordsWithoutAsking()
    {
        Office office(numbers({4}));
        // With protection off a blank password protects nothing, so employee 4 is sent without any
        // question.
        office.settings.encryptedPDF = QStringLiteral("NO");
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };
        office.run->sendPayslips();
        QCOMPARE(office.op.shown(), QStringList());
        QCOMPARE(office.listed, numbers({4}));
    }

    void passwordRunAttachesTheNoticeFile()
    {
        SmtpTestServer server(starttlsWithLogin());
        Office office(numbers({1, 2}));
        office.useServer(server);
        // The notice template fills <#E_PASS> with each employee's password; the expected
        // attachment ends that line with CRLF.
        office.templates.vMsg_Password = {QStringLiteral("Your password: <#E_PASS>")};

        office.run->sendPasswordNotices();

        QVERIFY(server.waitForMessages(2));
        const QList<QJsonObject> messages = server.messages();
        for (int i = 0; i < 2; ++i) {
            const DemoPayroll::Employee e = demoEmployee(i + 1);
            // The notice uses a fixed subject and a body starting with the greeting and the
            // employee's name, not the payslip subject template.
            QCOMPARE(messages.at(i).value(QLatin1String("subject")).toString(),
                     QStringLiteral("Pay Advice Password"));
            QVERIFY(messages.at(i)
                        .value(QLatin1String("body"))
                        .toString()
                        .startsWith(QStringLiteral("Dear ") + e.name + QLatin1Char(',')));
            const QJsonObject attachment =
                messages.at(i).value(QLatin1String("attachments")).toArray().at(0).toObject();
            QCOMPARE(attachment.value(QLatin1String("filename")).toString(),
                     QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT"));
            QCOMPARE(QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1()),
                     QByteArray("Your password: ") + e.password.toUtf8() + "\r\n");
        }
        // Password notices are listed under their own heading.
        QCOMPARE(office.listings, QStringList{QStringLiteral("Password Report")});
        QCOMPARE(office.listed, numbers({1, 2}));
        QCOMPARE(office.workFiles(), QStringList());
        QCOMPARE(office.run->lastAttachmentFile(),
                 QDir(office.work.path()).filePath(QStringLiteral("PASSWORD FOR E-PAYSLIP.TXT")));
    }

    void employeeLookupAbortsTheRun()
    {
        // An unknown employee number sits between two demo employees; employee 1 is sent before
        // the lookup for it fails.
        Office office(QStringList{demoEmployee(1).empNo, QStringLiteral("Z-9999"), demoEmployee(2).empNo});
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };

        QCOMPARE(office.runError([&] { office.run->sendPayslips(); }),
                 QStringLiteral("Employee Z-9999 cannot located, execution aborted !"));
        // The failure comes after employee 1 was recorded, so that mark stays while employee 2 is
        // never reached.
        QCOMPARE(office.statusI(), numbers({1}));
        QCOMPARE(office.listings, QStringList());
        QVERIFY(office.display.events.contains(QStringLiteral("hide")));
        // Even an aborted run ends by leaving the busy state, clears its selection, resumes
        // display updates and is no longer in progress.
        QCOMPARE(office.display.events.constLast(), QStringLiteral("idle"));
        QVERIFY(office.recipients->selectedEmployees().isEmpty());
        QVERIFY(!office.recipients->displayUpdates().isSuspended());
        QVERIFY(!office.run->isInProgress());
    }

    // An error of the hand-off itself ends the run with that error, after the message before it was
    // recorded; the run does not wait for a result that will not come.
    void aHandOffThatFailsStopsTheRunWithItsError_data()
    {
        QTest::addColumn<bool>("offThread");
        QTest::newRow("hand-off on the run's thread") << false;
        QTest::newRow("hand-off on its own thread") << true;
    }
    void aHandOffThatFailsStopsTheRunWithItsError()
    {
        QFETCH(bool, offThread);
        Office office(numbers({1, 2, 9}));
        // The factory is called with the run's protocol and settings; both are ignored here.
        office.run->options().handOffFactory = [offThread](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<FailingHandOff>(offThread);
        };

        // The hand-off's own error text reaches the caller unchanged, on either thread.
        QCOMPARE(office.runError([&] { office.run->sendPayslips(); }),
                 QStringLiteral("the mail store cannot be written"));
        // Employee 1 was accepted and recorded before employee 2's hand-off threw; employee 9 was
        // never reached.
        QCOMPARE(office.statusI(), numbers({1}));
        QCOMPARE(office.workFiles(), QStringList());
        QVERIFY(!office.run->isInProgress());
    }

    // No SMTP server set: the run goes through the mail store of the "Default" mail profile; each sent copy
    // lands in Sent Items with its attachment, a refused one stays in the Outbox and is not marked.
    void exchangeRunDeliversThroughTheMailStore_data()
    {
        QTest::addColumn<bool>("imap");
        QTest::newRow("Maildir") << false;
        QTest::newRow("IMAP (Dovecot)") << true;
    }
    void exchangeRunDeliversThroughTheMailStore()
    {
        QFETCH(bool, imap);
        // The relay refuses this employee's address, so one message stays in the Outbox.
        const DemoPayroll::Employee refused = demoEmployee(2);
        // The store and the submission server take the profile's one password.
        SmtpTestServer::Options options = starttlsWithLogin({refused.email});
        // The profile's user and password are what the submission server checks.
        options.user = QStringLiteral("payroll");
        options.password = QStringLiteral("secret");
        SmtpTestServer server(options);
        test::MailStoreFixture store;
        transport::mapi::MailProfile profile =
            store.profiles().get(transport::mapi::MailProfiles::kDefaultProfile);
        // The profile submits through the test relay and trusts its certificate.
        profile.submit = QStringLiteral("smtp://payroll@%1:%2").arg(server.host()).arg(server.port());
        profile.caFile = server.certificateFile();
        profile.password = QStringLiteral("secret");
        std::optional<test::DovecotTestServer> dovecot;
        if (imap) {
            dovecot.emplace();
            // The IMAP mailbox starts empty, so the Sent Items and Outbox counts below cover this
            // run only.
            dovecot->resetMailbox(QStringLiteral("payroll"));
            profile.store = dovecot->imapUri(QStringLiteral("payroll"));
            // One CA file for both servers' certificates.
            profile.caFile = store.mailDir() + QStringLiteral("-ca.pem");
            test::writeBytes(profile.caFile,
                             test::readBytes(server.certificateFile()) + test::readBytes(dovecot->caFile()));
        }
        // The profile is saved before the environment variable points the profile file at it, so
        // the logon inside the run finds it.
        store.saveProfile(profile);
        const test::ScopedEnvironment profiles(transport::mapi::MailProfiles::kFileVariable,
                                               store.profilesPath());
        Office office(numbers({9, 1, 2}));
        // An empty SMTP server selects the mail store route instead of direct SMTP.
        office.settings.smtpServer.clear();

        office.run->sendPayslips();

        QVERIFY(server.waitForMessages(2));
        // Only employees 1 and 9 are marked, and the refusal is shown once, naming the 550 answer
        // and the refused address.
        QCOMPARE(office.statusI(), numbers({1, 9}));
        QCOMPARE(office.listed, numbers({1, 9}));
        const QStringList shown = office.op.shown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).contains(QStringLiteral("550")) && shown.at(0).contains(refused.email),
                 qPrintable(shown.at(0)));
        QCOMPARE(office.workFiles(), QStringList());

        // A separate logon after the run, with its own operator, reads the folders as they were
        // left.
        ScriptedOperator op;
        auto session = transport::mapi::MapiSession::logon(store.profiles(), profile.name, op,
                                                           transport::mapi::MapiSession::realStores());
        transport::mapi::FolderMessageList sent;
        sent.load(*session, session->sentItemsId());
        QCOMPARE(sent.size(), 2);
        // Each sent copy is read, has one attachment whose name ends in the payslip suffix, and is
        // stored as read.
        for (const transport::mapi::FolderMessage& copy : sent.records()) {
            QVERIFY(copy.hasAttachment);
            QVERIFY(copy.isRead());
            const auto message = session->openMessage(*transport::mapi::EntryId::fromBytes(copy.entryId));
            QCOMPARE(message.attachments.size(), 1);
            QVERIFY(message.attachments.at(0)
                        .properties.string(transport::mapi::PR_ATTACH_FILENAME_W)
                        .endsWith(QStringLiteral("_payadvice_202612.pdf")));
        }
        transport::mapi::FolderMessageList outbox;
        outbox.load(*session, session->outboxId());
        // The refused message is the single one left in the Outbox.
        QCOMPARE(outbox.size(), 1);
    }

    void exchangeRunStopsWhenTheProfileCannotLogOn()
    {
        QTemporaryDir dir;
        // The profile file variable points to a path where no file was written, so no profile
        // called "Default" exists.
        const test::ScopedEnvironment profiles(transport::mapi::MailProfiles::kFileVariable,
                                               dir.filePath(QStringLiteral("profiles.ini")));
        Office office(numbers({1, 2}));
        office.settings.smtpServer.clear();
        const QString error = office.runError([&] { office.run->sendPayslips(); });
        // The logon failure becomes the run's error, naming the missing profile.
        QVERIFY2(error.contains(QStringLiteral("The logon did not succeed")) &&
                     error.contains(QStringLiteral("no mail profile \"Default\"")),
                 qPrintable(error));
        // The run stopped before anyone was marked.
        QCOMPARE(office.statusI(), QStringList());
    }

    void eLeaveRunSendsThroughTheMailProfile()
    {
        SmtpTestServer::Options options = starttlsWithLogin();
        // The relay's login is the profile's name, not the smtpUser from the settings.
        options.user = QStringLiteral("payroll"); // the profile's NAME
        options.password = QStringLiteral("profile-pw");
        SmtpTestServer server(options);
        Office office(numbers({1}));
        office.useServer(server);
        // Wrong server and user values in the settings: if the run used them, no message would
        // reach the test relay.
        office.settings.smtpServer = QStringLiteral("mail.wrong.invalid"); // the profile's server must win
        office.settings.smtpUser = QStringLiteral("someone-else");
        // The EMAILPROFILE row of ADMIN gives the relay's host and password; the run takes its
        // server and login from there.
        office.execSql(
            QStringLiteral("update EMAILPROFILE set IP='%1', PWD='profile-pw' where USERID='ADMIN'")
                .arg(server.host()));

        office.run->sendELeaveNotices();

        QVERIFY(server.waitForMessages(1));
        const QJsonObject message = server.messages().at(0);
        QCOMPARE(message.value(QLatin1String("from")).toString(), QStringLiteral("payroll@example.com"));
        // The run logged in as the profile name, not as the settings' user.
        QCOMPARE(message.value(QLatin1String("login")).toString(), QStringLiteral("payroll"));
        QCOMPARE(message.value(QLatin1String("subject")).toString(),
                 QStringLiteral("HR E-Self Service (ESS)"));
        const QJsonObject attachment = message.value(QLatin1String("attachments")).toArray().at(0).toObject();
        QCOMPARE(attachment.value(QLatin1String("filename")).toString(),
                 QStringLiteral("PASSWORD FOR E-SERVICES.TXT"));
        // The attachment carries "ess-" followed by the employee's password.
        QVERIFY(QByteArray::fromBase64(attachment.value(QLatin1String("data")).toString().toLatin1())
                    .contains("ess-" + demoEmployee(1).password.toUtf8()));
        // The profile's settings stay in effect; the e-leave run neither resets the status nor the heading.
        QCOMPARE(office.settings.smtpServer, server.host());
        // The e-leave heading has no trailing space, unlike the payslip heading, and the
        // comparison is exact.
        QCOMPARE(office.listings, QStringList{QStringLiteral("Quorvel for the month")});
        // The run reports that it was an e-leave run.
        QVERIFY(office.run->isELeave());
        QCOMPARE(office.listed, numbers({1}));
    }

    void eLeaveRunWithoutProfileServerMarksNobody()
    {
        Office office(numbers({1}));
        // An empty host in the profile row must stop the run with the no-server text for that
        // user.
        office.execSql(QStringLiteral("update EMAILPROFILE set IP='' where USERID='ADMIN'"));
        QCOMPARE(office.runError([&] { office.run->sendELeaveNotices(); }),
                 DispatchRun::noProfileServerText(QStringLiteral("ADMIN")));
        // Nothing was marked and no file was left.
        QCOMPARE(office.statusI(), QStringList());
        QCOMPARE(office.workFiles(), QStringList());
    }

    void protectionFailureEndsTheRunAndLeavesNoFiles()
    {
        // Employee 2's stored payslip is replaced by bytes that are not a PDF, so protecting it
        // fails in the middle of the run.
        Office office(numbers({1, 2, 9}));
        {
            data::Table payslips(office.company, QStringLiteral("TPAYSLIP"));
            payslips.setIndexFieldNames(QStringLiteral("PERIOD;CYCLE;EMPCODE"));
            payslips.open();
            // The table is keyed on period, cycle and employee, and the demo row must exist before
            // it is changed.
            QVERIFY(payslips.findKey({kPeriod, QStringLiteral("E"), demoEmployee(2).empNo}));
            payslips.edit();
            payslips.setValue(QStringLiteral("TPAYSLIP"), QByteArray("not a pdf\n"));
            payslips.post();
        }
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };

        const QString error = office.runError([&] { office.run->sendPayslips(); });
        // The error text starts with the encryption failure and then names the file.
        QVERIFY2(error.startsWith(QStringLiteral("Error 2 The document could not be encrypted! Filename : ")),
                 qPrintable(error));
        // Employee 1 was sent before the failure and stays marked; employee 9 was never reached.
        QCOMPARE(office.statusI(), numbers({1}));
        // The failure still leaves no file, no listing, a hidden gauge, resumed display updates
        // and a cleared selection.
        QCOMPARE(office.workFiles(), QStringList());
        QCOMPARE(office.listings, QStringList());
        QVERIFY(office.display.events.contains(QStringLiteral("hide")));
        QVERIFY(!office.recipients->displayUpdates().isSuspended());
        QVERIFY(office.recipients->selectedEmployees().isEmpty());
    }

    void dryRunWritesMessagesAndMarksNobody()
    {
        QTemporaryDir out;
        QTemporaryDir dataHome;
        // Redirects the data folder to a temporary one, so the settings folder's default path
        // lands inside it.
        qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
        settings::SettingsFolder(QString()).ensureExists();
        Office office(numbers({1, 3}));
        // An empty tempDir makes the run fill in the settings folder's default path, which is
        // checked afterwards.
        office.settings.tempDir.clear(); // the settings folder's default, not a drive root
        // With a dry run folder, messages are written there as .eml files instead of being handed
        // to a transport.
        office.run->options().dryRunFolder = out.path();

        office.run->sendPasswordNotices();

        QCOMPARE(office.settings.tempDir, settings::SettingsFolder::defaultPath());
        QVERIFY(office.settings.tempDir.startsWith(dataHome.path()));
        // Only employee 1 gets a file, named after the employee number.
        QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList{QStringLiteral("A-0001.eml")});
        QFile eml(QDir(out.path()).filePath(QStringLiteral("A-0001.eml")));
        QVERIFY(eml.open(QIODevice::ReadOnly));
        const QByteArray content = eml.readAll();
        QVERIFY(content.contains("To: " + demoEmployee(1).email.toUtf8()));
        QVERIFY(content.contains("PASSWORD FOR E-PAYSLIP.TXT"));
        // The message file is readable neither by the group nor by others.
        QCOMPARE(eml.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        // A-0003 has no address: refused as the transport would refuse it.
        QCOMPARE(office.op.shown().size(), 1);
        // Employee 3 has no address and is refused with error 0, as a transport would refuse it; a
        // dry run also marks nobody.
        QVERIFY(office.op.shown().at(0).startsWith(QStringLiteral("error: Error #0, ")));
        QCOMPARE(office.listed, QStringList());
        // The default work folder inside the redirected data folder is left without files.
        QVERIFY(QDir(settings::SettingsFolder::defaultPath()).entryList(QDir::Files).isEmpty());
        qunsetenv("XDG_DATA_HOME");
    }

    void aSecondStartIsRefusedWhileARunIsInProgress()
    {
        Office office(numbers({1}));
        office.run->options().handOffFactory = [](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<CollectingHandOff>();
        };
        // inProgressChanged must fire exactly twice: true when the run starts and false when it
        // ends.
        QSignalSpy spy(&*office.run, &DispatchRun::inProgressChanged);
        QString refusal;
        QStringList markedDuringRun;
        // The listing runs while the run is still in progress, so starting another command from
        // inside it must be refused.
        office.run->options().listing = [&](const QString&) {
            QVERIFY(office.run->isInProgress());
            // The refused command's error text is kept to compare with alreadyRunningText.
            refusal = office.runError([&] { office.run->sendPasswordNotices(); });
            markedDuringRun = office.statusI();
        };

        office.run->sendPayslips();

        QCOMPARE(refusal, DispatchRun::alreadyRunningText());
        // The refused command did not reset the marks of the running one.
        QCOMPARE(markedDuringRun, numbers({1}));
        QCOMPARE(spy.size(), 2);
        QCOMPARE(spy.at(0).at(0).toBool(), true);
        QCOMPARE(spy.at(1).at(0).toBool(), false);
    }

    // The summary is one line whatever the refusals hold.
    void theSummaryIsOneLine()
    {
        // A report built by hand: two selected, one accepted, one refusal whose text spans several
        // lines.
        DispatchRunReport report;
        report.selected = 2;
        report.accepted = 1;
        report.refused.append({QStringLiteral("A-0002"),
                               QStringLiteral("Component: Mail submission\r\n550 5.1.1 Mailbox unavailable"
                                              "\r\n\r\nMAPI_E_CALL_FAILED\r\nError ID: $80004005")});
        // Each run of line breaks becomes a single space: "\r\n" and "\r\n\r\n" both turn into one
        // space, so the summary is one line.
        QCOMPARE(report.summaryLine(),
                 QStringLiteral("1 sent, 1 not sent (1 refused: Component: Mail submission 550 5.1.1 Mailbox "
                                "unavailable MAPI_E_CALL_FAILED Error ID: $80004005)"));
    }

    void eachEmployeeGetsOneMessagePerRun()
    {
        // Employees 1 and 2 each appear twice; the run counts three distinct employees.
        Office office(numbers({1, 2, 2, 3, 1}));
        office.scriptHandOffs();
        // A recomputation left a second payslip row for A-0002: which one is right cannot be told.
        office.execSql(
            QStringLiteral("insert into TPAYSLIP (EMPCODE, PERIOD, CYCLE, PAYSLIP) select EMPCODE, "
                           "PERIOD, CYCLE, PAYSLIP from TPAYSLIP where EMPCODE='A-0002' and "
                           "PERIOD='202612' and CYCLE='E'"));

        office.run->sendPayslips();

        // Each of 1 and 3 got one message despite the duplicates in the selection; 2 got none
        // because of the two rows.
        QCOMPARE(office.handedOver, numbers({1, 3}));
        // One warning names the employee and the payslip count, and says nothing was sent to them.
        QCOMPARE(office.op.shown(),
                 QStringList{
                     QStringLiteral("warn: A-0002 has 2 payslips for 202612 E; nothing was sent to A-0002")});
        QCOMPARE(office.statusI(), numbers({1, 3}));
        const DispatchRunReport& report = office.run->report();
        QCOMPARE(report.selected, 3);
        QCOMPARE(report.accepted, 2);
        // Three selected, two accepted, and the reason for the one not sent.
        QCOMPARE(report.summaryLine(),
                 QStringLiteral("2 sent, 1 not sent (1 with several payslips for the period)"));

        // A password notice does not depend on the payslip row: A-0002 gets one notice.
        office.handedOver.clear();
        // A new selection with employee 2 twice, taken for a password notice run.
        office.recipients.emplace(office.company, kPeriod, QStringLiteral("E"), numbers({2, 2, 1}));
        office.run->sendPasswordNotices();
        // Duplicates are removed in first-seen order, and the duplicate payslip rows do not matter
        // for a notice.
        QCOMPARE(office.handedOver, numbers({2, 1}));
    }

    void aRunIsRefusedWhileAnotherHoldsTheCompanyAndUser()
    {
        Office office(numbers({1, 2}));
        office.scriptHandOffs();
        // Employee 9 starts marked, standing for the marks of a run in progress elsewhere.
        office.execSql(
            QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='A-0009'"));
        // A second connection to the same company file holds the lock, as another process would.
        data::Connection other;
        other.setPath(office.company.path());
        other.setTablePassword(office.site.installation().settings().tablePassword);
        other.connect();
        {
            // While this lock is alive, any run for company DEMO and user ADMIN is refused.
            const DispatchRunLock held(other, QStringLiteral("DEMO"), QStringLiteral("ADMIN"));

            const QString refusal = office.runError([&] { office.run->sendPayslips(); });
            QVERIFY2(
                refusal.startsWith(QStringLiteral("Another dispatch run for user ADMIN of company DEMO is "
                                                  "in progress (user ADMIN, process ")),
                qPrintable(refusal));
            // The refusal names the holding process's id, here this test's own process.
            QVERIFY2(
                refusal.contains(QStringLiteral("process %1 on ").arg(QCoreApplication::applicationPid())),
                qPrintable(refusal));
            // Refused before the reset: the marks of the running one stay.
            QCOMPARE(office.statusI(), numbers({9}));
            // Nothing was handed over: the lock was checked before the first employee.
            QCOMPARE(office.handedOver, QStringList());
            // Another user of the same company is not held up.
            const DispatchRunLock clerk(office.company, QStringLiteral("DEMO"), QStringLiteral("CLERK"));
        }
        // Both locks were released when they went out of scope, so this run goes through.
        office.run->sendPayslips();
        QCOMPARE(office.handedOver, numbers({1, 2}));
    }

    void aMarkThatCannotBeWrittenIsRetriedThenStopsTheRun_data()
    {
        QTest::addColumn<int>("troubleMs");
        QTest::addColumn<QStringList>("handedOver");
        QTest::addColumn<QStringList>("marked");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("handOff");
        // The error text the run gives for a message that was accepted but whose mark could not be
        // written.
        const QString error = QStringLiteral(
            "The mail server accepted the message to A-0002, but it could not be recorded as sent: ");
        // A message's content goes only once its own entry is durable (as in doubt), not once the mark
        // before it is: off the run's thread the next message goes while the mark before is still being
        // tried, and is recorded on its own when that mark fails for good. On the run's thread the mark is
        // committed with the next message's entry, so the run stops before that message goes. Either way
        // nobody is mailed twice: A-0002 stays in doubt, named as delivered but not recorded.
        for (const char* handOff : {"on the run's thread", "on its own thread", "to a relay"}) {
            // Both the thread-hand-off and the relay count as off the run's thread.
            const bool offThread = QByteArray(handOff) != "on the run's thread";
            // Trouble lasting 150 ms clears within the tries at 0, 100, 300 and 700 ms, so every
            // message is sent and marked with no error.
            QTest::addRow("passing trouble, hand-off %s", handOff)
                << 150 << numbers({1, 2, 9}) << numbers({1, 2, 9}) << QString() << handOff;
            // Trouble lasting 600000 ms outlasts every try. Off the thread all three are handed
            // but only 1 and 9 marked; on the thread the run stops before 9, having handed 1 and
            // 2.
            QTest::addRow("lasting trouble, hand-off %s", handOff)
                << 600000 << (offThread ? numbers({1, 2, 9}) : numbers({1, 2}))
                << (offThread ? numbers({1, 9}) : numbers({1})) << error << handOff;
        }
    }
    void aMarkThatCannotBeWrittenIsRetriedThenStopsTheRun()
    {
        QFETCH(int, troubleMs);
        QFETCH(QStringList, handedOver);
        QFETCH(QStringList, marked);
        QFETCH(QString, error);
        QFETCH(QString, handOff);
        Office office(numbers({1, 2, 9}));
        SmtpTestServer server(starttlsWithLogin());
        LaneLog log;
        // Chooses how messages leave: a thread hand-off, the real test relay, or the scripted
        // hand-off on the run's thread.
        if (handOff == QLatin1String("on its own thread"))
            office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
                return std::make_unique<LaneHandOff>(QList<transport::MailHandOff::Result>{}, &log,
                                                     std::function<void()>(), QThread::currentThread());
            };
        else if (handOff == QLatin1String("to a relay"))
            office.useServer(server);
        else
            office.scriptHandOffs();
        // Tries at 0, 100, 300 and 700 ms.
        office.run->sendStatus().setRetry(4, std::chrono::milliseconds(100));
        // The mark of A-0002 fails as a locked or full database would, for troubleMs from the start. (A
        // failed try rolls back everything it wrote, so the trouble is timed rather than counted.)
        office.execSql(QStringLiteral("create table MARKFAILURES (UNTIL real)"));
        // julianday works in days, so the milliseconds are divided by 86400000: 150 ms is about
        // 0.0000017 days after now.
        office.execSql(QStringLiteral("insert into MARKFAILURES values (julianday('now') + %1 / 86400000.0)")
                           .arg(troubleMs));
        // Before the deadline, any update that marks employee 2 raises a disk-full failure, as a
        // locked or full database would.
        office.execSql(
            QStringLiteral("create trigger FAILMARK before update on EMPSERV when new.EMP_NO='A-0002' and "
                           "new.EMPSTATUS='I' and "
                           "julianday('now') < (select UNTIL from MARKFAILURES) begin "
                           "select raise(fail, 'database or disk is full'); end"));

        QString stopped;
        QString summary;
        // The run is expected to end by throwing DispatchRunStopped when the trouble lasts.
        try {
            office.run->sendPayslips();
        } catch (const DispatchRunStopped& e) {
            stopped = e.text();
            summary = e.summary();
        }

        if (handOff == QLatin1String("to a relay")) {
            // With the relay, what was handed over is read from the messages that arrived, in
            // arrival order.
            QVERIFY(server.waitForMessages(int(handedOver.size())));
            // Once every connection is gone, nothing more can arrive.
            QVERIFY(server.waitForStep(QStringLiteral("closed"), server.count(QStringLiteral("connect"))));
            office.handedOver = deliveredTo(server);
        } else if (handOff == QLatin1String("on its own thread")) {
            office.handedOver = log.handedOver;
        }
        QCOMPARE(office.handedOver, handedOver);
        QCOMPARE(office.statusI(), marked);
        if (error.isEmpty()) {
            QCOMPARE(stopped, QString());
            return;
        }
        QVERIFY2(stopped.startsWith(error), qPrintable(stopped));
        QVERIFY2(stopped.contains(QStringLiteral("database or disk is full")), qPrintable(stopped));
        QVERIFY2(stopped.endsWith(QStringLiteral("Delivered but not recorded: A-0002.")),
                 qPrintable(stopped));
        // When all three were handed over the summary counts them all as sent; otherwise it says
        // the run stopped early.
        QCOMPARE(summary, handedOver.size() == 3
                              ? QStringLiteral("3 sent, 0 not sent")
                              : QStringLiteral("2 sent, 1 not sent (the run stopped early)"));
        // The report names employee 2 as delivered but not recorded.
        QCOMPARE(office.run->report().deliveredNotRecorded, numbers({2}));
        // A stopped run makes no listing.
        QCOMPARE(office.listings, QStringList());
    }

    // Between two tries of a mark the window keeps painting and answering: the run lets its events run
    // while it waits, as it does while a relay works, instead of sleeping through seconds of pauses.
    void theWindowKeepsAnsweringWhileAMarkIsTriedAgain()
    {
        Office office(numbers({1, 2, 9}));
        // The scripted hand-off accepts everything; only the mark of employee 2 fails.
        office.scriptHandOffs();
        // Tries at 0, 1000 and 3000 ms: a run that sleeps through the pauses leaves the window without
        // events for 2 s at a stretch.
        office.run->sendStatus().setRetry(3, std::chrono::milliseconds(1000));
        // This trigger has no deadline, so every try fails and the run stops after its last try.
        office.execSql(QStringLiteral("create trigger FAILMARK before update on EMPSERV when "
                                      "new.EMP_NO='A-0002' and new.EMPSTATUS='I' begin "
                                      "select raise(fail, 'database or disk is full'); end"));
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        qint64 longestWithoutEvents = 0;
        // Called whenever the run lets its events run; it keeps the longest stretch between two
        // such calls.
        office.op.onProcessEvents = [&] {
            longestWithoutEvents = std::max(longestWithoutEvents, clock.elapsed() - last);
            last = clock.elapsed();
        };

        QString stopped;
        try {
            office.run->sendPayslips();
        } catch (const DispatchRunStopped& e) {
            stopped = e.text();
        }

        QVERIFY2(stopped.contains(QStringLiteral("database or disk is full")), qPrintable(stopped));
        // All three tries span at least 3000 ms of real time.
        QVERIFY2(clock.elapsed() >= 3000, "every try was made");
        // Also counts the stretch between the last event run and the end of the run.
        longestWithoutEvents = std::max(longestWithoutEvents, clock.elapsed() - last);
        // No stretch reached 1000 ms, so the pauses between tries were spent running events rather
        // than sleeping.
        QVERIFY2(longestWithoutEvents < 1000, qPrintable(QString::number(longestWithoutEvents)));
    }

    void aDryRunKeepsTheLastRunsMarks()
    {
        QTemporaryDir out;
        Office office(numbers({1}));
        // Employee 9 starts marked, standing for the last real run's marks.
        office.execSql(
            QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='A-0009'"));
        // Both dry runs write .eml files into this folder and never touch the marks.
        office.run->options().dryRunFolder = out.path();

        office.run->sendPayslips();
        // The dry run counts employee 1 as accepted in its report even though nobody is marked.
        QCOMPARE(office.run->report().accepted, 1);
        office.recipients.emplace(office.company, kPeriod, QStringLiteral("E"), numbers({2}));
        office.run->sendPasswordNotices();

        QCOMPARE(QDir(out.path()).entryList(QDir::Files),
                 (QStringList{QStringLiteral("A-0001.eml"), QStringLiteral("A-0002.eml")}));
        // Only the earlier mark of employee 9 remains: the dry runs neither reset marks nor added
        // any.
        QCOMPARE(office.statusI(), numbers({9}));
    }

    // A hand-off on a thread of its own (as the SMTP transport's) changes nothing the operator sees: the
    // same questions, boxes, statuses and gauge steps in the same order, the same marks, and no file goes
    // before its message has.
    void aHandOffOnItsOwnThreadKeepsTheRunsOrder()
    {
        using Outcome = transport::MailHandOff::Outcome;
        // The script accepts the first message and refuses the second; later messages are
        // accepted.
        const QList<transport::MailHandOff::Result> answers{
            {Outcome::Accepted, {}}, {Outcome::Refused, QStringLiteral("550 5.1.1 no such user")}};
        struct Seen {
            QStringList events, shown, marked, handedOver, workFiles;
        };
        // Runs the same selection once per hand-off kind and returns everything the operator could
        // observe.
        const auto runWith = [&](bool ownThread) {
            Office office(numbers({1, 2, 3, 4, 5}));
            // Employee 4 has a blank password; No skips that employee and the run goes on.
            office.op.answerNext(false); // A-0004's blank password: go on without it
            LaneLog log;
            if (ownThread)
                office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
                    return std::make_unique<LaneHandOff>(answers, &log, std::function<void()>(),
                                                         QThread::currentThread());
                };
            else
                office.scriptHandOffs(answers);
            office.run->sendPayslips();
            if (ownThread) {
                // QVERIFY returns from the function it is in, so it is wrapped in a lambda that
                // returns void inside runWith, which returns Seen.
                [&] { QVERIFY(!log.onRunsThread); }();
                office.handedOver = log.handedOver;
            }
            return Seen{office.display.events, office.op.shown(), office.statusI(), office.handedOver,
                        office.workFiles()};
        };

        const Seen onRunsThread = runWith(false);
        const Seen onOwnThread = runWith(true);
        // Employee 4 is skipped before the hand-off; employee 2 is handed over but refused, so
        // only 1, 3 and 5 are marked.
        QCOMPARE(onOwnThread.handedOver, numbers({1, 2, 3, 5}));
        QCOMPARE(onOwnThread.marked, numbers({1, 3, 5}));
        // The display events, operator messages and marks are identical to the run's-thread run.
        QCOMPARE(onOwnThread.events, onRunsThread.events);
        QCOMPARE(onOwnThread.shown, onRunsThread.shown);
        QCOMPARE(onOwnThread.marked, onRunsThread.marked);
        // No attachment file was left on either path.
        QCOMPARE(onOwnThread.workFiles, QStringList());
    }

    // While the relay holds a message, the run's thread keeps going through its events (where the window
    // answers a key press): the relay here answers only once it has.
    void aSlowRelayLeavesTheRunsThreadAnswering()
    {
        Office office(numbers({1, 2}));
        std::atomic<bool> holding{false};
        std::atomic<bool> answered{false};
        std::atomic<int> heldUntilAnswered{0};
        // Runs on the run's thread; it only counts as an answer while the hand-off is holding a
        // message.
        office.op.onProcessEvents = [&] {
            if (holding)
                answered = true;
        };
        LaneLog log;
        office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<LaneHandOff>(
                QList<transport::MailHandOff::Result>{}, &log,
                [&] {
                    // The flag is cleared before holding begins, so an answer from an earlier
                    // message cannot release this one.
                    answered = false;
                    holding = true;
                    QDeadlineTimer deadline(10000); // a run that waited blind would hold it this long
                    // The hand-off thread spins until the run's thread has run its events, or
                    // until the 10 s deadline passes.
                    while (!answered && !deadline.hasExpired())
                        QThread::msleep(2);
                    holding = false;
                    if (answered)
                        ++heldUntilAnswered;
                },
                QThread::currentThread());
        };

        office.run->sendPayslips();

        // Both messages were released by the run's event processing, not by the deadline.
        QCOMPARE(heldUntilAnswered.load(), 2);
        QCOMPARE(log.handedOver, numbers({1, 2}));
        QCOMPARE(office.statusI(), numbers({1, 2}));
    }

    // Escape while the relay holds a message: the run asks at once, the relay still holding it; Yes takes
    // that message's result (and mark) and ends the run with its listing, No goes on to the end.
    void escapeWhileTheRelayHoldsAMessageAsksAtOnce_data()
    {
        QTest::addColumn<bool>("terminate");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QString>("summary");
        QTest::newRow("yes") << true << numbers({1, 2})
                             << QStringLiteral("2 sent, 2 not sent (the run was terminated by the operator)");
        // Yes ends the run with 1 and 2 recorded and 3 and 5 not sent; No goes on and sends all
        // four.
        QTest::newRow("no") << false << numbers({1, 2, 3, 5}) << QStringLiteral("4 sent, 0 not sent");
    }

    void escapeWhileTheRelayHoldsAMessageAsksAtOnce()
    {
        QFETCH(bool, terminate);
        QFETCH(QStringList, sent);
        QFETCH(QString, summary);
        Office office(numbers({1, 2, 3, 5}));
        // The queued answer is given to the "Terminate processing ?" question.
        office.op.answerNext(terminate);
        std::atomic<int> handOffs{0};
        std::atomic<bool> holding{false};
        std::atomic<bool> answered{false};
        bool pressed = false;
        // Where the window would take the key press: on the run's thread, between two looks at the relay.
        office.op.onProcessEvents = [&] {
            if (holding && !pressed) {
                pressed = true;
                office.run->requestTermination();
            } else if (pressed && office.op.unansweredQuestions() == 0) {
                answered = true;
            }
        };
        bool heldUntilAnswered = false;
        LaneLog log;
        office.run->options().handOffFactory = [&](MailProtocol, const settings::DispatchSettings&) {
            return std::make_unique<LaneHandOff>(
                QList<transport::MailHandOff::Result>{}, &log,
                [&] {
                    // Only the second message, employee 2's, is held; the others pass straight
                    // through.
                    if (++handOffs != 2)
                        return;
                    holding = true;
                    QDeadlineTimer deadline(
                        10000); // a run that asked only after the relay would hold it this long
                    while (!answered && !deadline.hasExpired())
                        QThread::msleep(2);
                    heldUntilAnswered = answered;
                    holding = false;
                },
                QThread::currentThread());
        };

        office.run->sendPayslips();

        // The question was asked and answered while the relay still held the message.
        QVERIFY(heldUntilAnswered);
        QCOMPARE(office.op.shown(), QStringList{QStringLiteral("ask: Terminate processing ?")});
        // Handed-over, marked and listed employees are the same: the held message's result is
        // recorded on both answers.
        QCOMPARE(log.handedOver, sent);
        QCOMPARE(office.statusI(), sent);
        QCOMPARE(office.listed, sent);
        QCOMPARE(office.run->report().summaryLine(), summary);
        // No file is left and the gauge is hidden whichever way the operator answered.
        QCOMPARE(office.workFiles(), QStringList());
        QVERIFY(office.display.events.contains(QStringLiteral("hide")));
    }

    // Escape during the wait between two messages of a paced relay ends the wait, not only the run.
    void escapeDuringTheRelaysPauseEndsTheRunWithoutWaiting()
    {
        qint64 now = 0;
        const RelayPacer::Clock clock{[&now] { return now; }, [&now](int ms) { now += ms; }};
        Office office(numbers({1, 2, 3}));
        office.settings.isRelayEnabled = true;
        // A 60000 ms interval on the fake clock, with the timer off, so the first employee already
        // waits a full interval.
        office.run->relayPacer() = RelayPacer(60000, false, clock);
        office.scriptHandOffs();
        office.op.answerNext(true);
        // Once the fake clock has passed 1000 ms and the queued answer has not been used yet,
        // termination is requested from inside the pause.
        office.op.onProcessEvents = [&] {
            if (now > 1000 && office.op.unansweredQuestions() > 0)
                office.run->requestTermination();
        };

        office.run->sendPayslips();

        // The fake clock stopped short of the 60000 ms interval: termination ended the wait
        // itself.
        QVERIFY(now < 60000);
        // Nobody was handed over, one question was asked, and the listing was still made once.
        QCOMPARE(office.handedOver, QStringList());
        QCOMPARE(office.op.shown(), QStringList{QStringLiteral("ask: Terminate processing ?")});
        QCOMPARE(office.listings.size(), 1);
    }

    void aRelayThatCannotBeUsedStopsTheRunWithOneMessage()
    {
        Office office(numbers({1, 2, 3}));
        // The first message is accepted, the second gets a relay failure that concerns the whole
        // relay, not a recipient.
        office.scriptHandOffs({{transport::MailHandOff::Outcome::Accepted, {}},
                               {transport::MailHandOff::Outcome::RelayFailed,
                                QStringLiteral("Error #535, 5.7.8 Authentication credentials invalid")}});

        QString summary;
        // The summary is taken from DispatchRunStopped before the error is rethrown to runError
        // for its text.
        const QString stopped = office.runError([&] {
            try {
                office.run->sendPayslips();
            } catch (const DispatchRunStopped& e) {
                summary = e.summary();
                throw;
            }
        });

        QCOMPARE(stopped, QStringLiteral("The mail server cannot be used (Error #535, 5.7.8 Authentication "
                                         "credentials invalid). The run was stopped at A-0002: nothing more "
                                         "was sent."));
        // Employee 2 was handed over but not marked, and employee 3 never reached the relay.
        QCOMPARE(office.handedOver, numbers({1, 2}));
        QCOMPARE(office.statusI(), numbers({1}));
        QCOMPARE(office.op.shown(), QStringList()); // no refusal per employee
        // One sent and two not sent: the failing employee and the one never reached.
        QCOMPARE(summary, QStringLiteral("1 sent, 2 not sent (the run stopped early)"));
    }

    void aRunWithoutASenderStopsBeforeTheFirstEmployee_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("error");
        // Empty text and "N" both count as an unset sender and give the same error text.
        const QString unset = DispatchRun::senderMissingText(QString());
        QTest::newRow("empty") << QString() << unset;
        QTest::newRow("missing key") << QStringLiteral("N") << unset;
        // A value without an address and a value with two addresses are both refused, each named
        // in the error.
        QTest::newRow("no address") << QStringLiteral("payroll") << DispatchRun::senderMissingText("payroll");
        QTest::newRow("two addresses") << QStringLiteral("a@demo.example; b@demo.example")
                                       << DispatchRun::senderMissingText("a@demo.example; b@demo.example");
    }
    void aRunWithoutASenderStopsBeforeTheFirstEmployee()
    {
        QFETCH(QString, sender);
        QFETCH(QString, error);
        Office office(numbers({1, 2}));
        office.scriptHandOffs();
        office.settings.senderAddress = sender;
        // Employee 9 starts marked, so the check shows that the run stopped before resetting the
        // marks.
        office.execSql(
            QStringLiteral("update EMPSERV set EMPSTATUS='I' where USERID='ADMIN' and EMP_NO='A-0009'"));

        // The run stops with the sender error before any hand-off, and the marks stay as they
        // were.
        QCOMPARE(office.runError([&] { office.run->sendPayslips(); }), error);
        QVERIFY2(error.contains(QStringLiteral("setting EMAIL")), qPrintable(error));
        QCOMPARE(office.handedOver, QStringList());
        QCOMPARE(office.statusI(), numbers({9}));
    }
};

// Creates the application and runs every private slot of TestDispatchRun as a test, with the data
// rows of each _data slot.
QTEST_MAIN(TestDispatchRun)
#include "tst_DispatchRun.moc"
