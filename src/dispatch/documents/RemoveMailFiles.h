#pragma once

#include <QString>

namespace quorvel {
class Operator;
}

namespace quorvel::dispatch {

// Deletes an employee's work file and attachment once the transport has had the message. A file that stays
// is reported as "<path> Error in deleting file" and the run goes on. In a password run both names are the
// same notice file.
void RemoveMailFiles(const QString& workFile, const QString& attachmentFile, Operator& op);

} // namespace quorvel::dispatch
