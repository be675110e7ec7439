/*
 * Runs the command-line tool inside the test process, capturing its output and error streams into
 * strings. It also sets or clears the password environment variable for one scope.
 */
#include "ToolRun.h"

#include "cli/CommandLineTool.h"
#include "cli/PasswordSource.h"

#include <QTextStream>

namespace quorvel::test {

ToolRun runTool(const QStringList& arguments, const QString& programFolder)
{
    ToolRun run;
    QTextStream out(&run.out);
    QTextStream err(&run.err);
    cli::CommandLineTool tool(out, err, programFolder);
    run.status = tool.run(arguments);
    // QTextStream buffers its writes, so without these flushes the strings could miss the last
    // text printed.
    out.flush();
    err.flush();
    return run;
}

PasswordVariable::PasswordVariable(const std::optional<QString>& value)
{
    if (value)
        qputenv(cli::PasswordSource::environmentVariable, value->toUtf8());
    else
        qunsetenv(cli::PasswordSource::environmentVariable);
}

// Unsets the variable whatever value it held before the object was made.
PasswordVariable::~PasswordVariable()
{
    qunsetenv(cli::PasswordSource::environmentVariable);
}

} // namespace quorvel::test
