#pragma once

#include "common/Operator.h"

#include <QTextStream>

namespace quorvel::cli {

// The command line's operator: information on standard output, warnings and errors on standard error,
// questions answered on the terminal – or by --yes when nobody is there to answer.
class TerminalOperator final : public Operator {
public:
    enum class Answers { Ask, AssumeYes, AssumeNo };

    TerminalOperator(QTextStream& out, QTextStream& err, Answers answers = Answers::Ask);

    void inform(const QString& text, const QString& caption = {}) override;
    void warn(const QString& text, const QString& caption = {}) override;
    void error(const QString& text, const QString& caption = {}) override;
    // With Answers::Ask and no terminal on standard input, raises QuorvelError naming the question.
    bool confirm(const QString& question, const QString& caption = {}) override;
    // Asked on the terminal without echo; nullopt when there is no terminal or input ends.
    std::optional<QString> askPassword(const QString& prompt, const QString& caption = {}) override;
    void progress(qint64 done, qint64 total, const QString& status = {}) override;
    void processEvents() override;

private:
    QTextStream& m_out;
    QTextStream& m_err;
    Answers m_answers;
};

} // namespace quorvel::cli
