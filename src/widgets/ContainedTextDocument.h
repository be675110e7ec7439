#pragma once

#include <QHash>
#include <QImage>
#include <QTextDocument>
#include <QTextObjectInterface>

class QTextEdit;

namespace quorvel::widgets {

// The document of a text view that shows only what the view's loadResource hands it. A plain
// QTextDocument reads a file itself when its view refuses a URL (file:, a path, a relative name), and Qt's
// image drawing loads an <img> from the path it names when no resource comes: both are closed here, so
// a refusal of the view's stands. Images are drawn from the resource alone; one that is refused takes
// the room its width and height ask for and shows nothing.
class ContainedTextDocument : public QTextDocument, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    // view: the widget that is to show the document (and becomes its parent) and answers its resources.
    explicit ContainedTextDocument(QTextEdit* view);

    void clear() override;

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;

protected:
    QVariant loadResource(int type, const QUrl& name) override;

private:
    QImage image(const QString& name);

    QTextEdit* m_view;
    QHash<QString, QImage> m_images; // decoded once, refusals included, until the contents are replaced
};

} // namespace quorvel::widgets
