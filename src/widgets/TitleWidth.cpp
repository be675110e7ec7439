#include "widgets/TitleWidth.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>
#include <QStyle>
#include <QWidget>

namespace quorvel {

namespace {
// Window icon, close box and the space around them; minimise and maximise may come on top.
constexpr int kTitleBarButtons = 4;
} // namespace

int titleBarWidth(const QWidget& window, const QString& caption)
{
    // The window manager draws the title, usually in a bold face of the system font.
    QFont font = window.font();
    font.setBold(true);
    const int buttonWidth = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
    return QFontMetrics(font).horizontalAdvance(caption) + kTitleBarButtons * buttonWidth;
}

void reserveTitleWidth(QWidget& window)
{
    QLayout* layout = window.layout();
    if (layout == nullptr)
        return;
    const QMargins margins = layout->contentsMargins();
    const int width = titleBarWidth(window, window.windowTitle()) - margins.left() - margins.right();
    auto* spacer = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
    if (auto* grid = qobject_cast<QGridLayout*>(layout))
        grid->addItem(spacer, grid->rowCount(), 0, 1, grid->columnCount());
    else
        layout->addItem(spacer);
}

} // namespace quorvel
