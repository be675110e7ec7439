#include "data/PresetQuery.h"

#include "data/PresetQueryBrackets.h"
#include "data/PresetQueryCondition.h"
#include "data/PresetQueryDates.h"
#include "data/PresetQueryRow.h"
#include "data/Table.h"

namespace quorvel::data {

PresetQuery::PresetQuery(Connection& connection, Login login)
    : m_connection(connection), m_login(std::move(login))
{
}

QString PresetQuery::PrepareQueryStr(Table& definitions, const QString& queryName) const
{
    if (queryName == QLatin1String("ALL"))
        return {};
    if (queryName == QLatin1String("TERM"))
        return TerminationClause();

    // A code without rows leaves the table where it was, on a row of another code, so the walk below
    // stops at once and the list is not narrowed.
    definitions.findKey({queryName});
    QString conditions;
    PresetQueryBrackets brackets;
    for (int position = 1; !definitions.eof(); ++position, definitions.next()) {
        const PresetQueryRow row = PresetQueryRow::read(definitions, position);
        if (row.code != queryName)
            break;
        if (row.field.isEmpty())
            continue;
        conditions += PresetQueryCondition::text(row);
        brackets.add(row);
    }
    brackets.finish();
    if (conditions.isEmpty())
        return {};
    return QLatin1String(" AND (") + conditions + QLatin1Char(')');
}

QString PresetQuery::TerminationClause() const
{
    const QDate first = PresetQueryDates::firstOfPeriod(m_login.period);
    // Deliberately the 28th, not the last day of the month: leavers on the 29th to 31st are not matched.
    const QDate last(first.year(), first.month(), 28);
    return QLatin1String(" and ( (EMPLOYEE.TERMINATION_DATE >= '") + PresetQueryDates::monthFirst(first) +
           QLatin1String("') and (EMPLOYEE.TERMINATION_DATE <= '") + PresetQueryDates::monthFirst(last) +
           QLatin1String("' ))");
}

QString PresetQuery::UserQueryClause(const QString& tableName) const
{
    Table definitions(m_connection, tableName);
    definitions.setReadOnly(true);
    definitions.setIndexFieldNames(QStringLiteral("CODE"));
    definitions.open();
    const QString clause = PrepareQueryStr(definitions, m_login.userId);
    definitions.close();
    return clause;
}

QString PresetQuery::ExclusionClause(const QString& trimmedClause)
{
    return QLatin1String("and NOT ( ") + trimmedClause.mid(5);
}

QString PresetQuery::buildCQueryStr() const
{
    QString restriction;
    if (m_login.isHideWage == QLatin1String("T")) {
        const QString exclusion = UserQueryClause(QStringLiteral("CQUERY")).trimmed();
        if (!exclusion.isEmpty())
            restriction = ExclusionClause(exclusion);
    }
    return restriction + UserQueryClause(QStringLiteral("PQUERY.ADT"));
}

} // namespace quorvel::data
