#pragma once

#include <QTextBrowser>
#include <functional>
#include <optional>

namespace quorvel::transport::mapi::ui {

// The body of a message as the viewer shows it. Its HTML is the sender's own, so the view fetches and
// reads nothing the HTML names: a remote image would tell the sender that (and when) the message was
// opened, and a file name could show a file of the clerk's. The only resources it loads are the
// message's inline parts (cid:) and data: URLs; every other URL (http, https, ftp, file, a path, a
// relative name, a style sheet to import) is refused. Its document (widgets/ContainedTextDocument) reads
// no file on its own either. A link does nothing when clicked. Qt's rich text runs no script, frame or
// refresh.
class MessageBodyBrowser : public QTextBrowser {
    Q_OBJECT
public:
    // The bytes of the message's inline part with this Content-ID, as a cid: URL names it; nothing when
    // the message has none.
    using InlineParts = std::function<std::optional<QByteArray>(const QString& contentId)>;

    explicit MessageBodyBrowser(QWidget* parent = nullptr);

    // Shows html, its cid: references answered by inlineParts.
    void showHtml(const QString& html, InlineParts inlineParts);
    // Shows text as it stands; no resource is loaded.
    void showPlainText(const QString& text);

    QVariant loadResource(int type, const QUrl& name) override;

private:
    InlineParts m_inlineParts;
};

} // namespace quorvel::transport::mapi::ui
