#pragma once

#include "app/Installation.h"
#include "app/ServiceRowPreparer.h"
#include "data/Connection.h"
#include "data/Table.h"

namespace quorvel {

// The chosen company's payroll data: the company connection and the table handles that the start-up,
// the login and the service preparation keep open on it. One company at a time; choosing another
// closes every handle before the connection moves, so no handle outlives the data it was opened on.
class CompanySession {
public:
    explicit CompanySession(Installation installation);
    CompanySession(const CompanySession&) = delete;
    CompanySession& operator=(const CompanySession&) = delete;

    const Installation& installation() const { return m_installation; }
    data::Connection& connection() { return m_connection; }
    const QString& companyCode() const { return m_companyCode; }

    // Disconnects, points the connection at the company's folder or dictionary and connects. A failure
    // raises the database client's error and leaves the session without a company.
    void connectCompany(const QString& companyCode);
    void disconnect();

    // Opens "PAYPARA1" and gives it the table password unless the data sits behind a dictionary.
    void openPayrollYears();

    // Opens a handle that is not open yet; encrypted tables get the table password right after.
    void openEncrypted(data::Table& table);
    void openPlain(data::Table& table);

    // The payroll years with their master passwords ("PAYPARA1", index YEAR).
    data::Table& payrollYears() { return m_payrollYears; }

    // The login's handles.
    data::Table& users() { return m_users; }                   // "PASS.ADT", index ID
    data::Table& rights() { return m_rights; }                 // "PASSTBL.ADT", index ID;MENU
    data::Table& serviceRows() { return m_serviceRows; }       // "EMPSERV.ADT", index EMP_NO;USERID
    data::Table& employees() { return m_employees; }           // "EMPLOYEE.ADT", index EMP_NO
    data::Table& loginPayGroups() { return m_loginPayGroups; } // "PGRP_TRX.ADT"

    // The dispatch window's handles that the service preparation opens.
    data::Table& payGroups() { return m_payGroups; }         // "Pgrp_trx.ADT", filtering on, no condition
    data::Table& payrollProcesses() { return m_processes; }  // "EMP_PROS.ADT"
    data::Table& leaveSettings() { return m_leaveSettings; } // "LEAVESET.ADT", index PERIOD

    // `PrepareEmpServ` as the company window runs it after a login: opens the dispatch window's tables
    // that it needs, then refreshes the user's service rows from the login's service and employee
    // handles at the period.
    ServiceRowPreparer::Outcome prepareServiceRows(const QString& userId, const QString& period,
                                                   const ServiceRowPreparer::Progress& progress = {});

    // The company's leave cut-off day: the first LEAVESET row in PERIOD order; none reads as 0.
    qint64 cutOffDay();

private:
    void closeTables();

    Installation m_installation;
    data::Connection m_connection;
    QString m_companyCode;
    data::Table m_payrollYears;
    data::Table m_users;
    data::Table m_rights;
    data::Table m_serviceRows;
    data::Table m_employees;
    data::Table m_loginPayGroups;
    data::Table m_payGroups;
    data::Table m_processes;
    data::Table m_leaveSettings;
};

} // namespace quorvel
