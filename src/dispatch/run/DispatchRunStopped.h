#pragma once

#include "common/QuorvelError.h"

namespace quorvel::dispatch {

// A dispatch run that ended before the end of its selection because of an error. The text is the error's
// own, as the operator has always seen it; the summary says what the run had sent until then, so that
// nobody has to guess which employees to send again.
class DispatchRunStopped : public QuorvelError {
public:
    DispatchRunStopped(const QString& text, QString summary)
        : QuorvelError(text), m_summary(std::move(summary))
    {
    }
    const QString& summary() const noexcept { return m_summary; }

private:
    QString m_summary;
};

} // namespace quorvel::dispatch
