#pragma once

#include <QString>

namespace quorvel {

class CompanySession;

// Decides whether an ID and password may log in to the connected company, in the payroll programs'
// order: the service login, then the user table with its rights, then the payroll year's master
// password for "MASTER". Every comparison is exact and case-sensitive.
class LoginCheck {
public:
    enum class Route { Service, UserTable, Master };

    struct Verdict {
        bool accepted = false;
        QString message; // the refusal shown to the operator
        Route route = Route::UserTable;
        // From the user's own row when the login went through the user table; empty otherwise, which
        // means no restriction.
        QString hideWage;
        QString query;
    };

    static const QString invalidPassword;
    static const QString noPayslipRights;
    static const QString notAuthorized;
    static const QString yearNotDefined;
    static const QString invalidMasterPassword;
    static const QString masterId;
    static const QString payslipModule;

    // serviceId empty: no service login.
    LoginCheck(CompanySession& session, QString serviceId, QString servicePassword);

    // Leaves the user table on the user's row when the ID is in it. Raises the database client's error
    // when a table cannot be read, and a number-conversion error for a period whose year is not a number
    // when the year has to be looked up.
    Verdict check(const QString& id, const QString& password, const QString& period);

private:
    CompanySession& m_session;
    QString m_serviceId;
    QString m_servicePassword;
};

} // namespace quorvel
