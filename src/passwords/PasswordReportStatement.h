#pragma once

#include <QStringList>

namespace quorvel::data {
class Query;
}

namespace quorvel::passwords {

// The password listing statement: employee number, name and password of the employees with a payslip
// for the period and cycle in the user's service rows, narrowed by a preset query clause and ordered by
// name. The user ID, period and cycle travel as the parameters :userid, :period and :cycle, never as
// text inside the statement, so no login value can change what the statement does.
class PasswordReportStatement {
public:
    // The statement's lines (a single line) with the clause in place; an empty clause adds nothing.
    static QStringList lines(const QString& clause);
    static void setParams(data::Query& query, const QString& userId, const QString& period,
                          const QString& cycle);
    // The encrypted tables the statement names, for the table password of a folder installation.
    static QStringList encryptedTables();
};

} // namespace quorvel::passwords
