#include "ScriptedOperator.h"
#include "transport/mapi/mime/MimeMessageReader.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/ui/MessageBodyBrowser.h"
#include "transport/mapi/ui/TfrmMessage.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;
using namespace quorvel::transport::mapi::ui;

namespace {

// A small image of one colour, as a mail would carry it.
QByteArray png(const QColor& colour)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

bool shows(QWidget& view, const QColor& colour)
{
    const QImage shot = view.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            if (shot.pixelColor(x, y) == colour)
                return true;
        }
    }
    return false;
}

// The view, with every resource it is asked for and whether it answered.
class RecordingBrowser final : public MessageBodyBrowser {
public:
    struct Request {
        int type;
        QUrl url;
        bool answered;
    };

    QVariant loadResource(int type, const QUrl& name) override
    {
        const QVariant answer = MessageBodyBrowser::loadResource(type, name);
        requests.append({type, name, answer.isValid()});
        return answer;
    }

    QList<Request> requests;
};

const QColor kInline(0, 200, 0); // the cid: image
const QColor kData(0, 0, 200);   // the data: image
const QColor kLocal(220, 0, 0);  // an image on the clerk's disk, which must never show

const QByteArray kLogo = png(kInline);

std::optional<QByteArray> logoPart(const QString& contentId)
{
    return contentId == QLatin1String("logo@x") || contentId == QLatin1String("<logo@x>")
               ? std::optional<QByteArray>(kLogo)
               : std::nullopt;
}

} // namespace

class TestMessageBodyBrowser : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QFile file(m_dir.filePath(QStringLiteral("local.png")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(kLocal));
        file.close();
        // A relative name would be looked up here.
        QVERIFY(QDir::setCurrent(m_dir.path()));
    }

    // Every URL the HTML names is put to the view's loadResource, which answers only cid: (from the
    // message's inline parts) and data:. Nothing else is fetched or read from disk, whatever the HTML
    // does; Qt runs no script, frame or refresh. asked: the URL the view must have been asked for and
    // have refused (or answered, for cid: and data:), empty when Qt asks for nothing at all.
    void loadsOnlyInlineResources_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QColor>("shown");
        const QString local = m_dir.filePath(QStringLiteral("local.png"));
        const QString remote = QStringLiteral("http://track.example/open.gif?id=7");
        QTest::newRow("remote image")
            << "<img src=\"" + remote + "\" width=20 height=20>" << remote << QColor();
        QTest::newRow("remote table background")
            << "<table background=\"https://track.example/bg.png\"><tr><td>x</td></tr></table>"
            << "https://track.example/bg.png" << QColor();
        QTest::newRow("css url in a style attribute")
            << "<p style=\"background-image:url('http://track.example/p.png')\">x</p>"
            << "http://track.example/p.png" << QColor();
        QTest::newRow("css url in a style element")
            << "<style>p{background-image:url(http://track.example/s.png)}</style><p>x</p>"
            << "http://track.example/s.png" << QColor();
        QTest::newRow("imported style sheet") << "<style>@import url(http://track.example/i.css);</style>"
                                              << "http://track.example/i.css" << QColor();
        QTest::newRow("linked style sheet")
            << "<head><link rel=\"stylesheet\" type=\"text/css\" href=\"http://track.example/l.css\"></head>"
            << "http://track.example/l.css" << QColor();
        QTest::newRow("frames") << "<iframe src=\"http://track.example/f.html\"></iframe>"
                                   "<frameset><frame src=\"http://track.example/g.html\"></frameset>"
                                << "" << QColor();
        QTest::newRow("refresh")
            << "<head><meta http-equiv=\"refresh\" content=\"0;url=http://track.example/r.html\"></head>"
            << "" << QColor();
        QTest::newRow("script") << "<script src=\"http://track.example/s.js\">document.write('ran')</script>"
                                << "" << QColor();
        QTest::newRow("system file") << "<img src=\"file:///etc/passwd\">"
                                     << "file:///etc/passwd" << QColor();
        QTest::newRow("local image by file URL")
            << "<img src=\"" + QUrl::fromLocalFile(local).toString() + "\">"
            << QUrl::fromLocalFile(local).toString() << QColor();
        QTest::newRow("local image by path") << "<img src=\"" + local + "\">" << local << QColor();
        QTest::newRow("relative image") << "<img src=\"local.png\">"
                                        << "local.png" << QColor();
        QTest::newRow("relative background") << "<body background=\"local.png\"><p>x</p></body>"
                                             << "local.png" << QColor();
        QTest::newRow("inline image") << "<img src=\"cid:logo@x\">"
                                      << "cid:logo@x" << kInline;
        QTest::newRow("inline image named in brackets") << "<img src=\"cid:%3Clogo@x%3E\">"
                                                        << "cid:%3Clogo@x%3E" << kInline;
        QTest::newRow("unknown inline image") << "<img src=\"cid:other@x\">"
                                              << "cid:other@x" << QColor();
        const QString data = "data:image/png;base64," + QString::fromLatin1(png(kData).toBase64());
        QTest::newRow("data image") << "<img src=\"" + data + "\">" << data << kData;
    }
    void loadsOnlyInlineResources()
    {
        QFETCH(QString, html);
        QFETCH(QString, asked);
        QFETCH(QColor, shown);
        RecordingBrowser view;
        view.resize(300, 200);
        view.showHtml(html + QStringLiteral("<p>end</p>"), logoPart);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCoreApplication::processEvents();

        QVERIFY(!shows(view, kLocal));
        QCOMPARE(shown.isValid() && shows(view, shown), shown.isValid());
        QVERIFY(view.source().isEmpty());
        QVERIFY(view.toPlainText().endsWith(QStringLiteral("end")));
        QVERIFY(!view.toPlainText().contains(QStringLiteral("ran")));

        QStringList urls;
        for (const RecordingBrowser::Request& request : std::as_const(view.requests)) {
            urls << request.url.toString();
            const bool inlineUrl =
                request.url.scheme() == QLatin1String("cid") || request.url.scheme() == QLatin1String("data");
            QVERIFY2(inlineUrl || !request.answered, qPrintable(request.url.toString()));
        }
        if (asked.isEmpty())
            QCOMPARE(urls, QStringList());
        else
            QVERIFY2(urls.contains(asked), qPrintable(urls.join(u' ')));
    }

    // A click on a link leaves the message where it is: nothing is loaded in its place, nothing opened.
    void linksAreNotFollowed()
    {
        RecordingBrowser view;
        view.resize(300, 200);
        view.showHtml(QStringLiteral("<p><a href=\"http://track.example/click\">Payslip</a></p>"), {});
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy clicked(&view, &QTextBrowser::anchorClicked);
        QTextCursor cursor(view.document());
        cursor.setPosition(3);
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.cursorRect(cursor).center());
        QCOMPARE(clicked.count(), 1); // the click did reach the link
        QCOMPARE(view.toPlainText(), QStringLiteral("Payslip"));
        QVERIFY(view.source().isEmpty());
        QCOMPARE(view.requests.size(), 0);
    }

    // The message window shows a stored HTML message with its inline image from the message itself; the
    // image is no attachment, neither in the list nor in the saved message.
    void messageWindowShowsInlineImages()
    {
        const QByteArray bytes =
            QByteArray("Subject: Payslip\r\nContent-Type: multipart/mixed; boundary=m\r\n\r\n--m\r\n"
                       "Content-Type: multipart/related; boundary=r\r\n\r\n--r\r\n"
                       "Content-Type: text/html\r\n\r\n<p><img src=\"cid:logo@x\"> <img "
                       "src=\"http://track.example/t.gif\"></p>\r\n--r\r\n"
                       "Content-Type: image/png\r\nContent-ID: <logo@x>\r\n"
                       "Content-Transfer-Encoding: base64\r\n\r\n") +
            kLogo.toBase64() +
            "\r\n--r--\r\n--m\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
            "filename=a.pdf\r\n\r\n%PDF\r\n--m--\r\n";
        ScriptedOperator op;
        TfrmMessage window(op);
        window.showMessage(MessageView(MimeMessageReader::read(bytes, {})));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(shows(*window.MessageBody(), kInline));
        QCOMPARE(window.lbAttachments()->count(), 1);
        QCOMPARE(window.lbAttachments()->item(0)->text(), QStringLiteral("a.pdf -> 0 K"));
        QCOMPARE(window.lbMessageAttachments()->text(), QStringLiteral("1"));

        const QString saved = m_dir.filePath(QStringLiteral("saved.msg"));
        window.setSaveAnswer(saved);
        window.btSaveMessageClick();
        QCOMPARE(OutlookMsgFile::read(saved).attachments.size(), 1);
    }

    // A message file marks its inline images among its attachments (PR_ATTACH_CONTENT_ID_W, here with
    // its brackets); they show in the body and stay in the list, as the file has them.
    void messageFileShowsItsMarkedAttachments()
    {
        MapiMessage message;
        message.properties.set(PropertyValue::binary(PR_HTML, "<p><img src=\"cid:image001.png@01DB\"></p>"));
        MapiAttachment image;
        image.properties.set(PropertyValue::integer(PR_ATTACH_NUM, 0));
        image.properties.set(PropertyValue::string(PR_ATTACH_FILENAME_W, QStringLiteral("image001.png")));
        image.properties.set(
            PropertyValue::string(PR_ATTACH_CONTENT_ID_W, QStringLiteral("<image001.png@01DB>")));
        image.properties.set(PropertyValue::binary(PR_ATTACH_DATA_BIN, kLogo));
        message.attachments.append(image);
        ScriptedOperator op;
        TfrmMessage window(op);
        window.showMessage(MessageView(message));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(shows(*window.MessageBody(), kInline));
        QCOMPARE(window.lbAttachments()->count(), 1);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMessageBodyBrowser)
#include "tst_MessageBodyBrowser.moc"
