#pragma once

#include <QString>

namespace quorvel {

// The title the payroll office knows the program by: the company window's caption and the name used in
// every message box caption.
inline QString applicationTitle()
{
    return QStringLiteral("Quorvel ver 9.17 [WIN32] 25/05/2016");
}

} // namespace quorvel
