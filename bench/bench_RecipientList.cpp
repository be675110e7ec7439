// Loads the dispatch window's recipient list for a large company and prints how long each step takes
// and how much memory the process holds. Run by hand:
//   bench_RecipientList [--employees N] [FOLDER]
// FOLDER (default: a temporary folder) receives a demo installation of N employees (default 100000)
// unless it already holds one, so later runs can reuse it.
#include "app/CompanySession.h"
#include "app/DemoInstaller.h"
#include "app/Installation.h"
#include "app/LoginResult.h"
#include "common/Operator.h"
#include "dispatch/session/DispatchSession.h"
#include "dispatch/session/ShowSequence.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

using namespace quorvel;

namespace {

// Despite its name it prints every inform, warn and error line to stdout with a prefix, and
// declines every question.
class SilentOperator final : public Operator {
public:
    void inform(const QString& text, const QString&) override { std::printf("info: %s\n", qPrintable(text)); }
    void warn(const QString& text, const QString&) override { std::printf("warn: %s\n", qPrintable(text)); }
    void error(const QString& text, const QString&) override { std::printf("error: %s\n", qPrintable(text)); }
    bool confirm(const QString&, const QString&) override { return false; }
    void progress(qint64, qint64, const QString&) override {}
    void processEvents() override {}
};

// A line of /proc/self/status in MiB ("VmRSS" now, "VmHWM" the peak so far).
double memoryMiB(const char* key)
{
    // Reads the Linux proc file; when it can't be opened, or the key is missing, the result is -1
    // and prints as -1.0 MiB.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

void report(const char* step, qint64 ms, int rows)
{
    // Each report reads the status file twice, once for current and once for peak memory.
    std::printf("%-34s %8lld ms  %7d rows  RSS %7.1f MiB  peak %7.1f MiB\n", step, static_cast<long long>(ms),
                rows, memoryMiB("VmRSS"), memoryMiB("VmHWM"));
    std::fflush(stdout);
}

// Installs in a child process, so the installer's own memory does not count towards the list's peak.
bool install(const QString& folder, int employees)
{
    std::printf("installing %d employees in %s ...\n", employees, qPrintable(folder));
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    // On fork failure install returns false before any time is printed.
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0) {
        try {
            DemoInstaller::Options options;
            options.folder = folder;
            options.employees = employees;
            DemoInstaller(options).install();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "%s\n", e.what());
            // _exit leaves the child without running the parent's exit handlers and destructors:
            // code 1 after a std::exception, 0 after a finished install.
            _exit(1);
        }
        _exit(0);
    }
    int status = 0;
    // The parent blocks until the child ends; only a normal exit with status 0 counts as success,
    // so a child killed by a signal or an uncaught non-std exception fails.
    waitpid(child, &status, 0);
    std::printf("installed in %lld s\n", static_cast<long long>(timer.elapsed() / 1000));
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    int employees = 100000;
    // The flag and its value are removed together, so "--employees 500 /tmp/x" gives 500 employees
    // and folder /tmp/x.
    if (const qsizetype at = args.indexOf(QStringLiteral("--employees")); at >= 0 && at + 1 < args.size()) {
        employees = args.at(at + 1).toInt();
        args.remove(at, 2);
    }
    QTemporaryDir scratch;
    // Without a folder argument the site goes under the scratch folder and is gone at exit; a
    // folder given on the command line is kept for later runs.
    const QString folder =
        args.isEmpty() ? QDir(scratch.path()).filePath(QStringLiteral("site")) : args.first();
    const QString ini = QDir(folder).filePath(QString::fromLatin1(StartupSettings::fileName));
    // An existing ini means the folder is reused as it is, whatever --employees says.
    if (!QFileInfo::exists(ini) && !install(folder, employees)) {
        std::fprintf(stderr, "the demo installation failed\n");
        return 1;
    }

    try {
        SilentOperator op;
        CompanySession company(Installation::locate(QString(), ini));
        company.connectCompany(DemoInstaller::mainCompanyCode());
        dispatch::DispatchSession session(company, op);
        session.applyLogin(LoginResult::make(QStringLiteral("ADMIN"), QStringLiteral("202612"),
                                             QStringLiteral("E"), QStringLiteral("Demo"), QStringLiteral("F"),
                                             QStringLiteral("F")));
        dispatch::RecipientList& list = session.recipients();
        // Memory is reported once before any list is loaded, as the baseline for the steps that
        // follow.
        report("connected", 0, 0);

        QElapsedTimer timer;
        // Each report uses restart, which returns the time since the last step and starts the next
        // one, so every line times its own step only.
        timer.start();
        dispatch::ShowSequence(session).run();
        report("show sequence (default load)", timer.restart(), list.rowCount());
        list.SortRecipients(QStringLiteral("EMP_NAME"));
        report("sort by name", timer.restart(), list.rowCount());
        list.selectAll();
        // For this step the rows column is the number of selected rows.
        report("select all (Ctrl+A)", timer.restart(), int(list.selection().size()));
        session.chooseQuery(QStringLiteral("HQ"));
        session.Select();
        report("Select HQ", timer.restart(), list.rowCount());
        list.arrfield(QString());
        report("default load again", timer.restart(), list.rowCount());
        int accepted = 0;
        // The filter is on only while the employee table is walked from first to end, so the count
        // is the rows it accepts, and it is switched off before the report.
        session.setEmployeeFilter(true);
        data::Table& employeesTable = session.employees();
        for (employeesTable.first(); !employeesTable.eof(); employeesTable.next())
            ++accepted;
        session.setEmployeeFilter(false);
        report("employee filter walk", timer.restart(), accepted);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
