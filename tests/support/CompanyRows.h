#pragma once

#include "data/Connection.h"
#include "data/DatabaseEngine.h"
#include "data/Query.h"

#include <QStringList>

namespace quorvel::test {

// The first column of every row a statement gives, in its order.
inline QStringList firstColumn(data::Connection& company, const QString& sql)
{
    const auto cursor = company.engine().select(sql);
    QStringList found;
    while (cursor->next())
        found << cursor->value(0).toString();
    return found;
}

// The employees the user is recorded as sent to (EMPSTATUS "I"), in number order.
inline QStringList sentMarks(data::Connection& company, const QString& userId = QStringLiteral("ADMIN"))
{
    return firstColumn(company,
                       QStringLiteral("select EMP_NO from EMPSERV where USERID='%1' and EMPSTATUS='I' "
                                      "order by EMP_NO")
                           .arg(userId));
}

inline void execSql(data::Connection& company, const QString& sql)
{
    data::Query query(company);
    query.setSql({sql});
    query.execSql();
}

} // namespace quorvel::test
