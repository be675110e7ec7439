// QUORVEL_NEEDS_DOVECOT
#include "DovecotTestServer.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/store/ImapStore.h"
#include "transport/mapi/store/MaildirStore.h"
#include "transport/mapi/store/StoreAddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <arpa/inet.h>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace quorvel::transport::mapi;
using quorvel::test::DovecotTestServer;

namespace {

// Folder paths are lists of names, one per level. `kNested` is two levels deep.
const QStringList kInbox{QStringLiteral("Inbox")};
const QStringList kSent{QStringLiteral("Sent Items")};
const QStringList kDeleted{QStringLiteral("Deleted Items")};
const QStringList kDrafts{QStringLiteral("Drafts")};
const QStringList kNested{QStringLiteral("Projects"), QStringLiteral("2026")};

QByteArray message(const QByteArray& subject, const QByteArray& body)
{
    return "From: Payroll <payroll@example.com>\r\n"
           "To: =?UTF-8?Q?J=C3=BCrgen?= <juergen@example.com>\r\n"
           "Subject: " +
           subject +
           "\r\n"
           "Message-ID: <" +
           subject.toLower().replace(' ', '-') +
           "@quorvel.test>\r\n"
           "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: 8bit\r\n"
           "\r\n" +
           body;
}

QByteArray headerOf(const QByteArray& content)
{
    // Keeps everything up to and including the blank line ("+ 4" covers the "\r\n\r\n"). Every
    // `message()` result has that blank line.
    return content.left(content.indexOf("\r\n\r\n") + 4);
}

// Runs a call expected to fail; returns the error.
template <typename Call> MapiError failure(Call call)
{
    try {
        call();
    } catch (const MapiError& error) {
        return error;
    }
    // `qFail` records the failure. The throw then leaves the test, because there is no MapiError
    // to return. Exceptions other than MapiError pass straight through.
    QTest::qFail("the call did not fail", __FILE__, __LINE__);
    throw std::runtime_error("the call did not fail");
}

// The pointer points into the list, so it is valid only while the list lives. Callers that pass a
// temporary dereference it within the same full expression.
const StoredMessage* find(const QList<StoredMessage>& list, const QString& key)
{
    for (const StoredMessage& stored : list)
        if (stored.key == key)
            return &stored;
    return nullptr;
}

QStringList names(const QList<StoreFolder>& folders)
{
    QStringList result;
    for (const StoreFolder& folder : folders)
        result << folder.path.join(QLatin1Char('/')) +
                      (folder.hasSubfolders ? QStringLiteral("+") : QString());
    return result;
}

// Binding port 0 lets the kernel pick a free loopback port, which is read back and then closed. A
// connection to it is expected to be refused, as the `unreachable` test checks.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// An IMAP server that offers no STARTTLS: it greets, answers every command with OK and records what it
// was sent, for one connection.
class PlainOnlyServer {
public:
    // The port is read back before the serving thread starts, so `port()` is valid as soon as the
    // constructor returns. The listen backlog of 1 matches the single connection `serve` accepts.
    PlainOnlyServer()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(m_listener, 1);
        socklen_t length = sizeof address;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~PlainOnlyServer()
    {
        ::shutdown(m_listener, SHUT_RDWR);
        ::close(m_listener);
        m_thread.join();
    }
    int port() const { return m_port; }
    QByteArray received() const
    {
        // The lock is needed because `serve` appends on its own thread while the test reads.
        std::lock_guard lock(m_mutex);
        return m_received;
    }

private:
    void serve()
    {
        const int fd = ::accept(m_listener, nullptr, nullptr);
        if (fd < 0)
            return;
        // The 5-second receive timeout makes `recv` return an error if the client goes quiet
        // without closing, so the thread ends and the destructor's `join` cannot hang.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        const QByteArray greeting = "* OK IMAP4rev1 plain only\r\n";
        ::send(fd, greeting.constData(), greeting.size(), MSG_NOSIGNAL);
        QByteArray pending;
        char buffer[1024];
        for (;;) {
            const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            // `pending` holds bytes not yet split into lines, so a command arriving across several
            // `recv` calls is answered once it is complete. `m_received` keeps every raw byte for
            // the test's checks.
            pending.append(buffer, got);
            {
                std::lock_guard lock(m_mutex);
                m_received.append(buffer, got);
            }
            qsizetype end;
            while ((end = pending.indexOf("\r\n")) >= 0) {
                const QByteArray line = pending.left(end);
                pending.remove(0, end + 2);
                // The tag is the text before the first blank. A line without a blank gives
                // `indexOf` -1, and `left(-1)` returns the whole line.
                const QByteArray tag = line.left(line.indexOf(' '));
                QByteArray answer;
                if (line.toUpper().contains("CAPABILITY"))
                    answer = "* CAPABILITY IMAP4rev1 AUTH=PLAIN\r\n";
                // Every command would be answered OK, LOGIN included. Only the client's own
                // refusal keeps the password off the wire.
                answer += tag + " OK done\r\n";
                ::send(fd, answer.constData(), answer.size(), MSG_NOSIGNAL);
            }
        }
        ::close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
    mutable std::mutex m_mutex;
    QByteArray m_received;
};

} // namespace

class TestMessageStores : public QObject {
    Q_OBJECT

private:
    // One Dovecot server is shared by all tests and started in `initTestCase`. `m_temp` holds the
    // Maildir roots.
    std::unique_ptr<DovecotTestServer> m_server;
    QTemporaryDir m_temp;

    std::unique_ptr<MessageStore> openStore(const QString& kind)
    {
        if (kind == QLatin1String("maildir")) {
            // Naming the root after the data tag and the test function keeps rows and tests from
            // sharing a Maildir. Removing it first makes a rerun start empty.
            const QString root = m_temp.path() + QStringLiteral("/") +
                                 QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-") +
                                 QString::fromLatin1(QTest::currentTestFunction());
            QDir(root).removeRecursively();
            return StoreAddress::parse(QStringLiteral("maildir:") + root).open();
        }
        const QString user = QStringLiteral("payroll");
        m_server->resetMailbox(user);
        const QString uri = kind == QLatin1String("imaps")          ? m_server->imapsUri(user)
                            : kind == QLatin1String("imaps-legacy") ? m_server->legacyImapsUri(user)
                                                                    : m_server->imapUri(user);
        auto store = StoreAddress::parse(uri).open(m_server->password(), m_server->caFile());
        // The check through `ImapStore` is needed to ask for capabilities. Any store of another
        // type stops the row.
        const auto* imap = dynamic_cast<const ImapStore*>(store.get());
        if (imap == nullptr)
            throw std::runtime_error("no IMAP store");
        const bool legacy = kind == QLatin1String("imaps-legacy");
        // Legacy rows need a server offering neither UIDPLUS nor MOVE, and the other rows need
        // both. Either mismatch throws, so a row never silently exercises the wrong code path.
        if (imap->hasCapability(QStringLiteral("UIDPLUS")) == legacy ||
            imap->hasCapability(QStringLiteral("MOVE")) == legacy)
            throw std::runtime_error("the server does not offer what the test row needs");
        return store;
    }

    void addKinds()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("maildir") << QStringLiteral("maildir");
        QTest::newRow("imap") << QStringLiteral("imap");
        QTest::newRow("imaps") << QStringLiteral("imaps");
        // A server without UIDPLUS and MOVE: keys are found by searching, a move is a copy and a delete.
        QTest::newRow("imaps-legacy") << QStringLiteral("imaps-legacy");
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_server = std::make_unique<DovecotTestServer>();
    }

    void folders_data() { addKinds(); }
    void folders()
    {
        QFETCH(QString, kind);
        auto store = openStore(kind);
        for (const QStringList& folder : {kSent, kDeleted, kDrafts, kNested})
            store->createFolder(folder);
        store->createFolder(kSent); // an existing folder is left as it is
        // A name with non-ASCII letters and "&" must be created and listed back unchanged.
        store->createFolder({QStringLiteral("Gehälter & Löhne")});

        QVERIFY(store->folderExists(kInbox));
        // Both spellings name the inbox.
        QVERIFY(store->folderExists({QStringLiteral("INBOX")}));
        QVERIFY(store->folderExists(kSent));
        QVERIFY(store->folderExists(kNested));
        // Creating the nested folder also created its parent.
        QVERIFY(store->folderExists({QStringLiteral("Projects")}));
        QVERIFY(!store->folderExists({QStringLiteral("Missing")}));
        QVERIFY(!store->folderExists({QStringLiteral("Projects"), QStringLiteral("2025")}));

        // The inbox comes first, the rest follow in alphabetical order. Only "Projects" has a
        // subfolder.
        QCOMPARE(names(store->subfolders({})), QStringList({"Inbox", "Deleted Items", "Drafts",
                                                            "Gehälter & Löhne", "Projects+", "Sent Items"}));
        QCOMPARE(names(store->subfolders({QStringLiteral("Projects")})), QStringList({"Projects/2026"}));
        QCOMPARE(names(store->subfolders(kNested)), QStringList());
        QCOMPARE(names(store->subfolders(kInbox)), QStringList());

        // The error names both the missing folder and the store's URI.
        const MapiError missing = failure([&] { store->subfolders({QStringLiteral("Missing")}); });
        QCOMPARE(missing.code(), MAPI_E_NOT_FOUND);
        QVERIFY2(missing.text().contains(QLatin1String("Missing")), qPrintable(missing.text()));
        QVERIFY2(missing.text().contains(store->uri()), qPrintable(missing.text()));
    }

    void messages_data() { addKinds(); }
    void messages()
    {
        QFETCH(QString, kind);
        auto store = openStore(kind);
        store->createFolder(kSent);
        const QByteArray first = message("Payslip 202603", "Dear J\xC3\xBCrgen,\r\n\r\nyour payslip.\r\n");
        const QByteArray second = message("Password notice", QByteArray(70000, 'x') + "\r\nend\r\n");
        // The two-second margin on either side allows for timestamp granularity between the test
        // and the store's clock.
        const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-2);
        const QString firstKey = store->appendMessage(kInbox, first, false);
        // The third argument sets the read state at append: the first message unread, the second
        // read.
        const QString secondKey = store->appendMessage(kInbox, second, true);
        const QDateTime after = QDateTime::currentDateTimeUtc().addSecs(2);
        QVERIFY(!firstKey.isEmpty());
        QVERIFY(firstKey != secondKey);

        QList<StoredMessage> inbox = store->messages(kInbox);
        QCOMPARE(inbox.size(), 2);
        const StoredMessage* one = find(inbox, firstKey);
        const StoredMessage* two = find(inbox, secondKey);
        QVERIFY(one != nullptr && two != nullptr);
        QCOMPARE(one->header, headerOf(first));
        QCOMPARE(two->header, headerOf(second));
        QCOMPARE(one->size, quint32(first.size()));
        QCOMPARE(two->size, quint32(second.size()));
        QCOMPARE(one->seen, false);
        QCOMPARE(two->seen, true);
        QCOMPARE(one->arrival.timeSpec(), Qt::UTC);
        QVERIFY2(one->arrival >= before && one->arrival <= after,
                 qPrintable(one->arrival.toString(Qt::ISODate)));
        // The arrival time is kept to show later that a move does not change it.
        const QDateTime arrival = one->arrival;

        QCOMPARE(store->readMessage(kInbox, firstKey), first);
        QCOMPARE(store->readMessage(kInbox, secondKey), second);
        // Reading does not mark a message read.
        QCOMPARE(find(store->messages(kInbox), firstKey)->seen, false);

        store->setSeen(kInbox, firstKey, true);
        store->setSeen(kInbox, secondKey, false);
        inbox = store->messages(kInbox);
        QCOMPARE(find(inbox, firstKey)->seen, true);
        QCOMPARE(find(inbox, secondKey)->seen, false);
        store->setSeen(kInbox, firstKey, false);
        QCOMPARE(find(store->messages(kInbox), firstKey)->seen, false);

        // The move returns the message's key in the target folder and sets its read state from the
        // last argument.
        const QString movedKey = store->moveMessage(kInbox, firstKey, kSent, true);
        QVERIFY(!movedKey.isEmpty());
        QCOMPARE(store->readMessage(kSent, movedKey), first);
        const QList<StoredMessage> sent = store->messages(kSent);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().key, movedKey);
        QCOMPARE(sent.first().seen, true);
        QCOMPARE(sent.first().arrival, arrival);
        QCOMPARE(store->messages(kInbox).size(), 1);
        // The old key is gone from the source folder after the move.
        QCOMPARE(failure([&] { store->readMessage(kInbox, firstKey); }).code(), MAPI_E_NOT_FOUND);

        store->deleteMessage(kInbox, secondKey);
        QVERIFY(store->messages(kInbox).isEmpty());
        // After deletion, every operation on the key fails with MAPI_E_NOT_FOUND. The read error
        // also names the key.
        const MapiError gone = failure([&] { store->readMessage(kInbox, secondKey); });
        QCOMPARE(gone.code(), MAPI_E_NOT_FOUND);
        QVERIFY2(gone.text().contains(secondKey), qPrintable(gone.text()));
        QCOMPARE(failure([&] { store->setSeen(kInbox, secondKey, true); }).code(), MAPI_E_NOT_FOUND);
        QCOMPARE(failure([&] { store->deleteMessage(kInbox, secondKey); }).code(), MAPI_E_NOT_FOUND);
        QCOMPARE(failure([&] { store->moveMessage(kInbox, secondKey, kSent, false); }).code(),
                 MAPI_E_NOT_FOUND);

        // A move to the folder the message is in only sets its read state.
        QCOMPARE(store->moveMessage(kSent, movedKey, kSent, false), movedKey);
        // The previous move set the message to read, so `false` here shows the read state really
        // changed.
        QCOMPARE(store->messages(kSent).first().seen, false);
    }

    // A message is handed to the sink in pieces, its size told first (an IMAP store fetches it in pieces
    // of 4 MB, so these cross and meet the pieces' edges); a sink that throws stops the read, and the
    // store reads on afterwards.
    void largeMessageInPieces_data() { addKinds(); }
    void largeMessageInPieces()
    {
        QFETCH(QString, kind);
        auto store = openStore(kind);
        class Recorder final : public MessageSink {
        public:
            void expect(qint64 size) override { told << size; }
            void append(const char* data, qint64 size) override
            {
                // The check runs before the piece is stored. With `stopAfter` 1, the first piece
                // is kept and the second throws, so stopping needs at least two pieces.
                if (stopAfter >= 0 && bytes.size() >= stopAfter)
                    throw std::runtime_error("stopped");
                bytes.append(data, qsizetype(size));
                ++pieces;
            }
            QList<qint64> told;
            QByteArray bytes;
            int pieces = 0;
            qint64 stopAfter = -1;
        };
        const QByteArray head = message("Archive", "");
        // One size is 9 MiB plus 1000 bytes and the other exactly 8 MiB, both above the 4 MB
        // pieces the comment above mentions.
        for (const qsizetype size : {qsizetype(9) * 1024 * 1024 + 1000, qsizetype(8) * 1024 * 1024}) {
            // The final "\r\n" accounts for the 2. The fill is made of 78-byte lines (76 letters
            // plus CRLF) followed by `fill % 78` letters, so head + 78*(fill/78) + fill%78 + 2
            // equals the size.
            const qsizetype fill = size - head.size() - 2;
            const QByteArray content = head + (QByteArray(76, 'a') + "\r\n").repeated(fill / 78) +
                                       QByteArray(fill % 78, 'b') + "\r\n";
            QCOMPARE(content.size(), size);
            const QString key = store->appendMessage(kInbox, content, false);
            Recorder sink;
            store->readMessage(kInbox, key, sink);
            // The sink is told the size exactly once, and that size equals the whole message.
            QCOMPARE(sink.told, QList<qint64>{size});
            QVERIFY(sink.bytes == content);
            // At least two pieces guarantees that the stopping sink below really throws in the
            // middle of a message.
            QVERIFY2(sink.pieces >= 2, qPrintable(QString::number(sink.pieces)));

            Recorder stopped;
            stopped.stopAfter = 1;
            QVERIFY_THROWS_EXCEPTION(std::runtime_error, store->readMessage(kInbox, key, stopped));
            // A read aborted by the sink must leave the store able to read the same message in
            // full.
            QVERIFY(store->readMessage(kInbox, key) == content);
        }
    }

    void missingFolder_data() { addKinds(); }
    void missingFolder()
    {
        QFETCH(QString, kind);
        auto store = openStore(kind);
        const QStringList missing{QStringLiteral("Nowhere")};
        // Listing and appending are each checked against the missing folder, with the same code
        // and the same error text.
        for (const auto& call : std::initializer_list<std::function<void()>>{
                 [&] { store->messages(missing); },
                 [&] { store->appendMessage(missing, message("x", "y\r\n"), false); },
             }) {
            const MapiError error = failure(call);
            QCOMPARE(error.code(), MAPI_E_NOT_FOUND);
            QVERIFY2(error.text().contains(QLatin1String("\"Nowhere\"")), qPrintable(error.text()));
            QVERIFY2(error.text().contains(store->uri()), qPrintable(error.text()));
        }
        const QString key = store->appendMessage(kInbox, message("Stays", "here\r\n"), false);
        // The failed move leaves the message in the inbox; the count stays 1.
        QCOMPARE(failure([&] { store->moveMessage(kInbox, key, missing, false); }).code(), MAPI_E_NOT_FOUND);
        QCOMPARE(store->messages(kInbox).size(), 1);
    }

    void maildirLayout()
    {
        const QString root = m_temp.path() + QStringLiteral("/layout/Maildir");
        // Opening a new root creates it as a Maildir with cur, new and tmp.
        MaildirStore store(root);
        QCOMPARE(store.uri(), QStringLiteral("maildir:") + root);
        for (const char* part : {"cur", "new", "tmp"})
            QVERIFY(QFileInfo(root + QLatin1Char('/') + QLatin1String(part)).isDir());
        // The root is readable by neither group nor others.
        QCOMPARE(QFileInfo(root).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
        store.createFolder(kSent);
        store.createFolder(kNested);
        store.createFolder({QStringLiteral("Inbox"), QStringLiteral("Archive")});
        store.createFolder({QStringLiteral("Gehälter")});
        // Each subfolder is a dot-prefixed directory at the root, with levels joined by ".". A
        // parent gets its own directory, and each subfolder carries a "maildirfolder" file.
        QVERIFY(QFileInfo(root + QStringLiteral("/.Sent Items/cur")).isDir());
        QVERIFY(QFileInfo(root + QStringLiteral("/.Projects/cur")).isDir());
        QVERIFY(QFileInfo(root + QStringLiteral("/.Projects.2026/new")).isDir());
        QVERIFY(QFileInfo(root + QStringLiteral("/.Projects.2026/maildirfolder")).isFile());
        // A subfolder of the inbox is stored under the "INBOX" prefix.
        QVERIFY(QFileInfo(root + QStringLiteral("/.INBOX.Archive/tmp")).isDir());
        // The non-ASCII name is stored in this encoded form on disk.
        QVERIFY(QFileInfo(root + QStringLiteral("/.Geh&AOQ-lter/cur")).isDir());
        QCOMPARE(names(store.subfolders(kInbox)), QStringList({"Inbox/Archive"}));

        const QString unseen = store.appendMessage(kSent, message("Unseen", "a\r\n"), false);
        const QString seen = store.appendMessage(kSent, message("Seen", "b\r\n"), true);
        // An unread message lands in new/ under its key as the file name.
        QVERIFY(QFileInfo(root + QStringLiteral("/.Sent Items/new/") + unseen).isFile());
        // A read message lands in cur/ with the ":2,S" suffix after its key.
        const QString seenFile = root + QStringLiteral("/.Sent Items/cur/") + seen + QStringLiteral(":2,S");
        QVERIFY(QFileInfo(seenFile).isFile());
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(seenFile).constData(), &info), 0);
        // Message files are created with mode 0600.
        QCOMPARE(info.st_mode & 0777, 0600u);
        // tmp/ holds no files once an append has returned.
        QCOMPARE(QDir(root + QStringLiteral("/.Sent Items/tmp")).entryList(QDir::Files), QStringList());
        // libetpan's folder marker belongs to subfolders only.
        store.appendMessage(kInbox, message("Inbox", "c\r\n"), false);
        store.messages(kInbox);
        QVERIFY(!QFile::exists(root + QStringLiteral("/maildirfolder")));

        // "." is the level separator in the layout, and "/" cannot appear in a directory name, so
        // these names and the empty name are rejected.
        for (const QString& name : {QStringLiteral("a.b"), QStringLiteral("a/b"), QString()}) {
            const MapiError error = failure([&] { store.createFolder({name}); });
            QCOMPARE(error.code(), MAPI_E_INVALID_PARAMETER);
        }
        // The error quotes the rejected name.
        QVERIFY(failure([&] { store.createFolder({QStringLiteral("Q1.2026")}); })
                    .text()
                    .contains(QLatin1String("\"Q1.2026\"")));
    }

    void maildirRootErrors()
    {
        const QString file = m_temp.path() + QStringLiteral("/a-file");
        QFile plain(file);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a maildir");
        plain.close();
        // A regular file as root is refused with MAPI_E_CORRUPT_STORE and the path in the text.
        MapiError error = failure([&] { MaildirStore store(file); });
        QCOMPARE(error.code(), MAPI_E_CORRUPT_STORE);
        QVERIFY2(error.text().contains(file), qPrintable(error.text()));

        const QString other = m_temp.path() + QStringLiteral("/not-a-maildir");
        QVERIFY(QDir().mkpath(other + QStringLiteral("/photos")));
        // A directory that already holds other things is not turned into a Maildir.
        error = failure([&] { MaildirStore store(other); });
        QCOMPARE(error.code(), MAPI_E_CORRUPT_STORE);
        QVERIFY2(error.text().contains(other), qPrintable(error.text()));

        // A path below a regular file fails with MAPI_E_DISK_ERROR, carrying the system's "Not a
        // directory" wording.
        error = failure([&] { MaildirStore store(file + QStringLiteral("/below")); });
        QCOMPARE(error.code(), MAPI_E_DISK_ERROR);
        QVERIFY2(error.text().contains(QLatin1String("Not a directory")), qPrintable(error.text()));

        // An empty folder becomes a maildir.
        const QString empty = m_temp.path() + QStringLiteral("/empty");
        QVERIFY(QDir().mkpath(empty));
        MaildirStore store(empty);
        QVERIFY(QFileInfo(empty + QStringLiteral("/cur")).isDir());

        // A maildir whose cur/ went missing is not read as an empty folder.
        QVERIFY(QDir(empty + QStringLiteral("/cur")).removeRecursively());
        // A file now stands where cur/ was, so the store has to notice that the folder is broken.
        QFile(empty + QStringLiteral("/cur")).open(QIODevice::WriteOnly);
        QCOMPARE(failure([&] { store.messages(kInbox); }).code(), MAPI_E_CORRUPT_STORE);
    }

    void wrongPassword_data() { addKinds(); }
    void wrongPassword()
    {
        QFETCH(QString, kind);
        if (kind == QLatin1String("maildir"))
            QSKIP("a Maildir has no login");
        // Every kind other than "imaps", "imaps-legacy" included, uses the imap URI.
        const QString uri = kind == QLatin1String("imaps") ? m_server->imapsUri(QStringLiteral("payroll"))
                                                           : m_server->imapUri(QStringLiteral("payroll"));
        const QString password = QStringLiteral("Wr0ng-Sesame-4711");
        const MapiError error = failure([&] { StoreAddress::parse(uri).open(password, m_server->caFile()); });
        QCOMPARE(error.code(), MAPI_E_LOGON_FAILED);
        QVERIFY2(error.text().contains(QLatin1String("\"payroll\"")), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QStringLiteral("127.0.0.1:")), qPrintable(error.text()));
        // The error names the user and the host, but never the password that was tried.
        QVERIFY2(!error.text().contains(password), qPrintable(error.text()));
    }

    void unreachable()
    {
        const int port = freePort();
        const MapiError error = failure([&] {
            ImapStore store(StoreAddress::parse(QStringLiteral("imaps://payroll@127.0.0.1:%1").arg(port)),
                            QStringLiteral("secret"));
        });
        QCOMPARE(error.code(), MAPI_E_NETWORK_ERROR);
        QVERIFY2(error.text().contains(QStringLiteral("127.0.0.1:%1").arg(port)), qPrintable(error.text()));
        // The freshly closed port refuses the connection, and the system's "refused" wording
        // reaches the error text.
        QVERIFY2(error.text().contains(QLatin1String("refused")), qPrintable(error.text()));
    }

    void untrustedServer_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("imap") << QStringLiteral("imap");
        QTest::newRow("imaps") << QStringLiteral("imaps");
    }
    void untrustedServer()
    {
        QFETCH(QString, kind);
        const QString uri = kind == QLatin1String("imaps") ? m_server->imapsUri(QStringLiteral("payroll"))
                                                           : m_server->imapUri(QStringLiteral("payroll"));
        // Without the CA file the self-signed certificate is trusted by nobody.
        MapiError error = failure([&] { StoreAddress::parse(uri).open(m_server->password()); });
        QCOMPARE(error.code(), MAPI_E_NETWORK_ERROR);
        QVERIFY2(error.text().contains(QStringLiteral("127.0.0.1:")), qPrintable(error.text()));
        QVERIFY2(error.text().contains(QLatin1String("not trusted")), qPrintable(error.text()));

        // A CA file without certificates trusts nothing either.
        const QString bogus = m_temp.path() + QStringLiteral("/bogus-ca.pem");
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no certificate here\n");
        file.close();
        // The error names the CA file that could not be used.
        error = failure([&] { StoreAddress::parse(uri).open(m_server->password(), bogus); });
        QCOMPARE(error.code(), MAPI_E_NETWORK_ERROR);
        QVERIFY2(error.text().contains(bogus), qPrintable(error.text()));

        // The certificate names 127.0.0.1 and localhost: both are good with the CA file.
        QString byName = uri;
        // The same server reached by name must pass verification too.
        byName.replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"));
        auto store = StoreAddress::parse(byName).open(m_server->password(), m_server->caFile());
        QVERIFY(store->folderExists(kInbox));
    }

    void noStarttls()
    {
        // The server's destructor runs at the end of this test. The `received()` calls below take
        // its lock while its thread may still be reading.
        PlainOnlyServer server;
        const MapiError error = failure([&] {
            ImapStore store(
                StoreAddress::parse(QStringLiteral("imap://payroll@127.0.0.1:%1").arg(server.port())),
                QStringLiteral("secret"));
        });
        QCOMPARE(error.code(), MAPI_E_NETWORK_ERROR);
        QVERIFY2(error.text().contains(QLatin1String("STARTTLS")), qPrintable(error.text()));
        // Neither the password nor a LOGIN command may reach a server that offered no STARTTLS.
        QVERIFY2(!server.received().contains("secret"), server.received().constData());
        QVERIFY2(!server.received().toUpper().contains("LOGIN"), server.received().constData());
    }

    void staleUidValidity()
    {
        auto store = openStore(QStringLiteral("imap"));
        const QString key = store->appendMessage(kInbox, message("Old", "x\r\n"), false);
        // Keys start with a UIDVALIDITY field before the first colon. Replacing it with 1 makes a
        // key for a mailbox generation that no longer matches, and the test first checks that it
        // really differs.
        const QString stale = QStringLiteral("1:") + key.section(QLatin1Char(':'), 1);
        QVERIFY(stale != key);
        const MapiError error = failure([&] { store->readMessage(kInbox, stale); });
        QCOMPARE(error.code(), MAPI_E_NOT_FOUND);
        QVERIFY2(error.text().contains(QLatin1String("UIDVALIDITY")), qPrintable(error.text()));
        // A key that cannot be parsed fails with MAPI_E_INVALID_PARAMETER rather than
        // MAPI_E_NOT_FOUND.
        QCOMPARE(failure([&] { store->readMessage(kInbox, QStringLiteral("nonsense")); }).code(),
                 MAPI_E_INVALID_PARAMETER);
    }

    // What users rely on: a Maildir this store writes is the mailbox Dovecot serves, and the other way
    // round.
    void dovecotReadsTheMaildir()
    {
        const QString user = QStringLiteral("payroll");
        m_server->resetMailbox(user);
        const QByteArray unseen = message("Payslip 202604", "Dear J\xC3\xBCrgen,\r\n\r\nyour payslip.\r\n");
        const QByteArray seen = message("Sent payslip", "Sent.\r\n");
        QString unseenKey;
        QString seenKey;
        QDateTime arrival;
        {
            MaildirStore maildir(m_server->mailDir(user));
            maildir.createFolder(kSent);
            maildir.createFolder(kNested);
            maildir.createFolder({QStringLiteral("Gehälter")});
            unseenKey = maildir.appendMessage(kInbox, unseen, false);
            seenKey = maildir.appendMessage(kSent, seen, true);
            arrival = maildir.messages(kInbox).first().arrival;
        }
        m_server->handOver(user);

        auto imap =
            StoreAddress::parse(m_server->imapsUri(user)).open(m_server->password(), m_server->caFile());
        // Dovecot lists exactly the folders the Maildir store created, with the same names and
        // nesting.
        QCOMPARE(names(imap->subfolders({})), QStringList({"Inbox", "Gehälter", "Projects+", "Sent Items"}));
        QCOMPARE(names(imap->subfolders({QStringLiteral("Projects")})), QStringList({"Projects/2026"}));
        const QList<StoredMessage> inbox = imap->messages(kInbox);
        QCOMPARE(inbox.size(), 1);
        QCOMPARE(inbox.first().header, headerOf(unseen));
        QCOMPARE(inbox.first().size, quint32(unseen.size()));
        QCOMPARE(inbox.first().seen, false);
        // The arrival time the Maildir store reported is the one Dovecot reports over IMAP.
        QCOMPARE(inbox.first().arrival, arrival);
        QCOMPARE(imap->readMessage(kInbox, inbox.first().key), unseen);
        const QList<StoredMessage> sent = imap->messages(kSent);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().seen, true);
        QCOMPARE(imap->readMessage(kSent, sent.first().key), seen);

        // Dovecot's changes show through the Maildir again, under the same keys.
        imap->setSeen(kInbox, inbox.first().key, true);
        const QByteArray fromImap = message("Through IMAP", "Stored by Dovecot.\r\n");
        imap->appendMessage(kSent, fromImap, false);
        // The IMAP session is ended before the Maildir is opened again.
        imap.reset();
        MaildirStore maildir(m_server->mailDir(user));
        const QList<StoredMessage> again = maildir.messages(kInbox);
        QCOMPARE(again.size(), 1);
        // The message keeps its Maildir key, even after Dovecot changed its flags.
        QCOMPARE(again.first().key, unseenKey);
        QCOMPARE(again.first().seen, true);
        const QList<StoredMessage> sentAgain = maildir.messages(kSent);
        QCOMPARE(sentAgain.size(), 2);
        QVERIFY(find(sentAgain, seenKey) != nullptr);
        // Dovecot saves with the line ends of Maildir files (LF); the Maildir store gives a file's bytes as
        // they are.
        const auto lf = [](QByteArray text) { return text.replace("\r\n", "\n"); };
        for (const StoredMessage& stored : sentAgain) {
            if (stored.key != seenKey) {
                // Only the message Dovecot stored is compared, after normalising line ends on both
                // sides. It was appended unread.
                QCOMPARE(lf(maildir.readMessage(kSent, stored.key)), lf(fromImap));
                QCOMPARE(stored.seen, false);
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestMessageStores)
#include "tst_MessageStores.moc"
