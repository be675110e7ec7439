#pragma once

#include <QLabel>

namespace quorvel::widgets {

// A one-line label that takes the room its layout gives it and no more: a text too long for it is cut in
// the middle with "..." (the start and the end of a path stay readable) and shown whole as its tooltip.
// A plain QLabel would instead claim its text's width and squeeze its neighbours.
class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);

    // The whole text; text() is what is drawn.
    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void elide();

    QString m_fullText;
};

} // namespace quorvel::widgets
