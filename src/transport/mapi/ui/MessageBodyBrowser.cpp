#include "transport/mapi/ui/MessageBodyBrowser.h"

#include "widgets/ContainedTextDocument.h"

namespace quorvel::transport::mapi::ui {

namespace {

// The bytes a data: URL holds ("data:image/png;base64,iVBO..." or percent-encoded text).
QByteArray dataUrlBytes(const QUrl& url)
{
    const QByteArray encoded = url.toEncoded(QUrl::RemoveScheme);
    const qsizetype comma = encoded.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray header = QByteArray::fromPercentEncoding(encoded.left(comma)).trimmed().toLower();
    const QByteArray payload = QByteArray::fromPercentEncoding(encoded.mid(comma + 1));
    // Mail wraps long base64 lines; the decoder skips the breaks.
    return header.endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

} // namespace

MessageBodyBrowser::MessageBodyBrowser(QWidget* parent) : QTextBrowser(parent)
{
    setDocument(new widgets::ContainedTextDocument(this));
    // A click on a link neither navigates the view nor opens anything outside it.
    setOpenLinks(false);
    setOpenExternalLinks(false);
}

void MessageBodyBrowser::showHtml(const QString& html, InlineParts inlineParts)
{
    // Cleared first: images of the message shown before are forgotten with it.
    document()->clear();
    m_inlineParts = std::move(inlineParts);
    setHtml(html);
}

void MessageBodyBrowser::showPlainText(const QString& text)
{
    document()->clear();
    m_inlineParts = {};
    setPlainText(text);
}

QVariant MessageBodyBrowser::loadResource(int, const QUrl& name)
{
    const QString scheme = name.scheme().toLower();
    if (scheme == QLatin1String("data")) {
        const QByteArray bytes = dataUrlBytes(name);
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }
    if (scheme == QLatin1String("cid") && m_inlineParts) {
        if (const std::optional<QByteArray> bytes = m_inlineParts(name.path(QUrl::FullyDecoded)))
            return *bytes;
    }
    return {};
}

} // namespace quorvel::transport::mapi::ui
