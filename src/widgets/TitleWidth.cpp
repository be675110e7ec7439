#include "widgets/TitleWidth.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMargins>
#include <QPointer>
#include <QSpacerItem>
#include <QStyle>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace quorvel {

namespace {

// Window icon, close box and the space around them; minimise and maximise may come on top.
constexpr int kTitleBarButtons = 4;

// The spacer that holds a window's layout as wide as its caption; once the window manager has framed the
// window, the frame it reports replaces the guess.
class CaptionWidth final : public QObject {
public:
    CaptionWidth(QWidget& window, QSpacerItem* spacer) : QObject(&window), m_window(window), m_spacer(spacer)
    {
        window.installEventFilter(this);
    }

    QSpacerItem* spacer() const { return m_spacer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window manager moves a window when it frames it; the frame is known from then on.
        if (watched == &m_window && !m_fitted &&
            (event->type() == QEvent::Show || event->type() == QEvent::Move))
            QTimer::singleShot(0, this, [this] { fitOnceFramed(); });
        return false;
    }

private:
    void fitOnceFramed()
    {
        if (m_fitted || !m_window.isVisible())
            return;
        const QRect inner = m_window.geometry();
        const QRect outer = m_window.frameGeometry();
        const QMargins frame(inner.left() - outer.left(), inner.top() - outer.top(),
                             outer.right() - inner.right(), outer.bottom() - inner.bottom());
        if (frame.top() <= 0)
            return;
        m_fitted = true;
        fitCaptionToFrame(m_window, frame);
    }

    QWidget& m_window;
    QSpacerItem* m_spacer;
    bool m_fitted = false;
};

} // namespace

int titleBarWidth(const QWidget& window, const QString& caption, int titleBarHeight)
{
    // The window manager draws the title in a bold face of its own font, which is the system's title
    // font rather than the window's (a dialog's small "MS Sans Serif" understates it); the wider counts.
    int text = 0;
    for (QFont font : {window.font(), QFontDatabase::systemFont(QFontDatabase::TitleFont)}) {
        font.setBold(true);
        text = std::max(text, QFontMetrics(font).horizontalAdvance(caption));
    }
    // The buttons, and the space the window manager leaves around the title on either side.
    return text + (kTitleBarButtons + 1) * titleBarHeight;
}

int titleBarWidth(const QWidget& window, const QString& caption)
{
    return titleBarWidth(window, caption,
                         window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window));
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
    new CaptionWidth(window, spacer);
}

void fitCaptionToFrame(QWidget& window, const QMargins& frame)
{
    if (frame.top() <= 0)
        return;
    const int needed =
        titleBarWidth(window, window.windowTitle(), frame.top()) - frame.left() - frame.right();
    const int missing = needed - window.width();
    if (missing <= 0)
        return;
    const QPoint centre = window.frameGeometry().center();
    CaptionWidth* reserved = nullptr;
    for (QObject* child : window.children())
        if (auto* found = dynamic_cast<CaptionWidth*>(child))
            reserved = found;
    if (reserved != nullptr && window.layout() != nullptr) {
        // A layout that fixes the window's size takes the new width only through its items.
        QSpacerItem* spacer = reserved->spacer();
        spacer->changeSize(spacer->sizeHint().width() + missing, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        window.layout()->invalidate();
        window.layout()->activate();
    }
    if (window.width() < needed) {
        window.setMinimumWidth(needed);
        window.resize(needed, window.height());
    }
    QRect placed = window.frameGeometry();
    placed.moveCenter(centre);
    window.move(placed.topLeft());
}

} // namespace quorvel
