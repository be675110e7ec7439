/*
 * Holds one company's connection and the tables a session reads on it. The constructor only names
 * each table and its index; nothing opens until a caller asks. connectCompany drops the previous
 * company first, then logs in from the installation's settings and connects to the company's
 * folder. openEncrypted and openPlain open a table lazily and leave an already open table alone.
 * prepareServiceRows opens what the preparer reads and gets the cut-off day, then hands the
 * service and employee tables over.
 */
#include "app/CompanySession.h"

namespace quorvel {

namespace {
void describe(data::Table& table, const char* name, const char* index)
{
    table.setTableName(QLatin1String(name));
    table.setIndexFieldNames(QLatin1String(index));
}
} // namespace

CompanySession::CompanySession(Installation installation)
    : m_installation(std::move(installation)), m_payrollYears(m_connection), m_users(m_connection),
      m_rights(m_connection), m_serviceRows(m_connection), m_employees(m_connection),
      m_loginPayGroups(m_connection), m_payGroups(m_connection), m_processes(m_connection),
      m_leaveSettings(m_connection)
{
    describe(m_payrollYears, "PAYPARA1", "YEAR");
    describe(m_users, "PASS.ADT", "ID");
    describe(m_rights, "PASSTBL.ADT", "ID;MENU");
    describe(m_serviceRows, "EMPSERV.ADT", "EMP_NO;USERID");
    describe(m_employees, "EMPLOYEE.ADT", "EMP_NO");
    describe(m_loginPayGroups, "PGRP_TRX.ADT", "PAY_GROUP;YEAR;PERIOD");
    describe(m_payGroups, "Pgrp_trx.ADT", "PAY_GROUP;PERIOD");
    describe(m_processes, "EMP_PROS.ADT", "EMP_CODE;PAY_EFFECTIVE_DATE;ID");
    describe(m_leaveSettings, "LEAVESET.ADT", "PERIOD");
    // Opened with filtering on and no condition, so no row is left out.
    m_payGroups.setFiltered(true);
}

void CompanySession::closeTables()
{
    for (data::Table* table : {&m_payrollYears, &m_users, &m_rights, &m_serviceRows, &m_employees,
                               &m_loginPayGroups, &m_payGroups, &m_processes, &m_leaveSettings})
        table->close();
}

void CompanySession::disconnect()
{
    closeTables();
    m_connection.disconnect();
    m_companyCode.clear();
}

void CompanySession::connectCompany(const QString& companyCode)
{
    // Closing every table before reconnecting keeps none of them bound to the previous company,
    // and the code is cleared until the new connect succeeds.
    disconnect();
    const StartupSettings& settings = m_installation.settings();
    if (settings.isDictionaryMode())
        m_connection.setLogin(settings.dictionaryUser, settings.dictionaryPassword);
    else
        m_connection.setLogin(QString(), QString());
    m_connection.setTablePassword(settings.tablePassword);
    m_connection.setPath(m_installation.companyPath(companyCode));
    m_connection.connect();
    // Set only after connect returns, so a failed connect leaves the code empty.
    m_companyCode = companyCode;
}

void CompanySession::openEncrypted(data::Table& table)
{
    if (table.isOpen())
        return;
    table.open();
    // On a dictionary connection the table password is not applied per table.
    if (!m_connection.isDictionary())
        table.enableEncryption(m_installation.settings().tablePassword);
}

void CompanySession::openPlain(data::Table& table)
{
    if (!table.isOpen())
        table.open();
}

void CompanySession::openPayrollYears()
{
    // Closing first forces a fresh open, which openEncrypted would skip for a table that is
    // already open.
    m_payrollYears.close();
    openEncrypted(m_payrollYears);
}

ServiceRowPreparer::Outcome CompanySession::prepareServiceRows(const QString& userId, const QString& period,
                                                               const ServiceRowPreparer::Progress& progress)
{
    openPlain(m_payGroups);
    openPlain(m_processes);
    // Read before the service and employee tables are opened, and passed to the preparer as the
    // cut-off.
    const qint64 cutOff = cutOffDay();
    openEncrypted(m_serviceRows);
    openEncrypted(m_employees);
    ServiceRowPreparer preparer(m_connection);
    preparer.setProgress(progress);
    return preparer.PrepareEmpServ(m_serviceRows, m_employees, userId, period, cutOff);
}

qint64 CompanySession::cutOffDay()
{
    openPlain(m_leaveSettings);
    // Never positioned after opening: the first row in PERIOD order is the one that counts.
    return qint64(m_leaveSettings.asNumber(QStringLiteral("CUT_OFF_DATE")));
}

} // namespace quorvel
