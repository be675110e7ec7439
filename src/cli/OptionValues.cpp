/*
 * Reads the option values a command cannot do without, and declares options that several commands
 * share. required turns a missing or empty value into a UsageError that names the option by its
 * first name. outputFile builds on required and checks the path against the file system before any
 * work starts.
 */
#include "cli/OptionValues.h"

#include "cli/CliContext.h"

#include <QFileInfo>

namespace quorvel::cli {

QString OptionValues::required(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString value = parser.value(option);
    if (value.isEmpty())
        throw UsageError(QStringLiteral("--%1 is required").arg(option.names().constFirst()));
    return value;
}

QString OptionValues::outputFile(const QCommandLineParser& parser, const QCommandLineOption& option)
{
    const QString path = required(parser, option);
    const QFileInfo file(path);
    if (file.isDir())
        throw UsageError(
            QStringLiteral("--%1 names a folder, not a file: %2").arg(option.names().constFirst(), path));
    // absolutePath resolves a relative path against the current folder, so "out.pdf" is checked in
    // the working folder; the folder is only tested here and never created.
    if (!QFileInfo(file.absolutePath()).isDir())
        throw UsageError(QStringLiteral("--%1: the folder %2 does not exist")
                             .arg(option.names().constFirst(), file.absolutePath()));
    return path;
}

const QCommandLineOption& OptionValues::employeeOption()
{
    static const QCommandLineOption option(QStringLiteral("emp"), QStringLiteral("Employee number."),
                                           QStringLiteral("NO"));
    return option;
}

const QCommandLineOption& OptionValues::pdfFileOption()
{
    static const QCommandLineOption option(QStringLiteral("out"), QStringLiteral("The PDF file to write."),
                                           QStringLiteral("FILE"));
    return option;
}

} // namespace quorvel::cli
