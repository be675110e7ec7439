#pragma once

#include "app/ui/AmethystStyle.h"

#include <QApplication>

namespace quorvel::test {

// The program's style sheet on the whole application for the lifetime of a test, as the desktop program
// sets it at start: a window's look is only checked the way the operator sees it.
class ProgramLook {
public:
    ProgramLook() { qApp->setStyleSheet(AmethystStyle::styleSheet()); }
    ~ProgramLook() { qApp->setStyleSheet(QString()); }
    ProgramLook(const ProgramLook&) = delete;
    ProgramLook& operator=(const ProgramLook&) = delete;
};

} // namespace quorvel::test
