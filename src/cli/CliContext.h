#pragma once

#include <QString>
#include <QTextStream>

namespace quorvel::cli {

// What a command works with: its output streams (injectable, so tests read them) and the global
// options of the tool.
struct CliContext {
    QTextStream& out;
    QTextStream& err;
    QString iniPath;       // --ini FILE; empty = VORTAN.ini in the program's folder
    QString programFolder; // the tool's own folder
};

// A mistake in how the tool was called: reported with the usage and exit status 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
    const QString& text() const { return m_text; }

private:
    QString m_text;
};

namespace exitcode {
constexpr int ok = 0;
constexpr int failed = 1;
constexpr int usage = 2;
constexpr int notAllSent = 3;
constexpr int loginRefused = 4;
} // namespace exitcode

} // namespace quorvel::cli
