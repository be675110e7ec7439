#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace quorvel::test {

// What one run of the command-line tool gave back: its exit status and everything it printed.
struct ToolRun {
    int status = -1;
    QString out;
    QString err;
};

// Runs quorvel-cli inside the test process with the arguments (without the program name), as a user
// runs it from a shell. programFolder is where the tool believes its own executable sits.
ToolRun runTool(const QStringList& arguments, const QString& programFolder = QString());

// The login password the tool reads from the environment, set for one scope (unset with no value) and
// unset after it, so that no test leaks a password into the next.
class PasswordVariable {
public:
    explicit PasswordVariable(const std::optional<QString>& value);
    ~PasswordVariable();
    PasswordVariable(const PasswordVariable&) = delete;
    PasswordVariable& operator=(const PasswordVariable&) = delete;
};

} // namespace quorvel::test
