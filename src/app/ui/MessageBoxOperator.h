#pragma once

#include "common/Operator.h"

namespace quorvel {

// The desktop's operator: message boxes over the active window, captioned with the program's title
// unless a caption is given.
class MessageBoxOperator final : public Operator {
public:
    void inform(const QString& text, const QString& caption = {}) override;
    void warn(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    bool confirm(const QString& question, const QString& caption = {}) override;
    // A password dialog (the typed text shown as dots); nullopt on Cancel.
    std::optional<QString> askPassword(const QString& prompt, const QString& caption = {}) override;
    // Long operations show their own progress windows; there is nothing to draw here.
    void progress(qint64, qint64, const QString& = {}) override {}
    void processEvents() override;
};

} // namespace quorvel
