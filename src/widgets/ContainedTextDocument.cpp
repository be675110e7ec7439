/*
 * Shows a text document's images only from what the owning QTextEdit's loadResource returns. The
 * document registers itself as the layout's image handler. image() fetches each named picture once
 * and caches it, and intrinsicSize() and drawObject() size and paint from that cache, which
 * clear() empties.
 */
#include "widgets/ContainedTextDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QPixmap>
#include <QTextEdit>

namespace quorvel::widgets {

ContainedTextDocument::ContainedTextDocument(QTextEdit* view) : QTextDocument(view), m_view(view)
{
    // In place of Qt's own image handler, which falls back to reading the file an <img> names.
    documentLayout()->registerHandler(QTextFormat::ImageObject, this);
}

void ContainedTextDocument::clear()
{
    // Emptied first so the next content's images are fetched anew, not taken from the last
    // document.
    m_images.clear();
    QTextDocument::clear();
}

QVariant ContainedTextDocument::loadResource(int type, const QUrl& name)
{
    // The view's answer and nothing else: no file, no data: URL the view did not accept.
    return m_view ? m_view->loadResource(type, name) : QVariant();
}

QImage ContainedTextDocument::image(const QString& name)
{
    const auto known = m_images.constFind(name);
    if (known != m_images.cend())
        return *known;
    const QVariant data = resource(QTextDocument::ImageResource, QUrl(name));
    QImage image;
    if (data.userType() == QMetaType::QImage)
        image = data.value<QImage>();
    else if (data.userType() == QMetaType::QPixmap)
        image = data.value<QPixmap>().toImage();
    else if (data.userType() == QMetaType::QByteArray)
        image = QImage::fromData(data.toByteArray());
    // A name that gave no image is stored too, as a null image, so it is not asked for again until
    // clear().
    m_images.insert(name, image);
    return image;
}

QSizeF ContainedTextDocument::intrinsicSize(QTextDocument*, int, const QTextFormat& format)
{
    const QTextImageFormat f = format.toImageFormat();
    const QImage shown = image(f.name());
    const bool hasWidth = f.hasProperty(QTextFormat::ImageWidth);
    const bool hasHeight = f.hasProperty(QTextFormat::ImageHeight);
    // Without a picture, a given width or height still reserves its space; otherwise the object
    // takes none.
    if (shown.isNull())
        return {hasWidth ? f.width() : 0, hasHeight ? f.height() : 0};
    const QSizeF natural = shown.deviceIndependentSize();
    if (hasWidth && hasHeight)
        return {f.width(), f.height()};
    // One side given keeps the picture's proportions: a 200x100 image with width 50 gets height
    // 100*50/200 = 25.
    if (hasWidth)
        return {f.width(), natural.height() * f.width() / natural.width()};
    if (hasHeight)
        return {natural.width() * f.height() / natural.height(), f.height()};
    return natural;
}

void ContainedTextDocument::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                                       const QTextFormat& format)
{
    const QImage shown = image(format.toImageFormat().name());
    if (!shown.isNull())
        painter->drawImage(rect, shown);
}

} // namespace quorvel::widgets
