#pragma once

#include "common/Operator.h"
#include "widgets/WorkProgressDialog.h"

#include <optional>

class QWidget;

namespace quorvel::widgets {

// The window's operator for one long piece of work that reports its progress through the operator: the
// first report opens a progress window ("Generating passwords: 1,500 of 29,998"), which closes with this
// object. Everything else goes to the window's own operator.
class ProgressWindowOperator : public Operator {
public:
    ProgressWindowOperator(Operator& window, QWidget* parent, QString caption)
        : m_window(window), m_parent(parent), m_caption(std::move(caption))
    {
    }

    void inform(const QString& text, const QString& caption = {}) override { m_window.inform(text, caption); }
    void warn(const QString& text, const QString& caption = {}) override { m_window.warn(text, caption); }
    void error(const QString& text, const QString& caption = {}) override { m_window.error(text, caption); }
    bool confirm(const QString& question, const QString& caption = {}) override
    {
        return m_window.confirm(question, caption);
    }
    std::optional<QString> askPassword(const QString& prompt, const QString& caption = {}) override
    {
        return m_window.askPassword(prompt, caption);
    }
    void progress(qint64 done, qint64 total, const QString& status = {}) override
    {
        if (!m_dialog)
            m_dialog.emplace(m_parent, m_caption, status.isEmpty() ? QStringLiteral("Working") : status,
                             false);
        m_dialog->advance(done, total);
    }
    void processEvents() override { m_window.processEvents(); }

private:
    Operator& m_window;
    QWidget* m_parent;
    QString m_caption;
    std::optional<WorkProgressDialog> m_dialog;
};

} // namespace quorvel::widgets
