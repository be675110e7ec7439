#pragma once

#include <QString>

namespace quorvel {

// The program's own look: deep violet frames, lilac panels and amethyst highlights.
class AmethystStyle {
public:
    static QString styleSheet();
};

} // namespace quorvel
