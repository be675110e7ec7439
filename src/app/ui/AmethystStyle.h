#pragma once

#include <QString>

namespace quorvel {

// The program's own look: deep violet frames, lilac panels and amethyst highlights. A disabled box or
// button is greyed, since the sheet's colours replace the style's own disabled look; password boxes
// show "*" for each character.
class AmethystStyle {
public:
    static QString styleSheet();
};

} // namespace quorvel
