#pragma once

#include <QString>
#include <stdexcept>

namespace quorvel {

// The one exception type the core raises at its edges. Its text is shown to the operator as it stands,
// so it must be complete and name what went wrong.
class QuorvelError : public std::runtime_error {
public:
    explicit QuorvelError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const noexcept { return m_text; }

private:
    QString m_text;
};

} // namespace quorvel
