// The whole dispatch run, as "Payslip Advice" does it, against the local test SMTP server: per employee the
// look-ups, subject and body, the Dot Matrix payslip made and protected, the attachment file, the hand-off
// over one STARTTLS connection with login, the status mark and the clean-up.
//
//   bench_DispatchRun [--at-turn] [--dry-run] [--graphical] [--no-kit] [--no-reference] [--rounds N]
//                     [--batch N] [count ...]   (default 1000 10000)
//
// --dry-run writes each message as an .eml file instead of sending it: the run's own cost without the
// server, which on a busy machine is the slowest part (the "server ceiling" line shows what it takes).
// --at-turn makes each payslip document at its employee's turn on the run's thread, one PDF writer each,
// instead of ahead on the second core (see DocumentLookAhead): the run as it was before.
//
// --batch N draws N Dot Matrix payslips to one PDF writer, 2N ahead (DocumentLookAhead).
// --graphical sends the stored ("Graphical") payslip PDFs instead of drawing Dot Matrix pages.
//
// Prints payslips per second and memory: the resident size before the run, the highest seen during it and
// at its end, so a run that grows with its length shows here. Needs Debian's /usr/bin/python3 with
// python3-aiosmtpd (tests/support/smtp_server.py) and openssl.
//
// Comparison: when a folder ../shared/bench beside the source tree holds the comparison kit (smtp_sink.py,
// ceiling.py, python_baseline.py; needs python3-reportlab and python3-pikepdf too), the runs go to its sink
// instead, the kit's ceiling (pre-built messages on one connection) and its reference script (reportlab +
// pikepdf + smtplib, one connection) run against the same sink, and each Quorvel run prints its ratio to
// both. Without the kit, or with --no-kit (a long run whose memory is what counts: the reference script
// would take longer than the run), the server ceiling is measured with Quorvel's own transport.
// --no-reference leaves the reference script out (its run takes longer than Quorvel's).
//
// --rounds N measures each count N times, the ceiling (and the reference) again before each run, since on
// a shared machine both drift within minutes, and ends with the lowest and the median of the ratios.

#include "app/DemoInstaller.h"
#include "app/DemoPayroll.h"
#include "app/Installation.h"
#include "common/Operator.h"
#include "data/Connection.h"
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/DispatchRunDisplay.h"
#include "dispatch/run/SelectedRecipients.h"
#include "settings/DispatchSettings.h"
#include "transport/smtp/SmtpTransport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

using namespace quorvel;
using namespace quorvel::dispatch;

namespace {

const QString kUser = QStringLiteral("bench");
const QString kPassword = QStringLiteral("bench-secret");

QString comparisonKit()
{
    const QString kit = QDir::cleanPath(QStringLiteral(QUORVEL_SOURCE_DIR "/../shared/bench"));
    for (const char* script : {"smtp_sink.py", "ceiling.py", "python_baseline.py"})
        if (!QFileInfo::exists(QDir(kit).filePath(QLatin1String(script))))
            return {};
    return kit;
}

qint64 residentKiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields.at(1).toLongLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

class CountingOperator final : public Operator {
public:
    void inform(const QString&, const QString&) override {}
    void warn(const QString&, const QString&) override {}
    void error(const QString& text, const QString&) override
    {
        if (++errors <= 3)
            std::fprintf(stderr, "  %s\n", qPrintable(text));
    }
    bool confirm(const QString&, const QString&) override { return false; } // skip blank passwords
    void progress(qint64, qint64, const QString&) override {}
    void processEvents() override {}
    int errors = 0;
};

// Samples the resident size as the gauge moves.
class SamplingDisplay final : public DispatchRunDisplay {
public:
    void showGauge(int) override {}
    void setGaugeLabel(const QString&) override {}
    void advanceGauge() override
    {
        if (++advanced % 100 == 0)
            peakKiB = std::max(peakKiB, residentKiB());
    }
    void hideGauge() override {}
    void resetGauges() override {}
    void setStatus(const QString&) override {}
    void setBusy(bool) override {}
    int advanced = 0;
    qint64 peakKiB = 0;
};

class BenchServer {
public:
    explicit BenchServer(const QString& kit) : kit(kit)
    {
        const QString script = kit.isEmpty()
                                   ? QStringLiteral(QUORVEL_SOURCE_DIR "/tests/support/smtp_server.py")
                                   : QDir(kit).filePath(QStringLiteral("smtp_sink.py"));
        QDir(m_dir.path()).mkpath(QStringLiteral("cert"));
        // The server reports every connection and message on its output; a pipe nobody reads during the
        // run would fill up and stall it, so the output goes to a file.
        const QString log = m_dir.filePath(QStringLiteral("server.log"));
        m_process.setStandardOutputFile(log);
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList arguments{script,
                              QStringLiteral("--mode"),
                              QStringLiteral("starttls"),
                              QStringLiteral("--auth"),
                              QStringLiteral("required"),
                              QStringLiteral("--user"),
                              kUser,
                              QStringLiteral("--password"),
                              kPassword,
                              QStringLiteral("--port"),
                              QStringLiteral("0"),
                              QStringLiteral("--cert-dir"),
                              certDir(),
                              QStringLiteral("--max-seconds"),
                              QStringLiteral("3600")};
        if (!kit.isEmpty())
            arguments << QStringLiteral("--maildir") << m_dir.filePath(QStringLiteral("Maildir"))
                      << QStringLiteral("--stats") << m_dir.filePath(QStringLiteral("stats.json"));
        m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
        for (int tries = 0; tries < 400; ++tries) {
            QFile file(log);
            if (file.open(QIODevice::ReadOnly)) {
                const QByteArray line = file.readLine().trimmed();
                if (line.startsWith("READY ")) {
                    const QList<QByteArray> parts = line.split(' ');
                    host = QString::fromLatin1(parts.at(1));
                    port = parts.at(2).toInt();
                    return;
                }
            }
            QThread::msleep(50);
        }
        std::fprintf(stderr, "the SMTP server did not start\n");
        std::exit(1);
    }
    ~BenchServer()
    {
        m_process.terminate();
        m_process.waitForFinished(3000);
    }
    QString certDir() const { return m_dir.filePath(QStringLiteral("cert")); }
    QString certFile() const { return QDir(certDir()).filePath(QStringLiteral("cert.pem")); }

    // Runs one of the kit's scripts against this server and returns the number after "per_second=" on
    // the line starting with lineStart; 0 when it failed.
    double kitRate(const QString& script, QStringList arguments, const char* lineStart) const
    {
        QProcess process;
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        arguments << QStringLiteral("--port") << QString::number(port) << QStringLiteral("--cafile")
                  << certFile() << QStringLiteral("--user") << kUser << QStringLiteral("--password")
                  << kPassword;
        process.start(QStringLiteral("/usr/bin/python3"),
                      QStringList{QDir(kit).filePath(script)} + arguments);
        process.waitForFinished(-1);
        for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
            if (!line.startsWith(lineStart))
                continue;
            for (const QByteArray& field : line.split(' '))
                if (field.startsWith("per_second="))
                    return field.mid(11).toDouble();
        }
        std::fprintf(stderr, "%s gave no figure\n", qPrintable(script));
        return 0;
    }

    QString kit;
    QString host;
    int port = 0;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
};

// What the server itself takes: the same message, with an attachment of a payslip's size, sent over and
// over on one connection. A run cannot go faster than this.
double serverCeiling(const BenchServer& server, QTextStream& out)
{
    if (!server.kit.isEmpty()) {
        const double rate = server.kitRate(QStringLiteral("ceiling.py"),
                                           {QStringLiteral("--n"), QStringLiteral("1000")}, "ceiling ");
        out << "sink ceiling (kit's ceiling.py, pre-built messages, one connection): "
            << QString::number(rate, 'f', 0) << " messages/second\n";
        out.flush();
        return rate;
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("A0001_payadvice_202612.pdf"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return 0;
    QByteArray bytes(13500, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 7919) % 251);
    file.write(bytes);
    file.close();

    transport::SmtpSettings settings;
    settings.host = server.host;
    settings.port = server.port;
    settings.security = transport::SmtpSecurity::StartTls;
    settings.login = true;
    settings.user = kUser;
    settings.password = kPassword;
    settings.caFile = server.certFile();
    transport::SmtpTransport transport(settings);
    transport::MailMessage message{QStringLiteral("payroll@demo.example"),
                                   QStringLiteral("staff@demo.example"),
                                   QStringLiteral("Quorvel"),
                                   QStringLiteral("Dear staff,"),
                                   path,
                                   {},
                                   {},
                                   {},
                                   {}};
    const int count = 300;
    QElapsedTimer timer;
    timer.start();
    int sent = 0;
    for (int i = 0; i < count; ++i)
        sent += transport.send(message).ok ? 1 : 0;
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    out << "server ceiling: " << QString::number(sent / seconds, 'f', 0)
        << " messages/second with a 13.5 KB attachment on one connection\n";
    out.flush();
    return sent / seconds;
}

// The kit's reference script over the same server: count payslips drawn, protected and sent.
double referenceRate(const BenchServer& server, int count, QTextStream& out)
{
    const double rate = server.kitRate(
        QStringLiteral("python_baseline.py"),
        {QStringLiteral("--reuse"), QStringLiteral("--n"), QString::number(count)}, "baseline ");
    out << "reference script (reportlab + pikepdf + smtplib, one connection), " << count
        << " payslips: " << QString::number(rate, 'f', 0) << " payslips/second\n";
    out.flush();
    return rate;
}

struct Options {
    int batch = 0; // 0: the run's own choice
    bool atTurn = false;
    bool dryRun = false;
    bool graphical = false;
    bool noKit = false;
    bool noReference = false;
    int rounds = 1;
};

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? 0 : values.at(values.size() / 2);
}

void printSpread(const char* name, const QList<double>& ratios, QTextStream& out)
{
    if (ratios.size() < 2)
        return;
    out << "  " << name << " over " << ratios.size() << " rounds: lowest "
        << QString::number(*std::min_element(ratios.begin(), ratios.end()), 'f', 2) << ", median "
        << QString::number(median(ratios), 'f', 2) << "\n";
}

// A demo installation of count employees, made once for all rounds of a count; each run resets the last
// run's marks itself.
struct BenchSite {
    explicit BenchSite(int count)
    {
        const QString folder = dir.filePath(QStringLiteral("site"));
        DemoInstaller::Options demo;
        demo.folder = folder;
        demo.employees = count;
        DemoInstaller(demo).install();
        inst = Installation::locate(QString(), QDir(folder).filePath(QStringLiteral("VORTAN.ini")));
        QDir(dir.path()).mkpath(QStringLiteral("work"));
        for (int i = 1; i <= count; ++i) {
            const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
            if (e.cycles.contains(QStringLiteral("E")))
                selection << e.empNo;
        }
    }
    QTemporaryDir dir;
    Installation inst;
    QStringList selection;
};

double benchmark(const BenchSite& site, const Options& options, const BenchServer& server, QTextStream& out)
{
    const bool atTurn = options.atTurn;
    const bool dryRun = options.dryRun;
    const QTemporaryDir& dir = site.dir;
    const Installation& inst = site.inst;
    const QStringList& selection = site.selection;

    data::Connection company;
    company.setPath(inst.companyPath(QStringLiteral("DEMO")));
    company.setTablePassword(inst.settings().tablePassword);
    company.connect();

    settings::DispatchSettings settings;
    settings.smtpServer = server.host;
    settings.smtpPort = QString::number(server.port);
    settings.smtpSecurity = QStringLiteral("Use StartTLS");
    settings.loginRequired = QStringLiteral("true");
    settings.smtpUser = kUser;
    settings.smtpPassword = kPassword;
    settings.senderAddress = QStringLiteral("payroll@demo.example");
    settings.fileType = QStringLiteral("PDF");
    settings.encryptedPDF = QStringLiteral("YES");
    settings.PdfFormat = options.graphical ? QStringLiteral("PDF") : QStringLiteral("DOSMODE");
    settings.tempDir = dir.filePath(QStringLiteral("work"));

    DispatchTemplates templates;
    SelectedRecipients recipients(company, DemoPayroll::currentPeriod(), QStringLiteral("E"), selection);
    SamplingDisplay display;
    CountingOperator op;
    DispatchRun run({company, settings, templates, recipients, display, op},
                    {QStringLiteral("ADMIN"), DemoPayroll::currentPeriod(), QStringLiteral("E"),
                     QStringLiteral("DEMO"), QStringLiteral("Demo Trading Sdn Bhd"), inst.programFolder(),
                     inst.settings().pdfOwnerPassword});
    transport::SmtpSettings tuning;
    tuning.caFile = server.certFile();
    run.options().smtpTuning = tuning;
    if (atTurn)
        run.options().documentTuning = {0, 1};
    else if (options.batch > 0)
        run.options().documentTuning = {2 * options.batch, options.batch};
    if (dryRun) {
        QDir(dir.path()).mkpath(QStringLiteral("eml"));
        run.options().dryRunFolder = dir.filePath(QStringLiteral("eml"));
    }

    const qint64 before = residentKiB();
    QElapsedTimer timer;
    timer.start();
    run.sendPayslips();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    const qint64 after = residentKiB();

    out << "employees " << selection.size() << ": " << QString::number(display.advanced / seconds, 'f', 0)
        << " payslips/second (" << display.advanced << " sent in " << QString::number(seconds, 'f', 1)
        << " s, " << op.errors << " refused), resident MiB before " << before / 1024 << ", peak during "
        << std::max(display.peakKiB, after) / 1024 << ", after " << after / 1024 << "\n";
    out.flush();
    return display.advanced / seconds;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> counts;
    Options options;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--at-turn")
            options.atTurn = true;
        else if (QByteArray(argv[i]) == "--dry-run")
            options.dryRun = true;
        else if (QByteArray(argv[i]) == "--graphical")
            options.graphical = true;
        else if (QByteArray(argv[i]) == "--no-kit")
            options.noKit = true;
        else if (QByteArray(argv[i]) == "--no-reference")
            options.noReference = true;
        else if (QByteArray(argv[i]) == "--rounds" && i + 1 < argc)
            options.rounds = std::max(1, std::atoi(argv[++i]));
        else if (QByteArray(argv[i]) == "--batch" && i + 1 < argc)
            options.batch = std::atoi(argv[++i]);
        else
            counts << std::atoi(argv[i]);
    }
    if (counts.isEmpty())
        counts = {1000, 10000};

    const QString kit = options.dryRun || options.noKit ? QString() : comparisonKit();
    BenchServer server(kit);
    QTextStream out(stdout);
    out << (options.graphical ? "Graphical" : "Dot Matrix") << ", protected, STARTTLS + login to "
        << server.host << ":" << server.port
        << (kit.isEmpty() ? QString() : QStringLiteral(" (the comparison kit's sink)"))
        << (options.atTurn ? ", documents made at each turn" : ", documents made ahead")
        << (options.dryRun ? ", dry run (.eml files, nothing sent)\n" : "\n");
    for (int count : counts) {
        QList<double> toCeiling;
        QList<double> toReference;
        const BenchSite site(count);
        for (int round = 0; round < options.rounds; ++round) {
            const double ceiling = options.dryRun ? 0 : serverCeiling(server, out);
            const double reference =
                kit.isEmpty() || options.noReference ? 0 : referenceRate(server, count, out);
            const double rate = benchmark(site, options, server, out);
            if (ceiling > 0) {
                toCeiling << rate / ceiling;
                out << "  ratio to the sink's ceiling: " << QString::number(rate / ceiling, 'f', 2) << "\n";
            }
            if (reference > 0) {
                toReference << rate / reference;
                out << "  ratio to the reference script: " << QString::number(rate / reference, 'f', 2)
                    << "\n";
            }
            out.flush();
        }
        printSpread("ratio to the sink's ceiling", toCeiling, out);
        printSpread("ratio to the reference script", toReference, out);
        out.flush();
    }
    return 0;
}
