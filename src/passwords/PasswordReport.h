#pragma once

#include "passwords/PasswordReportContent.h"

#include <QStringList>

namespace quorvel::data {
class Connection;
}

namespace quorvel::passwords {

// Reads what the password report shows (reppass): the employees with a payslip for the login's period
// and cycle in the user's service rows, narrowed by the chosen preset query, or by the user's personal
// query when the user's query flag is "T". The standing restriction of the recipient list and its
// e-mail condition do not apply here.
class PasswordReport {
public:
    struct Login {
        QString userId;
        QString period; // "YYYYMM"
        QString cycle;
        QString queryId;    // "T": the personal query (PQUERY.ADT) replaces the chosen one
        QString isHideWage; // carried for the clause builder; the report does not exclude anyone by it
    };

    PasswordReport(data::Connection& connection, const QString& tablePassword, Login login);

    // The preset query clause for the chosen query code (or the personal query, see above).
    QString clause(const QString& queryCode) const;
    // The listing statement's lines for the chosen query code.
    QStringList statement(const QString& queryCode) const;
    // The rows in EMP_NAME order.
    QList<PasswordReportRow> rows(const QString& queryCode) const;
    // QUERYHD.ADT's description of the chosen code; empty when the code has no header row.
    QString queryDescription(const QString& queryCode) const;

    // The whole report for the chosen code; the "Query :" line always names the chosen query, also when
    // the personal query picked the rows.
    PasswordReportContent reppass(const QString& queryCode, const QString& companyName,
                                  const QDate& date = QDate::currentDate()) const;

private:
    data::Connection& m_connection;
    QString m_tablePassword;
    Login m_login;
};

} // namespace quorvel::passwords
