#pragma once

#include "common/Operator.h"

#include <QList>
#include <QStringList>
#include <functional>

namespace quorvel::test {

// An operator that answers questions from a script and records every text shown, in order.
// Records read "info: text", "warn: text", "error: text" and "ask: question".
class ScriptedOperator final : public Operator {
public:
    // Answers for the coming questions, in order; a question without a scripted answer fails the test
    // by throwing.
    void answerNext(bool yes) { m_answers << yes; }
    // The answer to the next password question; without one, the question counts as cancelled.
    void answerPasswordNext(const QString& password) { m_passwords << password; }

    void inform(const QString& text, const QString& caption = {}) override;
    void warn(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool confirm(const QString& question, const QString& caption = {}) override;
    void progress(qint64 done, qint64 total, const QString& status = {}) override;
    std::optional<QString> askPassword(const QString& prompt, const QString& caption = {}) override
    {
        Q_UNUSED(caption);
        m_shown << QStringLiteral("password: ") + prompt;
        if (m_passwords.isEmpty())
            return std::nullopt;
        return m_passwords.takeFirst();
    }
    void processEvents() override
    {
        ++m_eventRuns;
        if (onProcessEvents)
            onProcessEvents();
    }
    // Called at each processEvents(): where a window would answer a key press.
    std::function<void()> onProcessEvents;

    const QStringList& shown() const { return m_shown; }
    QStringList takeShown()
    {
        QStringList shown = m_shown;
        m_shown.clear();
        return shown;
    }
    const QStringList& statuses() const { return m_statuses; }
    int eventRuns() const { return m_eventRuns; }
    qsizetype unansweredQuestions() const { return m_answers.size(); }

private:
    QStringList m_shown;
    QStringList m_statuses;
    QList<bool> m_answers;
    QStringList m_passwords;
    int m_eventRuns = 0;
};

} // namespace quorvel::test
