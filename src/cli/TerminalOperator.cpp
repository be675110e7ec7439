/*
 * Puts the Operator interface on the terminal. Messages go to the two streams given at
 * construction, each flushed at once so that output and warnings keep the order they were made in,
 * and captions are ignored. confirm either returns the preset answer or asks on standard input
 * until it reads a yes or a no. askPassword hands the prompt to PasswordSource only when standard
 * input is a terminal.
 */
#include "cli/TerminalOperator.h"

#include "cli/PasswordSource.h"
#include "common/LineBreaks.h"
#include "common/QuorvelError.h"

#include <QCoreApplication>
#include <iostream>
#include <string>

namespace quorvel::cli {

TerminalOperator::TerminalOperator(QTextStream& out, QTextStream& err, Answers answers)
    : m_out(out), m_err(err), m_answers(answers)
{
}

void TerminalOperator::inform(const QString& text, const QString&)
{
    m_out << withLineFeeds(text) << '\n';
    m_out.flush();
}

void TerminalOperator::warn(const QString& text, const QString&)
{
    m_err << "warning: " << withLineFeeds(text) << '\n';
    m_err.flush();
}

void TerminalOperator::error(const QString& text, const QString&)
{
    m_err << withLineFeeds(text) << '\n';
    m_err.flush();
}

bool TerminalOperator::confirm(const QString& question, const QString&)
{
    switch (m_answers) {
    case Answers::AssumeYes:
        return true;
    case Answers::AssumeNo:
        return false;
    case Answers::Ask:
        break;
    }
    // The terminal check comes after the preset answers, so a preset answer works with no terminal
    // at all.
    if (!PasswordSource::stdinIsTerminal())
        throw QuorvelError(
            QStringLiteral("This needs an answer and there is no terminal to ask: %1").arg(question));
    // Any other answer, after trimming and in any letter case, asks again; end of input raises
    // instead of looping forever.
    for (;;) {
        m_err << question << " [y/n] ";
        m_err.flush();
        std::string line;
        if (!std::getline(std::cin, line))
            throw QuorvelError(QStringLiteral("No answer to: %1").arg(question));
        const QString answer = QString::fromStdString(line).trimmed().toLower();
        if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
            return true;
        if (answer == QLatin1String("n") || answer == QLatin1String("no"))
            return false;
    }
}

std::optional<QString> TerminalOperator::askPassword(const QString& prompt, const QString&)
{
    if (!PasswordSource::stdinIsTerminal())
        return std::nullopt;
    // Any std::exception from the prompt counts as no answer, the same as a missing terminal, so
    // callers handle one case.
    try {
        return PasswordSource::promptWithoutEcho(prompt, m_err);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void TerminalOperator::progress(qint64 done, qint64 total, const QString& status)
{
    if (status.isEmpty())
        return;
    m_err << status;
    // The count appears only when the total is known: status "Sending" with done 3 and total 10
    // prints "Sending (3/10)".
    if (total > 0)
        m_err << " (" << done << '/' << total << ')';
    m_err << '\n';
    m_err.flush();
}

void TerminalOperator::processEvents()
{
    QCoreApplication::processEvents();
}

} // namespace quorvel::cli
