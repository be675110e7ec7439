// Measures the service-row preparation a login runs: every employee's EMPSERV row for one user,
// refreshed with age and length of service, each employee atomic.
//
//   bench_PrepareEmpServ [--employees N] [--batches 1,50,500] [--server HOST:PORT --admin-user USER]
//
// Builds a demo installation with N employees (default 100000) in a temporary folder, on encrypted
// SQLite files and, with --server, also on PostgreSQL (the admin password comes from PGPASSWORD or
// ~/.pgpass). For each batch size it times two runs: updating the rows of a user who has them, and
// creating them for a user who has none. Batch size 1 is one transaction per employee.
#include "app/CompanySession.h"
#include "app/DemoInstaller.h"
#include "app/Installation.h"
#include "app/ServiceRowPreparer.h"
#include "common/QuorvelError.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QUuid>

using namespace quorvel;

namespace {

// One output row: employees and failed come from the preparer's outcome, and ms is the time spent
// in a single PrepareEmpServ call.
struct Measurement {
    QString engine;
    int batchSize;
    QString run;
    qint64 employees;
    qint64 failed;
    qint64 ms;
};

// Opens the two tables, makes a preparer with this batch size and times one preparation for period
// 202612.
Measurement measure(CompanySession& session, const QString& engine, int batchSize, const QString& user,
                    const QString& runName)
{
    // openEncrypted returns at once for a table that is already open, so only the first
    // measurement on a session pays for opening these tables.
    session.openEncrypted(session.serviceRows());
    session.openEncrypted(session.employees());
    // A new preparer for each measurement, so the batch size set here applies to this run alone.
    ServiceRowPreparer preparer(session.connection());
    preparer.setBatchSize(batchSize);
    QElapsedTimer timer;
    timer.start();
    // cutOffDay is called after timer.start, so its read is inside the timed span, and on the
    // first call so is opening the leave settings table.
    const auto outcome = preparer.PrepareEmpServ(session.serviceRows(), session.employees(), user,
                                                 QStringLiteral("202612"), session.cutOffDay());
    return {engine, batchSize, runName, outcome.prepared, outcome.failed, timer.elapsed()};
}

// Installs into options.folder, connects to the demo's main company and prints one row per batch
// size and run, two runs for each size.
void benchEngine(const QString& engine, const DemoInstaller::Options& options, const QList<int>& batches,
                 QTextStream& out)
{
    out << "# " << engine << ": installing " << options.employees << " employees in " << options.folder
        << "\n";
    out.flush();
    QElapsedTimer install;
    install.start();
    // The install is timed on its own and reported on a line starting with "#", kept apart from
    // the result rows.
    DemoInstaller(options).install();
    out << "# installed in " << install.elapsed() / 1000.0 << " s\n";
    out.flush();

    CompanySession session(
        Installation::locate(QString(), QDir(options.folder).filePath(QStringLiteral("VORTAN.ini"))));
    session.connectCompany(DemoInstaller::mainCompanyCode());
    for (const int batch : batches) {
        // Every batch size gets a user of its own for the "create" run, so each run starts alike.
        const QString newUser = QStringLiteral("BENCH%1").arg(batch);
        // The update run with ADMIN comes first, then the create run for the new user, for each
        // batch size in the order given.
        for (const auto& [user, runName] : {std::pair{QStringLiteral("ADMIN"), QStringLiteral("update")},
                                            std::pair{newUser, QStringLiteral("create")}}) {
            const Measurement m = measure(session, engine, batch, user, runName);
            // The columns follow the header printed in main; the rate is prepared rows per second:
            // 100000 in 40000 ms gives 2500, and 0 ms prints 0.
            out << QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
                       .arg(m.engine)
                       .arg(m.batchSize)
                       .arg(m.run)
                       .arg(m.employees)
                       .arg(m.failed)
                       .arg(m.ms / 1000.0, 0, 'f', 2)
                       .arg(m.ms > 0 ? double(m.employees) * 1000.0 / double(m.ms) : 0.0, 0, 'f', 0);
            out.flush();
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times the service-row preparation of a login."));
    parser.addHelpOption();
    const QCommandLineOption employeesOption(QStringLiteral("employees"),
                                             QStringLiteral("Employees (default 100000)."),
                                             QStringLiteral("N"), QStringLiteral("100000"));
    const QCommandLineOption batchesOption(
        QStringLiteral("batches"), QStringLiteral("Employees per transaction to try (default 1,500)."),
        QStringLiteral("LIST"), QStringLiteral("1,500"));
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Also run on PostgreSQL."),
                                          QStringLiteral("HOST:PORT"));
    const QCommandLineOption adminOption(QStringLiteral("admin-user"),
                                         QStringLiteral("Server user allowed to create roles and databases."),
                                         QStringLiteral("USER"), QStringLiteral("postgres"));
    parser.addOptions({employeesOption, batchesOption, serverOption, adminOption});
    parser.process(app);

    QTextStream out(stdout);
    QTextStream err(stderr);
    bool ok = false;
    // Same checks as the batch list below: a bad value exits with code 2 before any install.
    const int employees = parser.value(employeesOption).toInt(&ok);
    if (!ok || employees < 10) {
        err << "--employees must be a number of at least 10\n";
        return 2;
    }
    QList<int> batches;
    for (const QString& part : parser.value(batchesOption).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const int batch = part.toInt(&ok);
        if (!ok || batch < 1) {
            err << "--batches takes sizes of 1 or more, e.g. 1,500\n";
            return 2;
        }
        batches << batch;
    }

    // Both engines install into subfolders of this one folder, which is deleted when main returns.
    QTemporaryDir dir;
    try {
        out << "engine\tbatch\trun\tprepared\tfailed\tseconds\temployees/s\n";
        DemoInstaller::Options local;
        local.folder = QDir(dir.path()).filePath(QStringLiteral("sqlite"));
        local.employees = employees;
        // SQLite always runs; PostgreSQL runs after it, and only when --server is given.
        benchEngine(QStringLiteral("sqlite"), local, batches, out);

        if (parser.isSet(serverOption)) {
            // The host may hold no colon and the port must be digits: "db.local:5432" matches,
            // while "db" or "[::1]:5432" exits with code 2, after the SQLite run has already
            // finished.
            static const QRegularExpression target(QStringLiteral("^([^:]+):(\\d+)$"));
            const auto match = target.match(parser.value(serverOption));
            if (!match.hasMatch()) {
                err << "--server must read HOST:PORT\n";
                return 2;
            }
            DemoInstaller::Options remote;
            remote.folder = QDir(dir.path()).filePath(QStringLiteral("postgres"));
            remote.employees = employees;
            // Host and port come from the two captured groups and the user from --admin-user,
            // which defaults to postgres.
            remote.server = data::DatabaseCreator::Server{
                match.captured(1), match.captured(2), parser.value(adminOption), {}};
            // "qv_bench_" plus the first 8 hex digits of a fresh UUID without braces, so each run
            // uses database names of its own.
            remote.databasePrefix =
                QStringLiteral("qv_bench_") + QUuid::createUuid().toString(QUuid::Id128).left(8);
            benchEngine(QStringLiteral("postgres"), remote, batches, out);
        }
    } catch (const QuorvelError& e) {
        // A QuorvelError from either engine stops the rest of the runs and exits with code 1.
        err << e.text() << "\n";
        return 1;
    }
    return 0;
}
