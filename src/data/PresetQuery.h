#pragma once

#include <QString>

namespace quorvel::data {

class Connection;
class Table;

// Turns the stored preset queries into the SQL conditions that narrow employee lists: the query the
// operator chooses (QUERY.ADT), the user's personal query (PQUERY.ADT) and the user's exclusion query
// (CQUERY, used when the user's hide-wage flag is "T"). The clauses are appended to statements that
// name the tables with the aliases employee and empserv.
//
// Stored texts cannot change the statement: a row whose texts do not fit their slot, or brackets that do
// not balance within the query, raise a QuorvelError naming the query, the row and the column (see
// PresetQueryRowCheck and PresetQueryBrackets).
class PresetQuery {
public:
    // The logged-in user's values that the clauses depend on.
    struct Login {
        QString userId;
        QString period;     // payroll period "YYYYMM"
        QString isHideWage; // "T": the user's exclusion query applies
    };

    PresetQuery(Connection& connection, Login login);

    // The clause of a query: empty for "ALL" and for a query without rows, the termination clause for
    // "TERM", otherwise " AND (" + the conditions of its rows + ")". The table is open and ordered by
    // its code first (QUERY.ADT by CODE;ID, the user tables by CODE); its current row moves.
    QString PrepareQueryStr(Table& definitions, const QString& queryName) const;
    // Employees whose termination date falls between the 1st and the 28th of the payroll month.
    QString TerminationClause() const;
    // The clause of the user's own rows in a definition table, opened read-only for the purpose.
    QString UserQueryClause(const QString& tableName) const;
    // Turns a non-empty clause, its blanks at both ends removed, into the negated form.
    static QString ExclusionClause(const QString& trimmedClause);

    // The standing restriction appended to every recipient list of the user (cQueryStr): the negated
    // exclusion query when the hide-wage flag is "T", followed by the personal query.
    QString buildCQueryStr() const;

private:
    Connection& m_connection;
    Login m_login;
};

} // namespace quorvel::data
