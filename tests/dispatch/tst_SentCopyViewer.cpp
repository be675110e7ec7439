/*
 * Tests the viewer that opens the stored sent copy of a message, found by its Message-ID. A mail
 * store fixture places one message in the sent items folder, and a polling timer answers the modal
 * message window that the viewer opens. A scripted operator collects the info and error texts the
 * viewer shows when no copy is found or when the profile cannot log on.
 */
#include "dispatch/ui/SentCopyViewer.h"
#include "support/MailStoreFixture.h"
#include "support/ScriptedOperator.h"
#include "transport/mapi/ui/TfrmMessage.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

// "Show sent copy" of the send history: the journal's Message-ID opens the viewer on the copy the
// message left in the mail profile's store.
class TestSentCopyViewer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensTheCopyOrSaysThereIsNone()
    {
        MailStoreFixture fixture;
        {
            // The session lives only inside this block, so the message is stored and the session
            // gone before the viewer runs.
            auto session = fixture.logOn();
            QByteArray sent = MailStoreFixture::messageTo(QStringLiteral("tan@demo.example"),
                                                          QStringLiteral("Payslip 202612"),
                                                          QDateTime::currentDateTimeUtc());
            // The Message-ID header goes in front of the message so that the viewer can find the
            // copy by that id.
            sent.prepend("Message-ID: <77.payslip@demo.example>\r\n");
            session->store().appendMessage({MapiSession::kSentItems}, sent, true);
        }
        ScriptedOperator op;
        dispatch::ui::SentCopyViewer viewer(op, fixture.profiles());

        QString subject;
        // The viewer comes up once the message has been read off the window's thread.
        QTimer closer;
        // Polls every 10 ms rather than firing once, since the window's appearance has no fixed
        // time. A tick that finds no modal message window just waits; otherwise it records the
        // subject and accepts the window.
        QObject::connect(&closer, &QTimer::timeout, [&subject] {
            auto* window = qobject_cast<transport::mapi::ui::TfrmMessage*>(QApplication::activeModalWidget());
            if (!window)
                return;
            subject = window->lbMessageSubject()->text();
            window->accept();
        });
        closer.start(10);
        // Does not return until the timer has accepted the window.
        viewer.show(QStringLiteral("<77.payslip@demo.example>"), nullptr);
        closer.stop();
        QCOMPARE(subject, QStringLiteral("Payslip 202612"));
        // A copy that was found produces no message for the operator.
        QCOMPARE(op.takeShown(), QStringList());

        // For an id with no stored copy, locate returns false and one info text names both the id
        // and the profile.
        QVERIFY(!viewer.locate(QStringLiteral("<sent-by-smtp@demo.example>")));
        const QStringList shown = op.takeShown();
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.at(0).startsWith(
                     QStringLiteral("info: No copy of the message <sent-by-smtp@demo.example>")) &&
                     shown.at(0).contains(QStringLiteral("\"Default\"")),
                 qPrintable(shown.at(0)));
    }

    void aProfileThatCannotLogOnIsSaid()
    {
        // A profiles file in an empty temporary folder gives a profile that cannot log on.
        QTemporaryDir dir;
        ScriptedOperator op;
        dispatch::ui::SentCopyViewer viewer(op, MailProfiles(dir.filePath(QStringLiteral("profiles.ini"))));
        QVERIFY(!viewer.locate(QStringLiteral("<1@demo.example>")));
        QCOMPARE(op.shown().size(), 1);
        QVERIFY2(op.shown().at(0).startsWith(
                     QStringLiteral("error: The mail profile \"Default\" cannot be opened")),
                 qPrintable(op.shown().at(0)));
    }
};

QTEST_MAIN(TestSentCopyViewer)
#include "tst_SentCopyViewer.moc"
