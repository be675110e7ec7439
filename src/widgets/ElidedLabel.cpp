/*
 * Keeps text() a middle-elided copy of the full text that fits the contents width, redone on each
 * new full text and each resize.
 */
#include "widgets/ElidedLabel.h"

#include <QResizeEvent>

namespace quorvel::widgets {

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setFullText(text);
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const QString shown = fontMetrics().elidedText(m_fullText, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    // The tooltip is cleared when nothing was cut, so it appears only for a shortened text.
    setToolTip(shown == m_fullText ? QString() : m_fullText);
}

} // namespace quorvel::widgets
