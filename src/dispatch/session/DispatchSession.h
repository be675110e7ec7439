#pragma once

#include "app/LoginResult.h"
#include "data/Query.h"
#include "data/Table.h"
#include "dispatch/documents/PayslipSettings.h"
#include "dispatch/run/DispatchRunValues.h"
#include "dispatch/session/PresetQueryChoice.h"
#include "dispatch/session/RecipientList.h"
#include "settings/DispatchSettings.h"

#include <QStringList>

namespace quorvel {
class CompanySession;
class Operator;
struct StartupSettings;
} // namespace quorvel

namespace quorvel::dispatch {

// Everything the dispatch window works with between its showing and its closing: the login's values,
// the company, the settings fields and message templates, the tables the window keeps open and the
// recipient list. The window, the command line and the dispatch run share this one object, so they
// all work by the same rules; ShowSequence fills it and CloseSequence writes it back.
class DispatchSession {
public:
    DispatchSession(CompanySession& company, Operator& op);
    DispatchSession(const DispatchSession&) = delete;
    DispatchSession& operator=(const DispatchSession&) = delete;

    CompanySession& company() { return m_company; }
    data::Connection& connection();
    Operator& op() { return m_operator; }
    const StartupSettings& startupSettings() const;
    const QString& companyCode() const;
    void setCompanyName(const QString& name) { m_companyName = name; }
    const QString& companyName() const { return m_companyName; }

    // Takes over a login's values; a login without a query flag ("MASTER") keeps the previous one.
    void applyLogin(const LoginResult& login);
    const QString& userid() const { return m_userid; }
    const QString& period() const { return m_period; }
    const QString& cycle() const { return m_cycle; }
    const QString& isHideWage() const { return m_isHideWage; }
    const QString& queryid() const { return m_queryid; }
    // What a dispatch run of this login works with, and how its payslip files are made: the one place
    // the window and the command line take them from.
    DispatchLogin dispatchLogin() const;
    PayslipSettings payslipSettings() const
    {
        return PayslipSettings::from(m_settings, m_isPayslipEncrypted);
    }

    // The settings fields and the message templates.
    settings::DispatchSettings& settings() { return m_settings; }
    const settings::DispatchSettings& settings() const { return m_settings; }
    QStringList& vMsg() { return m_vMsg; }
    QStringList& vMsg_Password() { return m_vMsgPassword; }
    // Work files of runs and previews, deleted when the window closes.
    QStringList& vFileName() { return m_vFileName; }

    // The per-company files in the settings folder (tempDir must be set).
    QString settingsFilePath() const;
    QString mailTemplatePath() const;
    QString passwordTemplatePath() const;

    // What the show sequence found out about the company; set by it, read by the window, the run and
    // the close sequence.
    // The last CUSTOM row "CUSTOMID2" says "ENABLED_PWD": the payroll system protects its stored PDFs.
    bool isPayslipEncrypted() const { return m_isPayslipEncrypted; }
    void setPayslipEncrypted(bool encrypted) { m_isPayslipEncrypted = encrypted; }
    // TPAYSLIP.ADT has the stored document column TPAYSLIP.
    bool hasStoredPayslips() const { return m_hasStoredPayslips; }
    void setHasStoredPayslips(bool has) { m_hasStoredPayslips = has; }
    // The company logo for the payslip header; empty when there is none.
    const QString& logoFile() const { return m_logoFile; }
    void setLogoFile(const QString& path) { m_logoFile = path; }
    // This showing read the company's message templates / its settings file to its end, so closing may
    // write them back.
    bool templatesRead() const { return m_templatesRead; }
    void setTemplatesRead(bool read) { m_templatesRead = read; }
    bool settingsRead() const { return m_settingsRead; }
    void setSettingsRead(bool read) { m_settingsRead = read; }

    // The tables the window keeps open while it is shown.
    data::Table& custom() { return m_custom; }                   // "CUSTOM"
    data::Table& internetPasswords() { return m_intPass; }       // "INTPASS.ADT", index ID
    data::Table& codes() { return m_codes; }                     // "CODE.ADT", index CODE;CATEGORY
    data::Table& employees() { return m_employees; }             // "employee.ADT", index EMP_NO
    data::Table& queryHeaders() { return m_queryHeaders; }       // "QUERYHD.ADT", index CODE
    data::Table& queryDefinitions() { return m_queries; }        // "QUERY.ADT", index CODE;ID, read-only
    data::Table& personalQueries() { return m_personalQueries; } // "PQUERY.ADT", index CODE, read-only
    // The status reset and send listing statement, and the password listing.
    data::Query& statusQuery() { return m_statusQuery; }
    data::Query& passwordListingQuery() { return m_passwordListing; }

    RecipientList& recipients() { return m_recipients; }

    // The query chooser: the preset queries in code order with their descriptions, the chosen one, and
    // choosing one (which makes its QUERYHD.ADT row the current one). Choosing a code that is not there
    // raises QuorvelError.
    QList<PresetQueryChoice> queryChoices();
    QString chosenQuery() const;
    void chooseQuery(const QString& code);
    // Positions QUERYHD.ADT on "ALL", or on its first row when there is none.
    void seekAllQuery();
    // "&Select": narrows the list by the chosen preset query and selects every row. False when the
    // database refused the statement (already reported).
    bool Select();

    // The record filter of the employee table while the Change Password dialog is open: employees in
    // the recipient list whose last payment is not before the period's month.
    bool acceptsEmployee(const data::Record& employee);
    void setEmployeeFilter(bool on);

    // Copies the user's mail profile row over the settings fields; no row changes nothing.
    void loadMailProfile();

private:
    CompanySession& m_company;
    Operator& m_operator;
    QString m_companyName;
    QString m_userid;
    QString m_period;
    QString m_cycle;
    QString m_isHideWage;
    QString m_queryid;
    bool m_isPayslipEncrypted = false;
    bool m_hasStoredPayslips = false;
    QString m_logoFile;
    bool m_templatesRead = false;
    bool m_settingsRead = false;

    settings::DispatchSettings m_settings;
    QStringList m_vMsg;
    QStringList m_vMsgPassword;
    QStringList m_vFileName;

    data::Table m_custom;
    data::Table m_intPass;
    data::Table m_codes;
    data::Table m_employees;
    data::Table m_queryHeaders;
    data::Table m_queries;
    data::Table m_personalQueries;
    data::Query m_statusQuery;
    data::Query m_passwordListing;
    RecipientList m_recipients;
};

} // namespace quorvel::dispatch
