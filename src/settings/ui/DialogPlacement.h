#pragma once

class QWidget;

namespace quorvel::settings::ui {

// The setup dialogs open in the middle of the screen, whatever window opened them.
void centreOnScreen(QWidget& dialog);

// A dialog whose layout fixes its size, wide enough for its whole caption (set the caption first), and
// whose title bar offers only the close box.
void makeFixedSizeDialog(QWidget& dialog);

} // namespace quorvel::settings::ui
