#pragma once

#include <QString>
#include <optional>

namespace quorvel {

// Everything the core says to or asks of the person at the keyboard goes through this interface.
// The desktop answers with message boxes, the command line on the terminal, tests with a script.
class Operator {
public:
    virtual ~Operator() = default;

    virtual void inform(const QString& text, const QString& caption = {}) = 0;
    virtual void warn(const QString& text, const QString& caption = {}) = 0;
    virtual void error(const QString& text, const QString& caption = {}) = 0;
    // A question with Yes and No buttons; true means Yes.
    virtual bool confirm(const QString& question, const QString& caption = {}) = 0;
    // Asks for a password without showing it; nullopt when the operator cancels or cannot be asked.
    virtual std::optional<QString> askPassword(const QString& prompt, const QString& caption = {})
    {
        Q_UNUSED(prompt);
        Q_UNUSED(caption);
        return std::nullopt;
    }
    // Progress of a long operation; total 0 means unknown. An empty status keeps the previous one.
    virtual void progress(qint64 done, qint64 total, const QString& status = {}) = 0;
    // Lets pending window events run during a long operation on the interface thread.
    virtual void processEvents() = 0;
};

} // namespace quorvel
