#pragma once

class QString;
class QWidget;

namespace quorvel {

// A window as narrow as its contents can be narrower than its caption, and the title bar then cuts the
// caption off. These size a window so that the operator reads the whole caption.

// The width the window needs for its whole caption: the caption in the title bar's bold font, plus the
// window icon and the title bar buttons.
int titleBarWidth(const QWidget& window, const QString& caption);

// Widens the window's layout (a box or grid layout, as dialogs and message boxes have) to
// titleBarWidth of its current caption; a window without a layout is left alone.
void reserveTitleWidth(QWidget& window);

} // namespace quorvel
