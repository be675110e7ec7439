/*
 * Records what an operator would be shown, each text prefixed with its kind. Confirmations are
 * answered from a queue of scripted booleans, first in, first out.
 */
#include "ScriptedOperator.h"

#include "common/QuorvelError.h"

namespace quorvel::test {

void ScriptedOperator::inform(const QString& text, const QString&)
{
    m_shown << QStringLiteral("info: ") + text;
}

void ScriptedOperator::warn(const QString& text, const QString&)
{
    m_shown << QStringLiteral("warn: ") + text;
}

void ScriptedOperator::error(const QString& text, const QString&)
{
    m_shown << QStringLiteral("error: ") + text;
}

bool ScriptedOperator::confirm(const QString& question, const QString&)
{
    // The question is recorded before the throw, so shown() also lists a question nobody scripted.
    m_shown << QStringLiteral("ask: ") + question;
    if (m_answers.isEmpty())
        throw QuorvelError(QStringLiteral("Unexpected question: ") + question);
    return m_answers.takeFirst();
}

void ScriptedOperator::progress(qint64, qint64, const QString& status)
{
    // Only statuses that are not empty are kept; the counts are dropped.
    if (!status.isEmpty())
        m_statuses << status;
}

} // namespace quorvel::test
