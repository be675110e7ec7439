/*
 * Drives the mailbox browser, the message viewer and the new-message window of the MAPI transport
 * against a Maildir fixture, and checks what each window shows and what the ScriptedOperator
 * records as said to the user. Store contents are laid down through a separate logon before a
 * window opens, so each window reads them as it would read real mail. Gate and SlowStore make
 * store work slow on purpose: work the window hands to another thread parks at a Gate, or waits on
 * a tick counter. Meanwhile a QTimer on the window's thread counts ticks, opens the gate, records
 * progress labels or presses Cancel. Ticks counted during such a wait show that the window's event
 * loop kept running.
 */
#include "MailStoreFixture.h"
#include "ScriptedOperator.h"
#include "TestFiles.h"
#include "transport/mapi/msgfile/OutlookMsgFile.h"
#include "transport/mapi/ui/TfrmMain.h"
#include "transport/mapi/ui/TfrmMessage.h"
#include "transport/mapi/ui/TfrmNewMess.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace quorvel;
using namespace quorvel::test;
using namespace quorvel::transport::mapi;
using namespace quorvel::transport::mapi::ui;

namespace {

// Returns the texts of a tree node's direct children, in order; a null node yields an empty list,
// since the loop tests node before each use.
QStringList childNames(QTreeWidgetItem* node)
{
    QStringList names;
    for (int i = 0; node && i < node->childCount(); ++i)
        names << node->child(i)->text(0);
    return names;
}

// Makes the named top-level folder current in the tree, as a user's click would; the tests rely on
// the window listing the folder in answer. A failed QVERIFY here returns from this helper only,
// but the failure is still recorded.
void selectFolder(TfrmMain& window, const QString& name)
{
    QTreeWidgetItem* node = window.folderNode({name});
    QVERIFY(node);
    window.twMailbox()->setCurrentItem(node);
}

// Selects a row of the message list, then runs the window's mouse-down handler by hand, because no
// real mouse event reaches it in a test; the tests rely on this to enable the row's menu actions.
void selectRow(TfrmMain& window, int row)
{
    window.lvMailbox()->selectRow(row);
    window.lvMailboxMouseDown();
}

// Reads one cell of the message list's model as a string. Pass Qt::ToolTipRole for column 1 to get
// the read state as "read" or "unread".
QString cell(TfrmMain& window, int row, int column, int role = Qt::DisplayRole)
{
    QAbstractItemModel* model = window.lvMailbox()->model();
    return model->data(model->index(row, column), role).toString();
}

// Where the store's work waits, off the window's thread, until the test lets it through: a slow server
// that answers only when told. Reached on the window's thread itself it cannot wait (nothing would let
// it through) and notes that instead.
class Gate {
public:
    // Called by the store's work. It blocks until setOpen(true), or for 20 seconds at most, and
    // returns either way, so a test that never opens the gate still ends.
    void pass()
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) {
            m_onWindowThread = true;
            return;
        }
        std::unique_lock lock(m_lock);
        // Set while the lock is held, so the test timers, which poll waiting(), act only while the
        // work is really parked here.
        m_waiting = true;
        // Only a broken test waits this long.
        m_openedOrClosed.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
        // Cleared whether the gate opened or the wait timed out, which stops the test timer from
        // counting and acting.
        m_waiting = false;
    }
    // Polled from the window's thread by the test timers; it takes the same lock as pass, so it
    // never reads the flag while it changes.
    bool waiting() const
    {
        const std::lock_guard lock(m_lock);
        return m_waiting;
    }
    // Opening lets waiting work through and makes every later pass return at once; setOpen(false)
    // closes the gate again for the next round. The lock is released before notify_all, so a woken
    // waiter can take it straight away.
    void setOpen(bool open)
    {
        {
            const std::lock_guard lock(m_lock);
            m_open = open;
        }
        m_openedOrClosed.notify_all();
    }
    // True once pass has run on the window's thread; the tests assert that it stays false, to show
    // the store work ran on another thread.
    bool reachedOnWindowThread() const { return m_onWindowThread; }

private:
    // Mutable so that the const waiting() can lock it.
    mutable std::mutex m_lock;
    std::condition_variable m_openedOrClosed;
    // m_waiting and m_open are read and written only under m_lock.
    bool m_waiting = false;
    bool m_open = false;
    // Written without taking m_lock; because it is atomic, it can still be read from any thread.
    std::atomic<bool> m_onWindowThread{false};
};

// The progress window of a background task, while it shows.
QProgressDialog* shownProgress()
{
    // Scans every top-level window and returns the first progress dialog that is visible. A dialog
    // that exists but is hidden gives nullptr.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* progress = qobject_cast<QProgressDialog*>(window); progress && progress->isVisible())
            return progress;
    // The test timers treat nullptr as "no dialog to read or cancel".
    return nullptr;
}

// A Maildir that hands a message over in small pieces, as a slow disk or server would: read off the
// window's thread, each piece goes only once that thread has ticked (ticks, counted by a timer of the test)
// since the one before, so that opening a few megabytes takes long enough to watch and to cancel however
// fast the machine, and a window thread that froze shows as missing ticks, not as a race.
class SlowStore final : public MessageStore {
public:
    // listing: where a folder's listing waits, when given.
    SlowStore(std::unique_ptr<MessageStore> store, const std::atomic<int>* ticks, Gate* listing = nullptr)
        : m_store(std::move(store)), m_ticks(ticks), m_listing(listing)
    {
    }

    // Every call except listing and reading goes unchanged to the wrapped store.
    QString uri() const override { return m_store->uri(); }
    QList<StoreFolder> subfolders(const QStringList& parent) override { return m_store->subfolders(parent); }
    void createFolder(const QStringList& path) override { m_store->createFolder(path); }
    bool folderExists(const QStringList& path) override { return m_store->folderExists(path); }
    // When a gate was given, the listing first waits there, then lists from the wrapped store;
    // with no gate it is a plain pass-through.
    QList<StoredMessage> messages(const QStringList& folder) override
    {
        if (m_listing)
            m_listing->pass();
        return m_store->messages(folder);
    }
    using MessageStore::readMessage;
    // Reads the whole message from the wrapped store at once, then gives the size and hands the
    // bytes to the sink in 64 KiB pieces, each one after a fresh tick.
    void readMessage(const QStringList& folder, const QString& key, MessageSink& sink) override
    {
        const QByteArray bytes = m_store->readMessage(folder, key);
        // The sink learns the total before the first piece arrives.
        sink.expect(bytes.size());
        // At 64 KiB, a 4 MiB message arrives as 64 pieces. That takes at least 64 ticks of a
        // test's 10 ms timer, so the read lasts some 640 ms however fast the machine is.
        constexpr qsizetype kPiece = 64 * 1024;
        // A frozen window thread would hold the open this long in all; the test then fails on the ticks.
        const QDeadlineTimer deadline(10000);
        // An empty message never enters the loop: the sink gets a size of 0 and no append.
        for (qsizetype at = 0; at < bytes.size(); at += kPiece) {
            // The deadline covers the whole read, not each piece. Once 10 s have gone, waitForTick
            // returns at once and the remaining pieces go without waiting.
            waitForTick(deadline);
            // The last piece is the remainder: 100 KiB would go as 64 KiB, then 36 KiB.
            sink.append(bytes.constData() + at, std::min(kPiece, bytes.size() - at));
        }
    }
    QString appendMessage(const QStringList& folder, const QByteArray& content, bool seen) override
    {
        return m_store->appendMessage(folder, content, seen);
    }
    void setSeen(const QStringList& folder, const QString& key, bool seen) override
    {
        m_store->setSeen(folder, key, seen);
    }
    void deleteMessage(const QStringList& folder, const QString& key) override
    {
        m_store->deleteMessage(folder, key);
    }
    QString moveMessage(const QStringList& folder, const QString& key, const QStringList& target,
                        bool seen) override
    {
        return m_store->moveMessage(folder, key, target, seen);
    }

private:
    // Waits until the tick counter differs from the value it had on entry, polling every
    // millisecond, or until the deadline has expired.
    void waitForTick(const QDeadlineTimer& deadline) const
    {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            return; // read on the window's thread itself: nothing ticks meanwhile
        // A snapshot of the counter; any change counts as a tick, not only a step of one.
        const int seen = m_ticks->load();
        while (m_ticks->load() == seen && !deadline.hasExpired())
            QThread::msleep(1);
    }

    // Owned: the wrapped store lives and dies with this one.
    std::unique_ptr<MessageStore> m_store;
    // Not owned; the counter belongs to the test and must outlive this store.
    const std::atomic<int>* m_ticks;
    // Optional and not owned; when null, listings never wait.
    Gate* m_listing;
};

// The content is random, so the saved attachment can equal the original only if every byte made
// the round trip.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // Fills size / 4 words of 32 bits. That covers the whole buffer when size is a multiple of 4,
    // as the 3 MiB used below is.
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

} // namespace

// Each test slot builds its own fixture, operator and windows.
class TestMailboxWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A browser round trip: the folder tree, the list columns and the status bar, then marking a
    // message read, deleting one and logging off.
    void browserListsMarksAndDeletes()
    {
        MailStoreFixture fixture;
        ScriptedOperator op;
        {
            // Two messages put into the Inbox before the browser opens, one read, one with an attachment.
            ScriptedOperator quiet;
            // The setup logs on with a separate, quiet operator, so its own messages never reach
            // op, whose record must stay empty. The session ends with this block, before the
            // window logs on to the same store.
            auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, quiet,
                                              MapiSession::realStores());
            // A fixed UTC time keeps the dates and the row order independent of the clock.
            const QDateTime day(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
            // Seen is true here and false for the payslip, which gives one read row and one unread
            // row.
            session->store().appendMessage({MapiSession::kInbox},
                                           MailStoreFixture::message(QStringLiteral("Welcome"), day), true);
            session->store().appendMessage(
                {MapiSession::kInbox},
                MailStoreFixture::message(QStringLiteral("Payslip 202612"), day.addSecs(60), "See attached",
                                          QStringLiteral("slip.pdf"), QByteArray(3000, 'p')),
                false);
        }
        // Built with the default profile, the window logs on by itself, so the buttons checked
        // next already reflect an open session.
        TfrmMain window(op, fixture.profiles());
        QVERIFY(window.windowTitle().startsWith(QStringLiteral("Save Attachments and Messages")));
        QVERIFY(!window.btLogOn()->isEnabled());
        QVERIFY(window.btLogOff()->isEnabled());
        QVERIFY(window.sbNewMessage()->isEnabled());
        // The store's root node is labelled Mailbox. Inbox must be its first child; the other
        // folders only need to be present.
        QTreeWidgetItem* root = window.twMailbox()->topLevelItem(0);
        QCOMPARE(root->text(0), QStringLiteral("Mailbox"));
        QCOMPARE(childNames(root).first(), QStringLiteral("Inbox"));
        for (const char* folder : {"Outbox", "Sent Items", "Deleted Items"})
            QVERIFY(childNames(root).contains(QLatin1String(folder)));

        selectFolder(window, QStringLiteral("Inbox"));
        // The columns used here are: 1 holds the read state in its tooltip, 2 the subject, 3 To, 4
        // the size in K, 5 the date.
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 2);
        QCOMPARE(cell(window, 0, 2), QStringLiteral("Welcome"));
        // The fixture's To header is a bare address, so the bare address is what the column shows.
        QCOMPARE(cell(window, 0, 3), QStringLiteral("clerk@demo.example"));
        QCOMPARE(cell(window, 1, 4), QStringLiteral("4K"));
        // Row 1 is the payslip, which was stored with seen false.
        QCOMPARE(cell(window, 1, 1, Qt::ToolTipRole), QStringLiteral("unread"));
        // The count reads "<n> Messages" for any n, including the 1 checked after the delete.
        QCOMPARE(window.statusCount()->text(), QStringLiteral("2 Messages"));
        QVERIFY(window.statusSize()->text().startsWith(QStringLiteral("Total used size: ")));
        // A folder of many thousands is counted whole in the status bar, not cut off at a fixed width.
        window.show();
        // The label's width only settles once the window is laid out on screen, so the window is
        // shown before the width check.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A long count is set by hand; QTRY_VERIFY then gives the layout time to widen the label
        // to its full size hint.
        window.statusCount()->setText(QStringLiteral("100000 Messages"));
        QTRY_VERIFY(window.statusCount()->width() >= window.statusCount()->sizeHint().width());
        window.statusCount()->setText(QStringLiteral("2 Messages"));
        QCOMPARE(window.lvMailbox()->model()->headerData(3, Qt::Horizontal).toString(), QStringLiteral("To"));
        QCOMPARE(window.lvMailbox()->model()->headerData(4, Qt::Horizontal).toString(),
                 QStringLiteral("Size K"));
        QCOMPARE(window.lvMailbox()->model()->headerData(5, Qt::Horizontal).toString(),
                 QStringLiteral("Date"));

        // With no row selected, the marking action is disabled.
        QVERIFY(!window.MarkasREADUnread1()->isEnabled());
        selectRow(window, 1);
        QVERIFY(window.MarkasREADUnread1()->isEnabled() && window.Delete1()->isEnabled());
        // After the click, the unread row shows as read.
        window.MarkasREADUnread1Click();
        QCOMPARE(cell(window, 1, 1, Qt::ToolTipRole), QStringLiteral("read"));
        selectRow(window, 0);
        window.Delete1Click(); // without asking
        // The deleted Welcome row is gone, and the payslip moves up to row 0.
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 1);
        QCOMPARE(cell(window, 0, 2), QStringLiteral("Payslip 202612"));
        QCOMPARE(window.statusCount()->text(), QStringLiteral("1 Messages"));
        // The record is still empty, so the delete asked the operator nothing.
        QCOMPARE(op.shown(), QStringList());

        // Logging off empties the tree and returns the buttons to their logged-off state.
        window.btLogOffClick();
        QVERIFY(window.btLogOn()->isEnabled());
        QVERIFY(!window.sbNewMessage()->isEnabled());
        QCOMPARE(window.twMailbox()->topLevelItemCount(), 0);
    }

    // Payslips all have one subject: the To column tells them apart, and sorts.
    void toColumnSortsAndDamagedFilesAreNamedOnce()
    {
        MailStoreFixture fixture;
        {
            // fixture.logOn gives a session without a window; it closes at the end of this block.
            auto session = fixture.logOn();
            const QDateTime day(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
            // Two recipients under one subject, added in the order that an ascending To sort must
            // reverse.
            for (const char* to : {"Tan Ah Kow <tan@demo.example>", "Abu Bakar <abu@demo.example>"})
                session->store().appendMessage(
                    {MapiSession::kSentItems},
                    MailStoreFixture::messageTo(QLatin1String(to), QStringLiteral("Payslip 202612"), day),
                    true);
        }
        // An empty file with a Maildir info suffix in Sent Items. It cannot be read as a message,
        // so the listing must skip it and warn.
        fixture.putFile(QStringLiteral("Sent Items"), {}, QStringLiteral("1765.empty:2,S"));
        ScriptedOperator op;
        TfrmMain window(op, fixture.profiles());
        selectFolder(window, QStringLiteral("Sent Items"));
        // Only the two good messages are listed.
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 2);
        // takeShown also empties the record, so the check after the reload sees only what the
        // reload said.
        const QStringList shown = op.takeShown();
        QCOMPARE(shown.size(), 1);
        // The warning quotes the file by its name without the info suffix, and says the rest of
        // the folder was listed.
        QVERIFY2(shown.at(0).startsWith(QStringLiteral(
                     "warn: The rest of the folder is listed; 1 message(s) could not be read")) &&
                     shown.at(0).contains(QStringLiteral("\"1765.empty\"")),
                 qPrintable(shown.at(0)));

        // The first click on the To column sorts by display name ascending; a second click
        // reverses the order.
        window.lvMailboxColumnClick(3);
        // When the To header has a display name, only that name shows.
        QCOMPARE(cell(window, 0, 3), QStringLiteral("Abu Bakar"));
        QCOMPARE(cell(window, 1, 3), QStringLiteral("Tan Ah Kow"));
        window.lvMailboxColumnClick(3);
        QCOMPARE(cell(window, 0, 3), QStringLiteral("Tan Ah Kow"));

        // A reload (after marking) does not say it again.
        selectRow(window, 0);
        // Marking reloads the folder, which meets the damaged file again; the warning must not be
        // repeated.
        window.MarkasREADUnread1Click();
        QCOMPARE(op.shown(), QStringList());
    }

    void logonFailureIsShownOnce()
    {
        // The temporary directory is empty, so the profiles file named inside it does not exist
        // and the logon with the default profile fails.
        QTemporaryDir dir;
        ScriptedOperator op;
        TfrmMain window(op, MailProfiles(dir.filePath(QStringLiteral("profiles.ini"))));
        // Exactly one message is recorded, and it is the logon error.
        QCOMPARE(op.shown().size(), 1);
        QVERIFY2(op.shown().at(0).startsWith(QStringLiteral("error: The logon did not succeed")),
                 qPrintable(op.shown().at(0)));
        // After the failure the window stays in its logged-off state, so the user can try again.
        QVERIFY(window.btLogOn()->isEnabled());
        QVERIFY(!window.btLogOff()->isEnabled());
        QVERIFY(!window.sbNewMessage()->isEnabled());
    }

    // Opening the store takes as long as the server: the window's thread keeps running meanwhile, and the
    // folder tree shows once it is open. Cancel leaves no session and says nothing.
    void logonKeepsTheWindowAnswering()
    {
        MailStoreFixture fixture;
        ScriptedOperator op;
        Gate opening;
        // The store opener given to the window parks at the gate, then opens the fixture's real
        // store; the gate notes whether this ran on the window's thread.
        const auto opener = [&opening](const MailProfile& profile, const QString& password) {
            opening.pass();
            return MapiSession::realStores()(profile, password);
        };
        int ticksWhileOpening = 0;
        bool cancel = false;
        QTimer watch;
        // Runs on the window's thread every 10 ms and does anything only while the opener waits,
        // so its count proves the event loop ran during the logon.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!opening.waiting())
                return;
            ++ticksWhileOpening;
            QProgressDialog* progress = shownProgress();
            // In a round without cancel, the fifth tick opens the gate and the logon completes.
            if (!cancel && ticksWhileOpening >= 5) {
                opening.setOpen(true);
            } else if (cancel && progress && !progress->wasCanceled()) {
                // wasCanceled guards this, so Cancel is pressed once per dialog, not on every
                // tick.
                progress->cancel();
                // Let through once the task has seen Cancel (it looks every 100 ms).
                QTimer::singleShot(500, [&opening] { opening.setOpen(true); });
            }
        });
        watch.start(10);

        {
            // The constructor returns only when the logon is over, so every tick counted happened
            // while it ran.
            TfrmMain window(op, fixture.profiles(), {}, opener);
            QVERIFY(!opening.reachedOnWindowThread());
            // At least five ticks, since the gate opened on the fifth.
            QVERIFY2(ticksWhileOpening >= 5, qPrintable(QString::number(ticksWhileOpening)));
            QVERIFY(window.session());
            QVERIFY(childNames(window.folderNode({})).contains(MapiSession::kSentItems));
            QVERIFY(window.btLogOff()->isEnabled() && !window.btLogOn()->isEnabled());
        }

        // Closed again, so that the second logon also parks.
        opening.setOpen(false);
        cancel = true;
        // Same opener, but in this round the timer cancels the progress window; the gate opens 500
        // ms later so the parked work can end.
        TfrmMain window(op, fixture.profiles(), {}, opener);
        QVERIFY(!window.session());
        QCOMPARE(window.twMailbox()->topLevelItemCount(), 0);
        QVERIFY(window.btLogOn()->isEnabled() && !window.btLogOff()->isEnabled());
        QVERIFY(!window.sbNewMessage()->isEnabled());
        // The record was never emptied, so this shows nothing was said in either round.
        QCOMPARE(op.shown(), QStringList());
    }

    // A folder the store lists slowly: the window's thread keeps running while the listing waits, the
    // rows show once it is through. Cancel leaves the folder unlisted and unselected; a click lists it.
    void listingKeepsTheWindowAnswering()
    {
        MailStoreFixture fixture;
        {
            auto session = fixture.logOn();
            const QDateTime day(QDate(2026, 12, 1), QTime(8, 30), Qt::UTC);
            // Three unread Inbox messages and one read message in Sent Items, so the two listings
            // can be told apart.
            for (int i = 0; i < 3; ++i)
                session->store().appendMessage(
                    {MapiSession::kInbox},
                    MailStoreFixture::message(QStringLiteral("Slip %1").arg(i), day.addSecs(i)), false);
            session->store().appendMessage({MapiSession::kSentItems},
                                           MailStoreFixture::message(QStringLiteral("Sent"), day), true);
        }
        ScriptedOperator op;
        // Passed to SlowStore, but no timer in this test advances it.
        std::atomic<int> ticks{0};
        Gate listing;
        listing.setOpen(true); // the logon's own reading goes through
        // The window runs on a SlowStore, so every listing made after the logon waits at the gate.
        TfrmMain window(op, fixture.profiles(), {},
                        [&ticks, &listing](const MailProfile& profile, const QString& password) {
                            return std::make_unique<SlowStore>(MapiSession::realStores()(profile, password),
                                                               &ticks, &listing);
                        });
        // With no delay, the progress window is already up while the listing waits, so its label
        // can be read.
        window.setProgressDelay(0);
        // Closed after the logon, so the next listing parks.
        listing.setOpen(false);
        QVERIFY(!listing.reachedOnWindowThread());

        int ticksWhileListing = 0;
        QStringList labels;
        bool cancel = false;
        QTimer watch;
        // The same scheme as the logon test, plus a record of each distinct label of the progress
        // window.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!listing.waiting())
                return;
            ++ticksWhileListing;
            QProgressDialog* progress = shownProgress();
            // Only changes are added, so a label that stays up over many ticks appears once.
            if (progress && (labels.isEmpty() || labels.last() != progress->labelText()))
                labels << progress->labelText();
            if (!cancel && ticksWhileListing >= 5) {
                listing.setOpen(true);
            } else if (cancel && progress && !progress->wasCanceled()) {
                progress->cancel();
                QTimer::singleShot(500, [&listing] { listing.setOpen(true); });
            }
        });
        watch.start(10);

        // Selecting the Inbox starts a listing that parks until the fifth tick.
        selectFolder(window, MapiSession::kInbox);
        QVERIFY(!listing.reachedOnWindowThread());
        QVERIFY2(ticksWhileListing >= 5, qPrintable(QString::number(ticksWhileListing)));
        QVERIFY(!labels.isEmpty());
        // Every label seen during the wait names the listing.
        for (const QString& label : std::as_const(labels))
            QVERIFY2(label.startsWith(QLatin1String("Listing messages")), qPrintable(label));
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 3);
        QCOMPARE(window.statusCount()->text(), QStringLiteral("3 Messages"));

        // Cancelled while the store has not answered: neither the Inbox's rows nor any of the Sent Items,
        // nothing said.
        listing.setOpen(false);
        cancel = true;
        // The timer cancels this listing; the gate opens 500 ms later, which lets the work end.
        selectFolder(window, MapiSession::kSentItems);
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 0);
        // The status count is hidden after the cancel, not left showing the Inbox's number.
        QVERIFY(window.statusCount()->isHidden());
        // The tree ends with nothing selected.
        QVERIFY(window.twMailbox()->selectedItems().isEmpty());
        QCOMPARE(op.shown(), QStringList());
        cancel = false;
        // With cancel cleared and the tick count already past five, the timer opens the gate at
        // once if this listing parks, so Sent Items lists.
        selectFolder(window, MapiSession::kSentItems);
        QCOMPARE(window.lvMailbox()->model()->rowCount(), 1);
        QCOMPARE(window.statusCount()->text(), QStringLiteral("1 Messages"));
    }

    void viewerShowsAndSaves()
    {
        ScriptedOperator op;
        // A message with no properties at all shows the viewer's fallback texts.
        TfrmMessage empty(op);
        empty.showMessage(MessageView(MapiMessage{}));
        QCOMPARE(empty.lbMessageClass()->text(), QStringLiteral("Not Defined"));
        QCOMPARE(empty.lbMessageSubject()->text(), QStringLiteral("No Subject"));
        QCOMPARE(empty.lbMessageSender()->text(), QString());
        QCOMPARE(empty.lbMessageAttachments()->text(), QStringLiteral("False"));
        QCOMPARE(empty.windowTitle(), QStringLiteral("One Message"));

        MailStoreFixture fixture;
        auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          MapiSession::realStores());
        const QByteArray pdf(1500, 'p');
        const QDateTime written(QDate(2026, 12, 28), QTime(17, 5, 9), Qt::UTC);
        QByteArray text = MailStoreFixture::message(QStringLiteral("Payslip: 12/2026"), written, "Dear clerk",
                                                    QStringLiteral("slip.pdf"), pdf);
        // Rewrites the fixture's To header to carry a display name and adds a Cc line after it, so
        // both labels have something to show.
        text.replace("To: clerk@demo.example", "To: Clerk One <clerk@demo.example>\r\nCc: hr@demo.example");
        const QString key = session->store().appendMessage({MapiSession::kInbox}, text, false);
        // An entry is made of the store's URI, the folder path and the message key.
        const EntryId entry{session->store().uri(), {MapiSession::kInbox}, key};
        TfrmMessage viewer(op);
        QCOMPARE(viewer.OpenMessage(*session, entry), TfrmMessage::Opened::Yes);
        QVERIFY(session->isRead(entry)); // opening marks it read
        QCOMPARE(viewer.lbMessageClass()->text(), QStringLiteral("IPM.Note"));
        QCOMPARE(viewer.lbMessageSubject()->text(), QStringLiteral("Payslip: 12/2026"));
        QCOMPARE(viewer.lbMessageSender()->text(), QStringLiteral("sender@demo.example"));
        QCOMPARE(viewer.lbMessageTo()->text(), QStringLiteral("Clerk One <clerk@demo.example>"));
        QCOMPARE(viewer.lbMessageCc()->text(), QStringLiteral("hr@demo.example"));
        // The date label uses the same formatting as the list's date column, in local time.
        QCOMPARE(viewer.lbMessageDate()->text(), FolderMessageList::dateText(written.toLocalTime()));
        QVERIFY(!viewer.lbMessageDate()->text().isEmpty());
        QCOMPARE(viewer.lbMessageAttachments()->text(), QStringLiteral("1"));
        QVERIFY(viewer.MessageBody()->toPlainText().contains(QStringLiteral("Dear clerk")));
        QCOMPARE(viewer.lbAttachments()->count(), 1);
        // The 1500-byte attachment is shown as 1 K.
        QCOMPARE(viewer.lbAttachments()->item(0)->text(), QStringLiteral("slip.pdf -> 1 K"));

        // Save stays disabled until an attachment is selected.
        QVERIFY(!viewer.bgSave()->isEnabled());
        viewer.lbAttachments()->setCurrentRow(0);
        QVERIFY(viewer.bgSave()->isEnabled());
        QTemporaryDir dir;
        // Presets the file name that the save step uses instead of asking the user.
        viewer.setSaveAnswer(dir.filePath(QStringLiteral("saved.pdf")));
        viewer.bgSaveClick();
        // The saved file equals, byte for byte, the 1500 bytes that went in.
        QCOMPARE(readBytes(dir.filePath(QStringLiteral("saved.pdf"))), pdf);

        viewer.setSaveAnswer(dir.filePath(QStringLiteral("saved.msg")));
        viewer.btSaveMessageClick();
        // Read back as a .msg file, the saved message keeps its subject and its one attachment.
        const MapiMessage saved = OutlookMsgFile::read(dir.filePath(QStringLiteral("saved.msg")));
        QCOMPARE(saved.properties.string(PR_SUBJECT_W), QStringLiteral("Payslip: 12/2026"));
        QCOMPARE(saved.attachments.size(), 1);

        // An empty Subject field shows as none, and the window keeps its size whatever it shows.
        const QSize size = viewer.size();
        // Equal minimum and maximum sizes mean the viewer's size is fixed.
        QCOMPARE(viewer.minimumSize(), viewer.maximumSize());
        // The To value is 40 x's followed by "@demo.example; " 20 times, 340 characters in all,
        // and the Subject header is empty; this tests both the fallback text and the fixed size.
        const QString blank = session->store().appendMessage(
            {MapiSession::kInbox},
            MailStoreFixture::messageTo(QString(40, u'x') + QStringLiteral("@demo.example; ").repeated(20),
                                        QStringLiteral(""), written),
            false);
        QCOMPARE(viewer.OpenMessage(*session, {session->store().uri(), {MapiSession::kInbox}, blank}),
                 TfrmMessage::Opened::Yes);
        QCOMPARE(viewer.lbMessageSubject()->text(), QStringLiteral("No Subject"));
        viewer.show();
        // Showing the message with the long To line leaves the window at its earlier size.
        QCOMPARE(viewer.size(), size);
        QCOMPARE(op.shown(), QStringList());
    }

    // A message of a few megabytes read slowly: the window's thread keeps running while it opens, the
    // progress window counts the megabytes, the viewer then shows the message, and its attachment saves
    // byte for byte; Cancel in the progress window stops the open and leaves the message as it was.
    void largeMessageOpensWithProgress()
    {
        ScriptedOperator op;
        MailStoreFixture fixture;
        // What the window's thread saw while the message opened: timer ticks and progress windows.
        std::atomic<int> ticks{0};
        // Every read goes through a SlowStore, whose pieces wait for ticks of the timer below.
        auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          [&ticks](const MailProfile& profile, const QString& password) {
                                              return std::make_unique<SlowStore>(
                                                  MapiSession::realStores()(profile, password), &ticks);
                                          });
        // A random attachment of 3 MiB.
        const QByteArray pdf = randomBytes(3 * 1024 * 1024);
        const QString key = session->store().appendMessage(
            {MapiSession::kInbox},
            MailStoreFixture::message(QStringLiteral("Archive"), QDateTime::currentDateTimeUtc(), "All of it",
                                      QStringLiteral("archive.pdf"), pdf),
            false);
        const EntryId entry{session->store().uri(), {MapiSession::kInbox}, key};

        QStringList labels;
        bool cancel = false;
        // The viewer whose progress dialog the timer looks for; it stays null until a viewer is
        // built.
        TfrmMessage* opening = nullptr;
        QTimer watch;
        // Unlike the timers of the listing tests, this one advances ticks on every run, and
        // SlowStore hands over each next piece only after it does.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            ++ticks;
            // findChild searches the viewer's children, which is where its progress dialog is
            // found.
            auto* progress = opening ? opening->findChild<QProgressDialog*>() : nullptr;
            if (!progress || !progress->isVisible())
                return;
            if (labels.isEmpty() || labels.last() != progress->labelText())
                labels << progress->labelText();
            // In the cancel round, the first dialog that shows is cancelled on the next tick.
            if (cancel)
                progress->cancel();
        });
        watch.start(10);

        TfrmMessage viewer(op);
        opening = &viewer;
        QCOMPARE(viewer.OpenMessage(*session, entry), TfrmMessage::Opened::Yes);
        QVERIFY2(ticks > 20, qPrintable(QString::number(ticks.load()))); // the window never froze
        QVERIFY(!labels.isEmpty());
        // The label counts megabytes read, as a single digit, against a total of 4 MB, which is
        // what the stored message comes to with its attachment included.
        static const QRegularExpression counted(QStringLiteral(
            "^(Opening message|Reading the message's parts|Reading the attachments): \\d of 4 MB$"));
        for (const QString& label : std::as_const(labels))
            QVERIFY2(counted.match(label).hasMatch() || label == QStringLiteral("Opening message..."),
                     qPrintable(label));
        QCOMPARE(viewer.lbMessageSubject()->text(), QStringLiteral("Archive"));
        // 3 MiB is 3,145,728 bytes, which is 3,072 K, shown with a thousands separator.
        QCOMPARE(viewer.lbAttachments()->item(0)->text(), QStringLiteral("archive.pdf -> 3,072 K"));
        QVERIFY(session->isRead(entry));

        QTemporaryDir dir;
        viewer.lbAttachments()->setCurrentRow(0);
        viewer.setSaveAnswer(dir.filePath(QStringLiteral("archive.pdf")));
        viewer.bgSaveClick();
        // The attachment saves byte for byte, even though it came in through the slow, piecewise
        // read.
        QVERIFY(readBytes(dir.filePath(QStringLiteral("archive.pdf"))) == pdf);
        viewer.setSaveAnswer(dir.filePath(QStringLiteral("archive.msg")));
        viewer.btSaveMessageClick();
        const MapiMessage saved = OutlookMsgFile::read(dir.filePath(QStringLiteral("archive.msg")));
        QCOMPARE(saved.attachments.size(), 1);
        // The .msg copy holds the same attachment bytes.
        QVERIFY(saved.attachments.first().properties.binary(PR_ATTACH_DATA_BIN) == pdf);

        // Cancelled: nothing shown, nothing said, the message as it was.
        session->setReadFlag(entry, false);
        // The message was reset to unread just before this, so the check below shows that a
        // cancelled open does not mark it read.
        TfrmMessage cancelled(op);
        // With no delay, the timer meets the progress window early in the read and cancels it
        // there.
        cancelled.setProgressDelay(0);
        opening = &cancelled;
        labels.clear();
        cancel = true;
        // A cancelled open reports Cancelled and fills no labels.
        QCOMPARE(cancelled.OpenMessage(*session, entry), TfrmMessage::Opened::Cancelled);
        QVERIFY(!labels.isEmpty());
        QCOMPARE(cancelled.lbMessageSubject()->text(), QString());
        QVERIFY(!session->isRead(entry));
        QCOMPARE(op.shown(), QStringList());
    }

    // Once its bytes are in, a message of many parts takes a while (a second here) to be read into parts
    // and to have its attachments sized: the progress window says so, and Cancel stops that too.
    void cancelStopsTheReadingOfParts()
    {
        ScriptedOperator op;
        MailStoreFixture fixture;
        auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          MapiSession::realStores());
        // Built by hand: one multipart message of 40000 small base64 parts. Its bytes come in
        // quickly, but splitting it into parts and sizing them is slow.
        QByteArray bytes = "Subject: Every payslip\r\nMIME-Version: 1.0\r\n"
                           "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
        for (int i = 0; i < 40000; ++i)
            bytes += "--b\r\nContent-Type: application/pdf; name=p" + QByteArray::number(i) +
                     ".pdf\r\nContent-Transfer-Encoding: base64\r\n\r\nJVBERi0xLjQK\r\n";
        // The closing boundary ends the multipart body.
        bytes += "--b--\r\n";
        const QString key = session->store().appendMessage({MapiSession::kInbox}, bytes, false);
        const EntryId entry{session->store().uri(), {MapiSession::kInbox}, key};

        QStringList labels;
        TfrmMessage viewer(op);
        viewer.setProgressDelay(0);
        QTimer watch;
        // Cancels as soon as the label names one of the two phases that follow the arrival of the
        // bytes, so the open is stopped while the message is being split, not while it is read.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            auto* progress = viewer.findChild<QProgressDialog*>();
            if (!progress || !progress->isVisible())
                return;
            if (labels.isEmpty() || labels.last() != progress->labelText())
                labels << progress->labelText();
            if (progress->labelText().startsWith(QLatin1String("Reading the")))
                progress->cancel();
        });
        watch.start(10);
        QCOMPARE(viewer.OpenMessage(*session, entry), TfrmMessage::Opened::Cancelled);
        QVERIFY(!labels.isEmpty());
        // The last label recorded is the phase that was cancelled.
        QVERIFY2(labels.last().startsWith(QLatin1String("Reading the message's parts: ")) ||
                     labels.last().startsWith(QLatin1String("Reading the attachments: ")),
                 qPrintable(labels.join(u'|')));
        QCOMPARE(viewer.lbMessageSubject()->text(), QString());
        QVERIFY(!session->isRead(entry));
        QCOMPARE(op.shown(), QStringList());
    }

    // An empty subject gives a fixed default name. In the separators row, the colon, the slash and
    // the backslash each become an underscore, spaces stay, and .msg is added.
    void proposedFileNames_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("name");
        QTest::newRow("no subject") << QString() << "MAPI_MESSAGE_FROM_BRALTE.msg";
        QTest::newRow("separators") << "Payslip: 12/2026 \\ A"
                                    << "Payslip_ 12_2026 _ A.msg";
    }
    // Data-driven: runs once for each row above.
    void proposedFileNames()
    {
        QFETCH(QString, subject);
        QFETCH(QString, name);
        QCOMPARE(MessageView::proposedFileName(subject), name);
    }

    void newMessageWindow()
    {
        MailStoreFixture fixture;
        ScriptedOperator op;
        auto session = MapiSession::logon(fixture.profiles(), MailProfiles::kDefaultProfile, op,
                                          MapiSession::realStores());
        // The window opens with a sample subject and body already filled in.
        TfrmNewMess window(op, *session);
        QCOMPARE(window.windowTitle(), QStringLiteral("Untitled - Message (Plain Text)"));
        QCOMPARE(window.ebSuubject()->text(), QStringLiteral("Test Me Now"));
        QCOMPARE(window.MessageBody()->toPlainText(), QStringLiteral("This is test only!"));

        // Return in a field never sends, and the untouched samples are asked about first.
        window.show();
        window.ebTo()->setText(QStringLiteral("a@demo.example"));
        // Return is pressed in the To field, then in the Subject field; neither may trigger the
        // send.
        for (QWidget* field :
             {static_cast<QWidget*>(window.ebTo()), static_cast<QWidget*>(window.ebSuubject())}) {
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
        }
        // The window is still open, and the operator was told nothing.
        QVERIFY(window.isVisible());
        QCOMPARE(op.takeShown(), QStringList());
        // Answers no to the next question, so the send stops at the sample-text prompt.
        op.answerNext(false);
        window.sbSendClick();
        // The prompt is recorded with the prefix "ask: ", and after the refusal the window stays
        // open.
        QCOMPARE(op.takeShown(), QStringList{QStringLiteral("ask: ") + TfrmNewMess::sampleTextQuestion()});
        QVERIFY(window.isVisible());
        // Cleared, so that the next send meets the missing-recipient check.
        window.ebTo()->clear();

        window.ebSuubject()->setText(QStringLiteral(" Hello "));
        // The title follows the subject, trimmed of spaces, with the plain-text suffix.
        QCOMPARE(window.windowTitle(), QStringLiteral("Hello (Plain Text)"));
        window.sbSendClick();
        QCOMPARE(op.takeShown(), QStringList{QStringLiteral("info: Recipient To is missing!")});
        // A subject of spaces only counts as missing.
        window.ebSuubject()->setText(QStringLiteral("   "));
        window.ebTo()->setText(QStringLiteral("a@demo.example"));
        window.sbSendClick();
        QCOMPARE(op.takeShown(), QStringList{QStringLiteral("info: Subject is missing!")});
    }

    // A profile without SENDER would send without From and with an empty envelope sender: refused
    // before the message is even saved.
    void newMessageNeedsTheProfilesSender()
    {
        // The fixture is built with an SMTP server URL.
        MailStoreFixture fixture(QStringLiteral("smtp://127.0.0.1:9"));
        MailProfile profile = fixture.profiles().get(MailProfiles::kDefaultProfile);
        // The default profile is saved again with its sender cleared.
        profile.sender.clear();
        fixture.saveProfile(profile);
        ScriptedOperator op;
        auto session = fixture.logOn();
        TfrmNewMess window(op, *session);
        window.ebTo()->setText(QStringLiteral("a@demo.example"));
        // The recipient and the sample texts are in place, yet only the error is recorded, so the
        // missing sender is caught before the sample-text question is asked.
        window.sbSendClick();
        const QStringList shown = op.takeShown();
        QCOMPARE(shown.size(), 1);
        // The error names the missing SENDER setting and quotes the profile's name.
        QVERIFY2(shown.at(0).startsWith(QStringLiteral("error: ")) &&
                     shown.at(0).contains(QStringLiteral("SENDER")) &&
                     shown.at(0).contains(QStringLiteral("\"Default\"")),
                 qPrintable(shown.at(0)));
        // Neither Outbox nor Sent Items gained a message, so nothing was stored.
        QCOMPARE(session->store().messages({MapiSession::kOutbox}).size(), 0);
        QCOMPARE(session->store().messages({MapiSession::kSentItems}).size(), 0);
    }
};

// Creates the QApplication that the widgets need and runs every test slot; the .moc include that
// follows is needed because this Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestMailboxWindows)
#include "tst_MailboxWindows.moc"
