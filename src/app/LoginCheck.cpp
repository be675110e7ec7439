/*
 * Decides a login in three stages and returns at the first one that settles it: the configured
 * service ID and password, then the user's row and payslip rights in the user table, then the
 * payroll year's master password. The company session opens each table just before its lookup.
 * Every verdict records the route that produced it, and a refusal also carries the message for the
 * operator.
 */
#include "app/LoginCheck.h"

#include "app/CompanySession.h"
#include "app/PayrollPeriod.h"

namespace quorvel {

const QString LoginCheck::invalidPassword = QStringLiteral("Invalid Password!");
const QString LoginCheck::noPayslipRights =
    QStringLiteral("Payslip access rights is not found for this user.");
const QString LoginCheck::notAuthorized = QStringLiteral("You are not authorized to access.");
const QString LoginCheck::yearNotDefined = QStringLiteral("Database year not yet defined");
const QString LoginCheck::invalidMasterPassword = QStringLiteral("Invalid PWD!");
const QString LoginCheck::masterId = QStringLiteral("MASTER");
const QString LoginCheck::payslipModule = QStringLiteral("PaySlip");

LoginCheck::LoginCheck(CompanySession& session, QString serviceId, QString servicePassword)
    : m_session(session), m_serviceId(std::move(serviceId)), m_servicePassword(std::move(servicePassword))
{
}

LoginCheck::Verdict LoginCheck::check(const QString& id, const QString& password, const QString& period)
{
    // Refusals never carry the user's hide-wage or query values.
    const auto refuse = [](const QString& message, Route route) {
        return Verdict{false, message, route, {}, {}};
    };

    // Compared before any table is opened, so the service login needs no table read; an empty
    // configured ID switches it off even for an empty typed ID.
    if (!m_serviceId.isEmpty() && id == m_serviceId && password == m_servicePassword)
        return Verdict{true, {}, Route::Service, {}, {}};

    data::Table& users = m_session.users();
    m_session.openEncrypted(users);
    // The user-table lookup leaves the table on that row, which is where the password, hidewage
    // and QUERY fields are read.
    if (users.findKey({id})) {
        if (users.asString(QStringLiteral("PASSWORD")) != password)
            return refuse(invalidPassword, Route::UserTable);
        data::Table& rights = m_session.rights();
        m_session.openEncrypted(rights);
        if (!rights.findKey({id, payslipModule}))
            return refuse(noPayslipRights, Route::UserTable);
        if (!rights.asBoolean(QStringLiteral("access")))
            return refuse(notAuthorized, Route::UserTable);
        return Verdict{true,
                       {},
                       Route::UserTable,
                       users.asString(QStringLiteral("hidewage")),
                       users.asString(QStringLiteral("QUERY"))};
    }

    // Any ID missing from the user table ends up here, and the year is looked up before the ID is
    // compared. An unknown ID in an undefined year therefore gets the year message, not the
    // password one.
    data::Table& years = m_session.payrollYears();
    m_session.openEncrypted(years);
    if (!years.findKey({PayrollPeriod::year(period.left(4))}))
        return refuse(yearNotDefined, Route::Master);
    if (id != masterId || password != years.asString(QStringLiteral("MASTER")))
        return refuse(invalidMasterPassword, Route::Master);
    return Verdict{true, {}, Route::Master, {}, {}};
}

} // namespace quorvel
