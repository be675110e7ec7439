/*
 * Builds a demo installation on disk: a private folder, a start-up file, a master company list,
 * one database per company filled with generated payroll rows, and a settings folder. `install`
 * runs these steps in that order while an `OwnerOnlyCreation` holds the process umask, so every
 * file and database it creates is readable only by its owner. `fillCompany` takes employees,
 * payslip texts and dates from `DemoPayroll` and writes them through one `Batch`, which commits
 * every 5000 steps. Progress is counted in units of four per employee and reported through the
 * optional handler.
 */
#include "app/DemoInstaller.h"

#include "app/DemoPayroll.h"
#include "app/InstallationPaths.h"
#include "app/StartupSettings.h"
#include "common/QuorvelError.h"
#include "data/DatabaseEngine.h"
#include "data/PayrollSchema.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <sys/stat.h>

namespace quorvel {

using data::DatabaseEngine;

namespace {

// Stored payslip documents are drawn only for installations of a size people look at; large benchmark
// installations keep the text payslips only.
constexpr int maxEmployeesWithDocuments = 2000;

// Renders payslip text into PDF bytes held in memory. At 720 units per inch the 180-unit margin is
// a quarter inch. The first y is 180 plus one line height because drawText places text on its
// baseline. The text is split on "\r\n", the separator `DemoPayroll::payslipText` joins with. Each
// line goes one line height lower, and every line is drawn on the one page.
QByteArray payslipDocument(const QString& text)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::Letter));
    writer.setResolution(720);
    writer.setTitle(QStringLiteral("Payslip"));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Liberation Mono"));
    font.setPointSizeF(10);
    painter.setFont(font);
    const int lineHeight = painter.fontMetrics().height();
    int y = 180 + lineHeight;
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        painter.drawText(180, y, line);
        y += lineHeight;
    }
    // Ending the painter finishes the PDF into the buffer; without it the returned bytes would be
    // incomplete.
    painter.end();
    return bytes;
}

// Holds one open transaction on the engine from construction on. Callers call `step` once per unit
// of work and `commit` once at the end.
class Batch {
public:
    explicit Batch(DatabaseEngine& engine) : m_engine(engine) { m_engine.begin(); }
    // If the engine still reports an open transaction, for example because an insert threw, the
    // uncommitted rows are rolled back. Any error from the rollback is swallowed, because a
    // destructor that throws while an exception is already in flight would terminate the program.
    // Chunks already committed by `step` stay in the database.
    ~Batch()
    {
        if (m_engine.inTransaction()) {
            try {
                m_engine.rollback();
            } catch (...) {
            }
        }
    }
    void commit() { m_engine.commit(); }
    // Commits every so often, so a large installation does not build one huge transaction.
    void step()
    {
        // On every 5000th call (5000, 10000, …) the rows so far are committed and a fresh
        // transaction opened, so the next inserts still run inside a transaction.
        if (++m_count % 5000 == 0) {
            m_engine.commit();
            m_engine.begin();
        }
    }

private:
    DatabaseEngine& m_engine;
    qint64 m_count = 0;
};

// Makes the files and folders created in its lifetime owner-only (0600 / 0700), whoever creates them.
class OwnerOnlyCreation {
public:
    // Masking the group and other bits turns default file modes 0666 and 0777 into 0600 and 0700.
    // umask returns the previous mask, which is kept so the destructor can restore it.
    OwnerOnlyCreation() : m_saved(::umask(S_IRWXG | S_IRWXO)) {}
    ~OwnerOnlyCreation() { ::umask(m_saved); }
    OwnerOnlyCreation(const OwnerOnlyCreation&) = delete;
    OwnerOnlyCreation& operator=(const OwnerOnlyCreation&) = delete;

private:
    mode_t m_saved;
};

// Replaces the file's whole content with the text as UTF-8. A failure to open or to write throws
// `QuorvelError` naming the path and Qt's error string.
void writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw QuorvelError(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

} // namespace

DemoInstaller::DemoInstaller(Options options) : m_options(std::move(options))
{
    // Requires at least 10 employees so that every special case `DemoPayroll::employee` gives at
    // numbers 3 to 9 exists in the main company.
    if (m_options.employees < 10)
        throw QuorvelError(QStringLiteral("A demo company needs at least 10 employees (asked for %1)")
                               .arg(m_options.employees));
}

QList<DemoInstaller::Company> DemoInstaller::companies() const
{
    // The main company takes the requested size and stores payslip documents. The second company
    // always has 12 employees and only text payslips.
    return {{mainCompanyCode(), QStringLiteral("Demo Trading Sdn Bhd"), m_options.employees, true},
            {secondCompanyCode(), QStringLiteral("Plain Text Payroll Bhd"), 12, false}};
}

void DemoInstaller::install()
{
    // The installation holds payroll data and passwords: every file and folder it makes, including the
    // databases that the database library creates itself, is its owner's only.
    const OwnerOnlyCreation ownerOnly;
    // An existing non-empty folder is refused, so an installation is never mixed into other files.
    // An empty or missing folder is accepted.
    QDir folder(m_options.folder);
    if (folder.exists() && !folder.isEmpty())
        throw QuorvelError(
            QStringLiteral("The folder %1 is not empty; choose a new folder for the installation")
                .arg(m_options.folder));
    // mkpath also creates missing parent folders. Permissions are then set explicitly so the
    // installation folder itself ends up 0700.
    if (!QDir().mkpath(m_options.folder) ||
        !QFile::setPermissions(m_options.folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        throw QuorvelError(QStringLiteral("Cannot create the folder %1").arg(m_options.folder));

    // Progress counts four units per employee, matching `m_written += 4` in `fillCompany`. With
    // the default 40 employees the total is 40*4 + 12*4 = 208.
    m_total = 0;
    for (const Company& company : companies())
        m_total += qint64(company.employees) * 4;
    m_written = 0;

    writeStartupFile();
    writeMasterList();
    for (const Company& company : companies())
        writeCompany(company);
    // The settings folder is created last; its absolute path was already written into the start-up
    // file as QUORVEL_CONFIG_DIR.
    QDir().mkpath(QDir(m_options.folder).filePath(QStringLiteral("settings")));
}

void DemoInstaller::writeStartupFile() const
{
    // Writes the `[PATH]` section with "\r\n" line endings. DICTIONARY=YES appears only when a
    // server is configured.
    QString text = QStringLiteral("[PATH]\r\n");
    if (m_options.server)
        text += QStringLiteral("DICTIONARY=YES\r\n");
    text += QStringLiteral("QUORVEL_CONFIG_DIR=%1\r\n")
                .arg(QDir(m_options.folder).absoluteFilePath(QStringLiteral("settings")));
    text +=
        QStringLiteral("; DIR is empty: the installation's base folder is this file's folder.\r\nDIR=\r\n");
    writeTextFile(QDir(m_options.folder).filePath(QLatin1String(StartupSettings::fileName)), text);
}

void DemoInstaller::writeMasterList() const
{
    // The master database goes in the installation folder itself, created with an empty password,
    // and holds only the MCOMPANY table.
    auto engine = data::DatabaseCreator::createFile(m_options.folder, QString());
    data::DatabaseCreator::createTables(*engine, {data::PayrollSchema::masterTable()});
    // One MCOMPANY row per company, with its employee count as TOTAL_STAFF.
    for (const Company& company : companies())
        engine->insert(
            QStringLiteral("MCOMPANY"),
            {QStringLiteral("COMPANY_CODE"), QStringLiteral("COMPANY_NAME"), QStringLiteral("TOTAL_STAFF")},
            {company.code, company.name, qint64(company.employees)});
}

std::unique_ptr<DatabaseEngine> DemoInstaller::createCompanyDatabase(const Company& company) const
{
    // A default-constructed `StartupSettings` supplies the table password and dictionary
    // credentials. The start-up file written here sets none of these, so the companies are created
    // with those defaults.
    const StartupSettings defaults;
    // The base path ends in a separator before `companyPath` appends the company part.
    const QString base = QDir(m_options.folder).absolutePath() + QDir::separator();
    if (!m_options.server) {
        return data::DatabaseCreator::createFile(InstallationPaths::companyPath(base, company.code, false),
                                                 defaults.tablePassword);
    }
    // On a server each company gets its own database named prefix, underscore, lower-case code.
    // With the default prefix, company DEMO becomes "quorvel_demo_demo". The dictionary-mode
    // company path is passed along with it.
    return data::DatabaseCreator::createServerDatabase(
        *m_options.server, m_options.databasePrefix + QLatin1Char('_') + company.code.toLower(),
        defaults.dictionaryUser, defaults.dictionaryPassword,
        InstallationPaths::companyPath(base, company.code, true));
}

void DemoInstaller::writeCompany(const Company& company)
{
    auto engine = createCompanyDatabase(company);
    // The payslip table gets its document column only when the company keeps documents;
    // `fillCompany` appends the TPAYSLIP value under the same condition so the column lists match.
    data::DatabaseCreator::createTables(*engine,
                                        data::PayrollSchema::companyTables(company.withPayslipDocuments));
    fillCompany(*engine, company);
}

void DemoInstaller::fillCompany(DatabaseEngine& engine, const Company& company)
{
    const auto insert = [&engine](const char* table, const QStringList& columns,
                                  const QList<QVariant>& values) {
        engine.insert(QLatin1String(table), columns, values);
    };
    // Invalid dates and empty texts are stored as NULL, not as blank values.
    const auto dateOrNull = [](const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); };
    const auto textOrNull = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    const QStringList users{QStringLiteral("ADMIN"), QStringLiteral("CLERK")};
    const QString period = DemoPayroll::currentPeriod();
    const QString prefix = company.code == mainCompanyCode() ? QStringLiteral("A") : QStringLiteral("B");
    // Documents are drawn only when the company keeps them, has at most 2000 employees, and the
    // running application is a QGuiApplication. Painting into a QPdfWriter needs a GUI
    // application. Otherwise the document column is left NULL.
    const bool withDocuments = company.withPayslipDocuments &&
                               company.employees <= maxEmployeesWithDocuments &&
                               qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;

    // Every insert below runs inside this batch. If anything throws, the destructor rolls back
    // whatever was not yet committed.
    Batch batch(engine);
    insert("PAYPARA1", {QStringLiteral("YEAR"), QStringLiteral("MASTER")},
           {qint64(2026), QStringLiteral("master26")});
    const QStringList passColumns{QStringLiteral("ID"),       QStringLiteral("PASSWORD"),
                                  QStringLiteral("PERIOD"),   QStringLiteral("CYCLE"),
                                  QStringLiteral("HIDEWAGE"), QStringLiteral("QUERY")};
    // Login users for the current period. ADMIN and CLERK use cycle E and differ only in HIDEWAGE
    // and QUERY. NORIGHT has no period or cycle, and DENIED uses cycle M.
    insert("PASS", passColumns,
           {QStringLiteral("ADMIN"), QStringLiteral("admin123"), period, QStringLiteral("E"),
            QStringLiteral("F"), QStringLiteral("F")});
    insert("PASS", passColumns,
           {QStringLiteral("CLERK"), QStringLiteral("clerk123"), period, QStringLiteral("E"),
            QStringLiteral("T"), QStringLiteral("T")});
    insert("PASS", passColumns,
           {QStringLiteral("NORIGHT"), QStringLiteral("noright1"), QString(), QString(), QStringLiteral("F"),
            QStringLiteral("F")});
    insert("PASS", passColumns,
           {QStringLiteral("DENIED"), QStringLiteral("denied12"), period, QStringLiteral("M"),
            QStringLiteral("F"), QStringLiteral("F")});
    const QStringList rightColumns{QStringLiteral("ID"), QStringLiteral("MENU"), QStringLiteral("ACCESS")};
    // PaySlip rights. DENIED's is explicitly false, and NORIGHT has only a Leave right, so neither
    // holds a true PaySlip right.
    insert("PASSTBL", rightColumns, {QStringLiteral("ADMIN"), QStringLiteral("PaySlip"), true});
    insert("PASSTBL", rightColumns, {QStringLiteral("CLERK"), QStringLiteral("PaySlip"), true});
    insert("PASSTBL", rightColumns, {QStringLiteral("DENIED"), QStringLiteral("PaySlip"), false});
    insert("PASSTBL", rightColumns, {QStringLiteral("NORIGHT"), QStringLiteral("Leave"), true});

    // "202601" sorts before "202612", so the first LEAVESET row in PERIOD order, the one
    // `CompanySession::cutOffDay` reads, gives 15.
    insert("LEAVESET", {QStringLiteral("PERIOD"), QStringLiteral("CUT_OFF_DATE")},
           {QStringLiteral("202601"), qint64(15)});
    insert("LEAVESET", {QStringLiteral("PERIOD"), QStringLiteral("CUT_OFF_DATE")},
           {QStringLiteral("202612"), qint64(20)});
    insert("CUSTOM", {QStringLiteral("PROGRAM"), QStringLiteral("PARAMETER")},
           {QStringLiteral("CUSTOMID1"), QStringLiteral("ENABLED")});
    insert("CUSTOM", {QStringLiteral("PROGRAM"), QStringLiteral("PARAMETER")},
           {QStringLiteral("CUSTOMID2"), QStringLiteral("DISABLED_PWD")});
    insert("EMAILPROFILE",
           {QStringLiteral("USERID"), QStringLiteral("IP"), QStringLiteral("NAME"), QStringLiteral("EMAIL"),
            QStringLiteral("PWD"), QStringLiteral("DATAPATH"), QStringLiteral("PROTOCAL"),
            QStringLiteral("FILETYPE"), QStringLiteral("PASSREAD"), QStringLiteral("LOTUS_FILE_NAME")},
           {QStringLiteral("ADMIN"), QStringLiteral("127.0.0.1"), QStringLiteral("payroll"),
            QStringLiteral("payroll@example.com"), QString(), QStringLiteral("LOCAL"), QStringLiteral("SMTP"),
            QStringLiteral("PDF"), QStringLiteral("N"), QStringLiteral("mail/payroll.nsf")});
    insert("PGRP_TRX", {QStringLiteral("PAY_GROUP"), QStringLiteral("YEAR"), QStringLiteral("PERIOD")},
           {QStringLiteral("G1"), QStringLiteral("2026"), QStringLiteral("12")});
    // Exactly one process row, for employee number 1 of this company, e.g. "A-0001" in the main
    // company.
    insert("EMP_PROS",
           {QStringLiteral("EMP_CODE"), QStringLiteral("PAY_EFFECTIVE_DATE"), QStringLiteral("ID")},
           {prefix + QStringLiteral("-0001"), QDate(2026, 1, 1), QStringLiteral("1")});
    insert("CODE", {QStringLiteral("CODE"), QStringLiteral("CATEGORY")},
           {QStringLiteral("ACC"), QStringLiteral("DEPT")});

    // Preset queries: every-one, the head-office departments hired since March 2015, older staff,
    // and those leaving this month.
    const QStringList headerColumns{QStringLiteral("CODE"), QStringLiteral("DESCRIPTION")};
    // ALL and TERM get a header but no QUERY rows.
    insert("QUERYHD", headerColumns, {QStringLiteral("ALL"), QStringLiteral("All employees")});
    insert("QUERYHD", headerColumns,
           {QStringLiteral("HQ"), QStringLiteral("Head office (ACC, HR) hired since 15/03/2015")});
    insert("QUERYHD", headerColumns, {QStringLiteral("OLD"), QStringLiteral("Older staff named TAN")});
    insert("QUERYHD", headerColumns, {QStringLiteral("TERM"), QStringLiteral("Leaving this month")});
    const QStringList queryColumns{
        QStringLiteral("CODE"),   QStringLiteral("ID"),      QStringLiteral("FIELD"),
        QStringLiteral("OP"),     QStringLiteral("VALUE"),   QStringLiteral("TYPE"),
        QStringLiteral("STATUS"), QStringLiteral("STATUS2"), QStringLiteral("RELATION")};
    // One condition row of a preset query. STATUS can open a bracket, STATUS2 can close one, and
    // RELATION joins the row to the next; the last row of a query has none.
    const auto queryRow = [&](const QString& code, qint64 id, const QString& field, const QString& op,
                              const QString& value, const QString& type, const QString& status,
                              const QString& status2, const QString& relation) {
        insert("QUERY", queryColumns, {code, id, field, op, value, type, status, status2, relation});
    };
    const QString none;
    // HQ reads (DEPARTMENT = ACC OR DEPARTMENT = HR) AND HIRED_DATE >= 15/03/2015.
    queryRow(QStringLiteral("HQ"), 1, QStringLiteral("DEPARTMENT"), QStringLiteral("="),
             QStringLiteral("ACC"), QStringLiteral("A"), QStringLiteral("("), none, QStringLiteral("OR"));
    queryRow(QStringLiteral("HQ"), 2, QStringLiteral("DEPARTMENT"), QStringLiteral("="), QStringLiteral("HR"),
             QStringLiteral("A"), none, QStringLiteral(")"), QStringLiteral("AND"));
    queryRow(QStringLiteral("HQ"), 3, QStringLiteral("HIRED_DATE"), QStringLiteral(">="),
             QStringLiteral("15/03/2015"), QStringLiteral("D"), none, none, none);
    // OLD's rows match employee 9, whom `DemoPayroll::employee` names TAN AH KOW and gives a 1975
    // date of birth.
    queryRow(QStringLiteral("OLD"), 1, QStringLiteral("AGE"), QStringLiteral(">"), QStringLiteral("40"),
             QStringLiteral("N"), none, none, QStringLiteral("AND"));
    queryRow(QStringLiteral("OLD"), 2, QStringLiteral("DOB"), QStringLiteral("="),
             QStringLiteral("YEAR 1975"), QStringLiteral("D"), none, none, QStringLiteral("AND"));
    queryRow(QStringLiteral("OLD"), 3, QStringLiteral("EMP_NAME"), QStringLiteral("%"),
             QStringLiteral("TAN%"), QStringLiteral("A"), none, none, QStringLiteral("AND"));
    queryRow(QStringLiteral("OLD"), 4, QStringLiteral("TERMINATION_DATE"), QStringLiteral("="), none,
             QStringLiteral("D"), none, none, none);
    // The clerk sees no managers (exclusion) and only staff still employed (personal query).
    const QStringList userQueryColumns = queryColumns.mid(0, 1) + queryColumns.mid(2);
    insert("CQUERY", userQueryColumns,
           {QStringLiteral("CLERK"), QStringLiteral("DEPARTMENT"), QStringLiteral("="), QStringLiteral("MGT"),
            QStringLiteral("A"), none, none, none});
    insert("PQUERY", userQueryColumns,
           {QStringLiteral("CLERK"), QStringLiteral("TERMINATION_DATE"), QStringLiteral("="), none,
            QStringLiteral("D"), none, none, none});

    const QStringList employeeColumns{QStringLiteral("EMP_NO"),
                                      QStringLiteral("EMP_NAME"),
                                      QStringLiteral("EMAIL_AC_NO"),
                                      QStringLiteral("DEPARTMENT_CODE"),
                                      QStringLiteral("E_PASS"),
                                      QStringLiteral("NEW_IC"),
                                      QStringLiteral("MESSAGE1"),
                                      QStringLiteral("COMPANY_CODE"),
                                      QStringLiteral("LAST_PAYMENT_DATE"),
                                      QStringLiteral("DOB"),
                                      QStringLiteral("HIRED_DATE"),
                                      QStringLiteral("TERMINATION_DATE"),
                                      QStringLiteral("BONUS_FACTOR")};
    const QStringList serviceColumns{QStringLiteral("EMP_NO"), QStringLiteral("USERID"),
                                     QStringLiteral("DEPARTMENT"), QStringLiteral("CATEGORY"),
                                     QStringLiteral("OLD_SALARY")};
    QStringList payslipColumns{QStringLiteral("EMPCODE"), QStringLiteral("PERIOD"), QStringLiteral("CYCLE"),
                               QStringLiteral("PAYSLIP")};
    if (company.withPayslipDocuments)
        payslipColumns << QStringLiteral("TPAYSLIP");

    // Employee numbers run from 1 to the company's count inclusive, matching
    // `DemoPayroll::employee`'s 1-based numbering.
    for (int i = 1; i <= company.employees; ++i) {
        const DemoPayroll::Employee e = DemoPayroll::employee(prefix, i);
        insert("EMPLOYEE", employeeColumns,
               {e.empNo, e.name, textOrNull(e.email), e.department, e.password, e.identityCard, QVariant(),
                company.code, dateOrNull(e.lastPaymentDate), dateOrNull(e.dateOfBirth),
                dateOrNull(e.hiredDate), dateOrNull(e.terminationDate), e.bonusFactor});
        // One service row per user, so ADMIN and CLERK both see every employee. OLD_SALARY is 3000
        // plus the number, e.g. employee 7 gets 3007.
        for (const QString& user : users)
            insert("EMPSERV", serviceColumns,
                   {e.empNo, user, e.department, QStringLiteral("STAFF"), 3000.0 + i});
        insert("INTPASS", {QStringLiteral("ID"), QStringLiteral("PASSWORD")},
               {e.empNo, QStringLiteral("ess-") + e.password});
        // One payslip per period and pay cycle. An employee with cycles E and M gets four rows
        // over the two periods.
        for (const QString& p : DemoPayroll::periods()) {
            for (const QString& cycle : e.cycles) {
                const QString text = DemoPayroll::payslipText(company.name, e, p, cycle);
                QList<QVariant> values{e.empNo, p, cycle, text};
                if (company.withPayslipDocuments)
                    values << (withDocuments && p == period ? QVariant(payslipDocument(text)) : QVariant());
                insert("TPAYSLIP", payslipColumns, values);
                // Each payslip and each employee counts as a batch step, so commits fall every
                // 5000 rows of either kind.
                batch.step();
            }
        }
        batch.step();
        m_written += 4;
        // Progress is reported only at every 1000th employee, so a company with fewer than 1000
        // employees reports nothing from this loop.
        if (m_progress && i % 1000 == 0)
            m_progress(m_written, m_total);
    }
    // Commits the rows written since the last step commit.
    batch.commit();
}

} // namespace quorvel
