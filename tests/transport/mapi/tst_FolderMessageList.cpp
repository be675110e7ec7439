/*
 * Tests for the message list of one mail folder, read from a Maildir store that a MailStoreFixture
 * builds. The tests cover loading, sorting, size, count and date texts, and files that cannot be
 * read. The sort column and direction are static state shared by every list, so sortRules resets
 * them before and after. The texts depend on the locale, which initTestCase fixes for every test.
 */
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "transport/mapi/session/FolderMessageList.h"
#include "transport/mapi/session/MapiSession.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTest>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;

namespace {

// Sets when the Maildir says a message arrived (its file's modification time).
void setArrival(const MailStoreFixture& fixture, const QString& key, const QDateTime& when)
{
    // Looks in cur and then new, and stops at the first file whose name starts with the key.
    for (const char* sub : {"cur", "new"}) {
        const QDir dir(fixture.mailDir() + QLatin1Char('/') + QLatin1String(sub));
        for (const QString& name : dir.entryList({key + QLatin1Char('*')}, QDir::Files)) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
            // Only the first match is changed; a message is expected to have one file.
            return;
        }
    }
    // Reached only when neither subfolder has a file for the key.
    QFAIL("message file not found");
}

QStringList subjects(const FolderMessageList& list)
{
    QStringList result;
    for (const FolderMessage& message : list.records())
        result << message.subject;
    return result;
}

} // namespace

class TestFolderMessageList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the thousands separator and the AM/PM form that the expected texts use.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void sizeTexts_data()
    {
        QTest::addColumn<quint32>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("under 1 KB shows 1K") << 500u << "1K";
        // Sizes never show below 1K, not even for 0 bytes.
        QTest::newRow("empty") << 0u << "1K";
        QTest::newRow("1.5 KB rounds down") << 1536u << "1K";
        QTest::newRow("2 KB") << 2048u << "2K";
        // In 32-bit arithmetic 1234567 × 1024 = 1264196608, and dividing by 1000 gives 1264196
        // bytes. Dividing that by 1024 gives 1234.56, shown as 1,234K with US grouping.
        QTest::newRow("thousands separated") << 1234567u * 1024u / 1000u << "1,234K";
    }
    void sizeTexts()
    {
        QFETCH(quint32, bytes);
        QFETCH(QString, text);
        QCOMPARE(FolderMessageList::sizeText(bytes), text);
    }

    void loadsAFolderInDateOrderWithItsStatusTexts()
    {
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        MessageStore& store = session->store();
        const QDateTime base(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC);
        // Sixty messages stored newest first: the listing reads them by their Date header, in batches.
        for (int i = 59; i >= 0; --i)
            store.appendMessage(
                {MapiSession::kInbox},
                MailStoreFixture::message(QStringLiteral("Slip %1").arg(i, 2, 10, QLatin1Char('0')),
                                          base.addSecs(i * 60), QByteArray(1500, 'x')),
                i % 2 == 0);
        FolderMessageList list;
        QList<int> progress;
        // The callback checks the total on every report.
        list.load(*session, session->folderId({MapiSession::kInbox}), [&progress](int done, int total) {
            QCOMPARE(total, 60);
            progress << done;
        });
        QCOMPARE(list.size(), 60);
        // Stored newest first but listed oldest first by the Date header: Slip 00 is the earliest.
        QCOMPARE(list.at(0).subject, QStringLiteral("Slip 00"));
        QCOMPARE(list.at(59).subject, QStringLiteral("Slip 59"));
        // Even-numbered messages were stored as read, so Slip 00 is read and Slip 01 is not.
        QVERIFY(list.at(0).isRead());
        QVERIFY(!list.at(1).isRead());
        // 61 reports for 60 messages, the last being 60.
        QCOMPARE(progress.size(), 61);
        QCOMPARE(progress.constLast(), 60);
        QCOMPARE(list.countText(), QStringLiteral("60 Messages"));
        QCOMPARE(list.totalSizeText(), QStringLiteral("Total used size: %1 K").arg(list.totalSize() / 1024));
        // Each file holds headers besides its 1500-byte body, so the total exceeds 90000.
        QVERIFY(list.totalSize() > 60u * 1500u);
        // The entry id of a record decodes back to the folder it was listed from.
        QCOMPARE(EntryId::fromBytes(list.at(0).entryId)->folder, QStringList{MapiSession::kInbox});
    }

    void emptyFolderAndMissingFolder()
    {
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        FolderMessageList list;
        list.load(*session, session->folderId({MapiSession::kSentItems}));
        QCOMPARE(list.countText(), QStringLiteral("0 Messages"));
        QCOMPARE(list.totalSizeText(), QStringLiteral("Total used size: 0 K"));

        session->store().appendMessage(
            {MapiSession::kInbox},
            MailStoreFixture::message(QStringLiteral("kept"), QDateTime::currentDateTimeUtc()), false);
        // Rows loaded here must survive the failed load that follows.
        list.load(*session, session->folderId({MapiSession::kInbox}));
        try {
            // Either the folder lookup or the load may throw; the test only needs the code to be
            // MAPI_E_NOT_FOUND.
            list.load(*session, session->folderId({QStringLiteral("No Such Folder")}));
            QFAIL("a missing folder must not load");
        } catch (const MapiError& error) {
            QCOMPARE(error.code(), MAPI_E_NOT_FOUND);
        }
        QCOMPARE(subjects(list), QStringList{QStringLiteral("kept")}); // the previous rows stay
    }

    // An empty file (a copy cut short, a client's crash) leaves the rest of the folder listed, and is
    // named.
    void damagedFilesAreLeftOutAndNamed()
    {
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        session->store().appendMessage(
            {MapiSession::kSentItems},
            MailStoreFixture::message(QStringLiteral("Payslip"), QDateTime::currentDateTimeUtc()), true);
        // An empty file; the ":2,S" suffix is the Maildir flag part of the name.
        fixture.putFile(QStringLiteral("Sent Items"), {}, QStringLiteral("1765.empty:2,S"));
        FolderMessageList list;
        list.load(*session, session->sentItemsId());
        QCOMPARE(subjects(list), QStringList{QStringLiteral("Payslip")});
        // The count text uses "Messages" even for one.
        QCOMPARE(list.countText(), QStringLiteral("1 Messages"));
        QCOMPARE(list.unreadable().size(), 1);
        QVERIFY2(list.unreadable().at(0).startsWith(
                     QStringLiteral("Sent Items: the message \"1765.empty\" (0 bytes)")),
                 qPrintable(list.unreadable().at(0)));
    }

    void sortRules()
    {
        // The sort state is static, so a previous test could leave column 0 already chosen.
        FolderMessageList::resetSortState();
        const QDateTime day(QDate(2026, 12, 1), QTime(9, 0));
        FolderMessageList list;
        // Records are set through a load in real use; a session-free list is sorted here through a store.
        MailStoreFixture fixture;
        auto session = fixture.logOn();
        MessageStore& store = session->store();
        // Written on 1 December, arrived (delivery time) in another order; the date column sorts by arrival.
        const QString beta = store.appendMessage(
            {MapiSession::kInbox},
            MailStoreFixture::message(QStringLiteral("beta"), day, QByteArray(5000, 'b')), true);
        const QString alpha =
            store.appendMessage({MapiSession::kInbox},
                                MailStoreFixture::message(QStringLiteral("Alpha"), day.addSecs(60), "a",
                                                          QStringLiteral("slip.pdf"), QByteArray(100, 'p')),
                                false);
        QByteArray gammaText =
            MailStoreFixture::message(QStringLiteral("gamma"), day.addSecs(120), QByteArray(3000, 'g'));
        gammaText.replace("To: clerk@demo.example", "To: Aaron Ang <aaron@demo.example>");
        const QString gamma = store.appendMessage({MapiSession::kInbox}, gammaText, true);
        setArrival(fixture, gamma, day.addDays(1));
        setArrival(fixture, beta, day.addDays(2));
        setArrival(fixture, alpha, day.addDays(2).addSecs(30)); // the same minute as beta: equal
        list.load(*session, session->folderId({MapiSession::kInbox}));
        // The load orders by the Date header (beta 9:00, Alpha 9:01, gamma 9:02), not by arrival.
        QCOMPARE(subjects(list), (QStringList{"beta", "Alpha", "gamma"}));

        // The sort column starts at 0, so the first click there reverses: messages without attachments first.
        list.sortByColumn(0);
        // Alpha is the only message with an attachment, so on the reversed first click it ends up
        // last.
        QVERIFY(FolderMessageList::sortReversed());
        QCOMPARE(subjects(list).constLast(), QStringLiteral("Alpha"));
        list.sortByColumn(0);
        QCOMPARE(subjects(list).constFirst(), QStringLiteral("Alpha"));
        list.sortByColumn(1); // unread first
        // Choosing another column starts that column in its normal direction. Alpha is the one
        // unread message.
        QVERIFY(!FolderMessageList::sortReversed());
        QCOMPARE(subjects(list).constFirst(), QStringLiteral("Alpha"));
        list.sortByColumn(2); // subject, without regard to case
        QCOMPARE(subjects(list), (QStringList{"Alpha", "beta", "gamma"}));
        list.sortByColumn(2);
        QCOMPARE(subjects(list), (QStringList{"gamma", "beta", "Alpha"}));
        list.sortByColumn(3); // To, by the names shown
        QCOMPARE(subjects(list).constFirst(), QStringLiteral("gamma"));
        // The To column shows the display name where there is one, and the bare address otherwise.
        QCOMPARE(list.at(0).to, QStringLiteral("Aaron Ang"));
        QCOMPARE(list.at(1).to, QStringLiteral("clerk@demo.example"));
        list.sortByColumn(3);
        QCOMPARE(subjects(list).constLast(), QStringLiteral("gamma"));
        list.sortByColumn(4); // size
        // Ascending by size: Alpha (1-byte body and 100-byte attachment), gamma (3000), beta
        // (5000).
        QCOMPARE(subjects(list), (QStringList{"Alpha", "gamma", "beta"}));
        list.sortByColumn(5); // delivery date, to the minute
        // gamma arrived a day earlier. beta and Alpha compare equal, so only gamma's place is
        // checked.
        QCOMPARE(subjects(list).constFirst(), QStringLiteral("gamma"));
        // Sets column and direction directly instead of toggling by a click.
        list.sortBy(5, true);
        QCOMPARE(subjects(list).constLast(), QStringLiteral("gamma"));
        // Leaves the static state as a fresh test expects to find it.
        FolderMessageList::resetSortState();
    }

    void dateText()
    {
        const QDateTime midnight(QDate(2026, 12, 1), QTime(0, 0));
        // At exactly midnight only the short date is shown.
        QCOMPARE(FolderMessageList::dateText(midnight),
                 QLocale().toString(midnight.date(), QLocale::ShortFormat));
        // 3723 seconds is 1 h 2 min 3 s, so the text ends with the time 1:02:03 AM.
        QVERIFY(FolderMessageList::dateText(midnight.addSecs(3723)).endsWith(QStringLiteral("1:02:03 AM")));
        // An invalid date-time gives an empty text.
        QCOMPARE(FolderMessageList::dateText({}), QString());
    }
};

QTEST_GUILESS_MAIN(TestFolderMessageList)
#include "tst_FolderMessageList.moc"
