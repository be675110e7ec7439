#pragma once

#include <QString>
#include <QStringList>

namespace quorvel::dispatch {

// The password notice template of an e-leave run: the office's own file at cFILENAME when it is there,
// otherwise the built-in e-leave notice pointing to hrPortal. A file that is there but cannot be read
// raises QuorvelError.
QStringList loadELeaveNotice(const QString& cFILENAME, const QString& hrPortal);

} // namespace quorvel::dispatch
