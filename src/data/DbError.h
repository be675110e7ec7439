#pragma once

#include "common/QuorvelError.h"

namespace quorvel::data {

// An error of the database engine. The text carries the engine's own message and, for a failing
// statement, the statement itself, so the operator and the logs see exactly what was refused.
class DbError : public QuorvelError {
public:
    explicit DbError(const QString& message, const QString& statement = {})
        : QuorvelError(statement.isEmpty() ? message : message + QLatin1Char('\n') + statement),
          m_message(message), m_statement(statement)
    {
    }
    const QString& message() const noexcept { return m_message; }
    const QString& statement() const noexcept { return m_statement; }

private:
    QString m_message;
    QString m_statement;
};

} // namespace quorvel::data
