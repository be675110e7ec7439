#pragma once

class QMargins;
class QString;
class QWidget;

namespace quorvel {

// A window as narrow as its contents can be narrower than its caption, and the title bar then cuts the
// caption off. These size a window so that the operator reads the whole caption.

// The width the window needs for its whole caption: the caption in the title bar's bold font, plus the
// window icon and the title bar buttons, each taken as wide as the title bar is high. Before the window
// manager has framed the window, the style's title bar height stands in for the real one.
int titleBarWidth(const QWidget& window, const QString& caption);
int titleBarWidth(const QWidget& window, const QString& caption, int titleBarHeight);

// Widens the window's layout (a box or grid layout, as dialogs and message boxes have) to
// titleBarWidth of its current caption; a window without a layout is left alone. Once shown and framed
// by the window manager, the window is widened again if the frame it really got (see fitCaptionToFrame)
// needs more.
void reserveTitleWidth(QWidget& window);

// Widens a window whose frame (the window manager's border around it; its top is the title bar) is too
// narrow for the whole caption, and keeps it centred where it was. No frame (top 0): nothing to go by.
void fitCaptionToFrame(QWidget& window, const QMargins& frame);

} // namespace quorvel
