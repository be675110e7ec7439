// Measures a generated-password reset of every employee of a company, as the Change Password dialog and
// `passwords reset --generate` run it, with a number of employees to a transaction (1: one transaction
// per employee).
//
//   bench_PasswordReset [--employees N] [--batches 1,500]
//
// Builds a demo installation with N employees (default 30000) on encrypted SQLite files in a temporary
// folder and times one reset per batch size.
#include "app/CompanySession.h"
#include "app/DemoInstaller.h"
#include "app/Installation.h"
#include "common/Operator.h"
#include "common/QuorvelError.h"
#include "passwords/EmployeePasswordTable.h"
#include "passwords/PasswordReset.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextStream>

using namespace quorvel;

namespace {

// Nobody to ask: a refused identity card would only be counted.
class SilentOperator final : public Operator {
public:
    void inform(const QString&, const QString&) override {}
    // warn is the only callback with an effect: each call raises warnings by one, and nothing else
    // the reset reports is shown or kept.
    void warn(const QString&, const QString&) override { ++warnings; }
    void error(const QString&, const QString&) override {}
    // confirm answers yes to every question, so a reset that asks before going on carries on
    // without anyone at the keyboard.
    bool confirm(const QString&, const QString&) override { return true; }
    void progress(qint64, qint64, const QString&) override {}
    void processEvents() override {}
    // Starts at zero, and main makes a fresh SilentOperator for each batch size, so the count
    // covers one run only.
    int warnings = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times a generated-password reset of every employee."));
    parser.addHelpOption();
    const QCommandLineOption employeesOption(QStringLiteral("employees"),
                                             QStringLiteral("Employees (default 30000)."),
                                             QStringLiteral("N"), QStringLiteral("30000"));
    const QCommandLineOption batchesOption(
        QStringLiteral("batches"), QStringLiteral("Employees per transaction to try (default 1,500)."),
        QStringLiteral("LIST"), QStringLiteral("1,500"));
    parser.addOptions({employeesOption, batchesOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    // The value must parse as a whole number of at least 10: "abc" or "5" exits with code 2 before
    // anything is installed.
    const int employees = parser.value(employeesOption).toInt(&ok);
    if (!ok || employees < 10) {
        err << "--employees must be a number of at least 10\n";
        return 2;
    }
    QList<int> batches;
    // Empty parts are skipped, so "1,,500" gives [1, 500]; an empty value gives no sizes, and then
    // only the header line is printed after the install.
    for (const QString& part : parser.value(batchesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int batch = part.toInt(&ok);
        if (!ok || batch < 1) {
            err << "--batches takes sizes of 1 or more, e.g. 1,500\n";
            return 2;
        }
        batches << batch;
    }

    // The demo installation lives here and is deleted with the folder when main returns, on the
    // error path as well.
    QTemporaryDir dir;
    try {
        DemoInstaller::Options options;
        options.folder = dir.path();
        options.employees = employees;
        out << "# installing " << employees << " employees\n";
        out.flush();
        DemoInstaller(options).install();
        CompanySession session(
            Installation::locate(QString(), QDir(options.folder).filePath(QStringLiteral("VORTAN.ini"))));
        session.connectCompany(DemoInstaller::mainCompanyCode());
        passwords::EmployeePasswordTable table(session.connection(),
                                               session.installation().settings().tablePassword);
        // The employee numbers are read once and reused, so every batch size resets the same
        // employees.
        const QStringList everyone = table.employeeNumbers();
        out << "batch\temployees\tseconds\temployees/s\n";
        for (const int batch : batches) {
            SilentOperator op;
            QElapsedTimer timer;
            timer.start();
            const QStringList written =
                passwords::PasswordReset(table, op, batch).reset(everyone, {false, true, false});
            // Only the reset is timed; installing and reading the employee numbers happen outside
            // the measured span.
            const qint64 ms = timer.elapsed();
            out << QStringLiteral("%1\t%2\t%3\t%4\n")
                       .arg(batch)
                       .arg(written.size())
                       .arg(ms / 1000.0, 0, 'f', 2)
                       .arg(ms > 0 ? double(written.size()) * 1000.0 / double(ms) : 0.0, 0, 'f', 0);
            out.flush();
        }
    } catch (const QuorvelError& e) {
        // A QuorvelError from installing, connecting or resetting ends the run with its text and
        // exit code 1.
        err << e.text() << '\n';
        return 1;
    }
    return 0;
}
