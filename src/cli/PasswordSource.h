#pragma once

#include <QString>
#include <QTextStream>

namespace quorvel::cli {

// Where a command's login password comes from. Never from an argument, which every user of the
// machine can read in the process list: the environment variable QUORVEL_PASSWORD, else a file, else
// a prompt without echo when standard input is a terminal.
class PasswordSource {
public:
    static constexpr const char* environmentVariable = "QUORVEL_PASSWORD";

    // passwordFile empty: not given. Throws UsageError when there is no source, QuorvelError when the
    // file cannot be read.
    static QString read(const QString& passwordFile, QTextStream& prompt);

    // The first line of a file, without its line end.
    static QString readFile(const QString& path);
    static bool stdinIsTerminal();
    // A value given as "-": one line of standard input without its line end; on a terminal asked for
    // with the question on prompt and read without echo. Throws UsageError when input ends before a line.
    static QString readStandardInput(const QString& question, QTextStream& prompt);
    // Reads one line from the terminal with echo off.
    static QString promptWithoutEcho(const QString& question, QTextStream& prompt);
};

} // namespace quorvel::cli
