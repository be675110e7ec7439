#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace quorvel::test {

// What an outside tool (pdftotext, qpdf, mutool, ...) answered: its exit status and what it printed.
struct ToolResult {
    int exitCode = -1;
    QString output; // standard output; standard error when the tool did not end normally
};

// Runs program with arguments and waits for it (30 s at most). A tool that cannot start, crashes or
// hangs gives exit code -1 and its error output, so that the test's message says why.
inline ToolResult runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        const QString why = process.error() == QProcess::FailedToStart
                                ? program + QStringLiteral(": ") + process.errorString()
                                : QString::fromLocal8Bit(process.readAllStandardError());
        return {-1, why};
    }
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardOutput())};
}

} // namespace quorvel::test
