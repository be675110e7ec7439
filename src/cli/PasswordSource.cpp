/*
 * Gets a password, or a single line of input, without it ever appearing on the command line. read
 * tries its sources in a fixed order (environment variable, password file, terminal prompt) and
 * stops at the first one present. readStandardInput reads one line for a "-" value and prompts
 * only on a terminal. Both prompting paths go through promptWithoutEcho, which wraps the read in
 * an EchoOff guard.
 */
#include "cli/PasswordSource.h"

#include "cli/CliContext.h"
#include "common/QuorvelError.h"

#include <QFile>
#include <cstdio>
#include <iostream>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace quorvel::cli {

namespace {
// Turns terminal echo off for its lifetime.
class EchoOff {
public:
    EchoOff()
    {
        // When stdin is not a terminal, tcgetattr fails, m_active stays false, and the destructor
        // restores nothing.
        m_active = tcgetattr(STDIN_FILENO, &m_saved) == 0;
        if (m_active) {
            termios quiet = m_saved;
            quiet.c_lflag &= ~tcflag_t(ECHO);
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff()
    {
        if (m_active)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios m_saved{};
    bool m_active = false;
};
} // namespace

QString PasswordSource::read(const QString& passwordFile, QTextStream& prompt)
{
    // This tests whether the variable is set rather than non-empty, so a variable set to an empty
    // string is taken as the password and the later sources are not tried.
    if (qEnvironmentVariableIsSet(environmentVariable))
        return qEnvironmentVariable(environmentVariable);
    if (!passwordFile.isEmpty())
        return readFile(passwordFile);
    if (stdinIsTerminal())
        return promptWithoutEcho(QStringLiteral("Password: "), prompt);
    throw UsageError(QStringLiteral("no password: set %1, give --password-file FILE, or run on a terminal")
                         .arg(QLatin1String(environmentVariable)));
}

QString PasswordSource::readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw QuorvelError(
            QStringLiteral("Cannot read the password file %1: %2").arg(path, file.errorString()));
    // Only the first line counts, and both LF and CR LF endings are stripped.
    QByteArray line = file.readLine();
    while (line.endsWith('\n') || line.endsWith('\r'))
        line.chop(1);
    return QString::fromUtf8(line);
}

QString PasswordSource::readStandardInput(const QString& question, QTextStream& prompt)
{
    if (stdinIsTerminal())
        return promptWithoutEcho(question, prompt);
    std::string line;
    // Input that ends before any character is read gives a UsageError, while an empty line
    // followed by a line end returns an empty value.
    if (!std::getline(std::cin, line) && line.empty())
        throw UsageError(QStringLiteral("no value on standard input (\"-\" reads one line from it)"));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

bool PasswordSource::stdinIsTerminal()
{
    return isatty(STDIN_FILENO) == 1;
}

QString PasswordSource::promptWithoutEcho(const QString& question, QTextStream& prompt)
{
    prompt << question;
    prompt.flush();
    std::string line;
    {
        // The guard's scope closes right after getline, so echo is back on before the newline is
        // written; because Enter was not echoed, that newline is what moves the cursor on.
        const EchoOff quiet;
        std::getline(std::cin, line);
    }
    prompt << "\n";
    prompt.flush();
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QString::fromStdString(line);
}

} // namespace quorvel::cli
