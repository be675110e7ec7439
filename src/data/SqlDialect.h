#pragma once

#include "data/EngineKind.h"

#include <QString>
#include <QStringList>

namespace quorvel::data {

// A statement of the payroll database's SQL dialect, rewritten for one engine.
struct TranslatedStatement {
    QString sql;            // in the engine's dialect, with the engine's positional placeholders
    QStringList parameters; // lower-case parameter names in placeholder order (1-based position = index + 1)
};

// Rewrites statements written in the payroll dialect so that they run unchanged on SQLite or PostgreSQL:
//   - quoted table file names ("employee.adt" employee) become table names (EMPLOYEE employee);
//   - quoted field names (employee."EMP_NAME") name the column whatever its case;
//   - :name parameters become positional placeholders (?1 / $1), a repeated name reusing its number;
//   - extract(year|month|day from X) works on SQLite's ISO date text;
//   - date literals 'MM/DD/YYYY' become ISO dates 'YYYY-MM-DD';
//   - everything else, string literals above all, passes through untouched.
class SqlDialect {
public:
    explicit SqlDialect(EngineKind engine) : m_engine(engine) {}

    TranslatedStatement translate(const QString& statement) const;

    // "EMPLOYEE.ADT", "employee.adt", "employee" -> "EMPLOYEE"; "Pgrp_trx.ADT" -> "PGRP_TRX".
    static QString tableNameOf(const QString& tableFileName);

private:
    EngineKind m_engine;
};

} // namespace quorvel::data
