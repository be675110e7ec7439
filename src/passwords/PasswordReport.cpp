/*
 * Reads the password report's content from the company database. clause picks the narrowing
 * clause, statement wraps it into the listing SQL, and rows runs that SQL with the login's
 * parameters and, on a folder connection, the table password. queryDescription reads the header
 * text for the chosen code, and reppass puts everything together with the company name and date.
 * Each call opens its own tables or query on the shared connection; nothing is cached between
 * calls.
 */
#include "passwords/PasswordReport.h"

#include "data/Connection.h"
#include "data/PresetQuery.h"
#include "data/Query.h"
#include "data/Table.h"
#include "passwords/PasswordReportStatement.h"

namespace quorvel::passwords {

PasswordReport::PasswordReport(data::Connection& connection, const QString& tablePassword, Login login)
    : m_connection(connection), m_tablePassword(tablePassword), m_login(std::move(login))
{
}

QString PasswordReport::clause(const QString& queryCode) const
{
    // The clause builder gets the login's user, period and hide-wage flag.
    const data::PresetQuery preset(m_connection, {m_login.userId, m_login.period, m_login.isHideWage});
    // Only an exact "T" selects the personal query; any other value uses the chosen code's
    // definitions from QUERY.ADT.
    if (m_login.queryId == QLatin1String("T"))
        return preset.UserQueryClause(QStringLiteral("PQUERY.ADT"));
    data::Table definitions(m_connection, QStringLiteral("QUERY.ADT"));
    definitions.setReadOnly(true);
    definitions.setIndexFieldNames(QStringLiteral("CODE;ID"));
    definitions.open();
    return preset.PrepareQueryStr(definitions, queryCode);
}

QStringList PasswordReport::statement(const QString& queryCode) const
{
    return PasswordReportStatement::lines(clause(queryCode));
}

QList<PasswordReportRow> PasswordReport::rows(const QString& queryCode) const
{
    data::Query query(m_connection);
    query.setSql(statement(queryCode));
    PasswordReportStatement::setParams(query, m_login.userId, m_login.period, m_login.cycle);
    // On a dictionary connection no table password is set on the query.
    if (!m_connection.isDictionary()) {
        for (const QString& table : PasswordReportStatement::encryptedTables())
            query.setTablePassword(table, m_tablePassword);
    }
    QList<PasswordReportRow> rows;
    // The lower-case field names match the statement's select list.
    for (query.open(); !query.eof(); query.next())
        rows.append({query.asString(QStringLiteral("emp_no")), query.asString(QStringLiteral("emp_name")),
                     query.asString(QStringLiteral("e_pass"))});
    return rows;
}

QString PasswordReport::queryDescription(const QString& queryCode) const
{
    data::Table header(m_connection, QStringLiteral("QUERYHD.ADT"));
    header.setReadOnly(true);
    header.setIndexFieldNames(QStringLiteral("CODE"));
    header.open();
    // A code with no header row gives an empty description, so the "Query :" line is printed with
    // nothing after it.
    return header.findKey({queryCode}) ? header.asString(QStringLiteral("DESCRIPTION")) : QString();
}

PasswordReportContent PasswordReport::reppass(const QString& queryCode, const QString& companyName,
                                              const QDate& date) const
{
    PasswordReportContent content;
    content.companyName = companyName;
    content.date = date;
    // The rows first: a clause that cannot be built stops the report before anything else is read.
    content.rows = rows(queryCode);
    content.queryDescription = queryDescription(queryCode);
    return content;
}

} // namespace quorvel::passwords
