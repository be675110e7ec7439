/*
 * Keeps mail folders as a Maildir++ tree on disk and reads and changes them through libetpan's
 * maildir functions. The constructor checks or creates the root, and folderPath maps a folder path
 * to its directory: the root for Inbox, otherwise a dot-separated subfolder. Each message call
 * opens a Folder for that call only. The Folder reads the directory, finds messages by the
 * libetpan uid used as the key, and frees everything when it goes out of scope. Every error goes
 * through fail with a MAPI code, and the code after each fail call assumes it does not return.
 */
#include "transport/mapi/store/MaildirStore.h"

#include "transport/mapi/store/ModifiedUtf7.h"
#include "transport/mapi/store/StoreErrors.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

extern "C" {
#include <libetpan/libetpan.h>
}

namespace quorvel::transport::mapi {

namespace {

// The three subdirectories of a maildir: checkRoot accepts a non-empty root holding any one of
// them, and makeMaildir creates whichever are missing.
const char* const kParts[] = {"cur", "new", "tmp"};

// libetpan names a new message "<time>.<pid>_<counter>.<host>" and counts from 0 in every maildir
// object; one counter for the whole process keeps two objects (or two stores) from ever choosing the same
// name in the same second. Each call reserves the 32 names libetpan may try.
std::atomic<quint32> g_deliveryCounter{0};

// The local file name encoding is used for every POSIX and libetpan call, and QFile::decodeName
// turns libetpan's names back.
QByteArray encodedPath(const QString& path)
{
    return QFile::encodeName(path);
}

// Symbolic links are followed, and any stat error (missing, no permission) gives false.
bool isDirectory(const QString& path)
{
    struct stat info {};
    return ::stat(encodedPath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Strings returned by maildir_message_get are released with free through this deleter.
struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using CString = std::unique_ptr<char, FreeDeleter>;

} // namespace

// One folder opened with libetpan's maildir functions for the length of one call: every call reads the
// folder anew, so changes by other programs (a mail server, another client) are always seen.
class MaildirStore::Folder {
public:
    // The order matters: existence check, maildir_new, marker noted, maildir_update, and only then
    // dropMarker. errno is saved before dropMarker because unlink may overwrite it.
    Folder(const MaildirStore& store, const QStringList& folder)
        : m_store(store), m_folder(folder), m_path(store.folderPath(folder))
    {
        // folderPath has already refused bad names, so a failure here only means the folder's
        // directory is not on disk.
        if (!isDirectory(m_path))
            m_store.fail(MAPI_E_NOT_FOUND,
                         QStringLiteral("%1 does not exist (no folder %2)").arg(folderText(), m_path));
        m_maildir = maildir_new(encodedPath(m_path).constData());
        if (m_maildir == nullptr)
            m_store.fail(MAPI_E_NOT_ENOUGH_MEMORY, QStringLiteral("Cannot open %1").arg(folderText()));
        // libetpan marks every maildir it reads with a "maildirfolder" file, which in Maildir++ belongs to
        // subfolders only: the root keeps none it did not have.
        // (libetpan reads the folder again before each new message, so the destructor looks once more.)
        if (m_path == m_store.m_root && !QFile::exists(m_path + QStringLiteral("/maildirfolder")))
            m_marker = encodedPath(m_path + QStringLiteral("/maildirfolder"));
        // errno is cleared so that a failure which sets no errno passes 0 to fail, which then adds
        // no system text.
        errno = 0;
        const int result = maildir_update(m_maildir);
        const int error = errno;
        dropMarker();
        if (result != MAILDIR_NO_ERROR) {
            // The destructor does not run when the constructor throws, so the maildir is freed
            // here before fail.
            maildir_free(m_maildir);
            // A missing cur/ or new/ is reported as a corrupt store; any other failure of
            // maildir_update is a disk error carrying the saved errno.
            if (!isDirectory(m_path + QStringLiteral("/cur")) ||
                !isDirectory(m_path + QStringLiteral("/new")))
                m_store.fail(MAPI_E_CORRUPT_STORE,
                             QStringLiteral("%1 (%2) is no maildir: it has no cur/ or new/ folder")
                                 .arg(folderText(), m_path));
            m_store.fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot read %1 (%2)").arg(folderText(), m_path),
                         error);
        }
    }
    // The marker is removed once more because adding a message makes libetpan read the folder and
    // write it again.
    ~Folder()
    {
        maildir_free(m_maildir);
        dropMarker();
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    struct maildir* maildir() const { return m_maildir; }
    const QString& path() const { return m_path; }

    QString folderText() const { return store::folderText(m_folder); }

    // The pointers belong to m_maildir and stay valid only while this Folder lives and before the
    // next update.
    QList<maildir_msg*> all() const
    {
        QList<maildir_msg*> result;
        for (unsigned int i = 0; i < carray_count(m_maildir->mdir_msg_list); ++i)
            result << static_cast<maildir_msg*>(carray_get(m_maildir->mdir_msg_list, i));
        return result;
    }

    // The key is looked up by its bytes without the terminating NUL. An empty key returns null
    // before the hash is asked, and a negative chash_get result means the key is absent.
    maildir_msg* find(const QString& key) const
    {
        const QByteArray name = encodedPath(key);
        chashdatum hashKey{const_cast<char*>(name.constData()), static_cast<unsigned int>(name.size())};
        chashdatum value{};
        if (key.isEmpty() || chash_get(m_maildir->mdir_msg_hash, &hashKey, &value) < 0)
            return nullptr;
        return static_cast<maildir_msg*>(value.data);
    }

    // It returns a message or throws MAPI_E_NOT_FOUND, so callers may dereference the result at
    // once.
    maildir_msg* require(const QString& key) const
    {
        maildir_msg* message = find(key);
        if (message == nullptr)
            m_store.fail(MAPI_E_NOT_FOUND,
                         QStringLiteral("There is no message \"%1\" in %2").arg(key, folderText()));
        return message;
    }

    // The message's file as it is named now (in new/ or cur/, with its flags).
    QString file(const QString& key) const
    {
        // require comes first so that an unknown key reports MAPI_E_NOT_FOUND rather than the
        // memory error below.
        require(key);
        CString name(maildir_message_get(m_maildir, encodedPath(key).constData()));
        if (!name)
            m_store.fail(MAPI_E_NOT_ENOUGH_MEMORY, QStringLiteral("Cannot open message \"%1\"").arg(key));
        return QFile::decodeName(name.get());
    }

    // flags is the full new set of flags, not an addition; callers build it from the current
    // msg_flags.
    void changeFlags(const QString& key, int flags) const
    {
        errno = 0;
        const int result = maildir_message_change_flags(m_maildir, encodedPath(key).constData(), flags);
        int error = errno;
        // libetpan also reports success when the file could not be given its new name (a folder the user
        // may only read): the file must be there under that name.
        bool renamed = result == MAILDIR_NO_ERROR;
        if (renamed) {
            const CString name(maildir_message_get(m_maildir, encodedPath(key).constData()));
            struct stat info {};
            // After the call, the name libetpan now gives must exist as a file. EACCES stands in
            // when libetpan left errno at 0, so the error still carries a system text.
            renamed = name && ::stat(name.get(), &info) == 0;
            if (!renamed && error == 0)
                error = EACCES;
        }
        if (!renamed)
            m_store.fail(
                MAPI_E_DISK_ERROR,
                QStringLiteral("Cannot change the flags of message \"%1\" in %2").arg(key, folderText()),
                error);
    }

    // The key is checked first, so a missing message gives MAPI_E_NOT_FOUND and only a failed
    // removal gives a disk error.
    void remove(const QString& key) const
    {
        require(key);
        errno = 0;
        if (maildir_message_remove(m_maildir, encodedPath(key).constData()) != MAILDIR_NO_ERROR)
            m_store.fail(MAPI_E_DISK_ERROR,
                         QStringLiteral("Cannot delete message \"%1\" from %2").arg(key, folderText()),
                         errno);
    }

    // Adds the bytes (or the file fd when it is not -1) as a new message and returns its key.
    QString add(const QByteArray& content, int fd) const
    {
        // fetch_add hands each call its own block of 32: the first call starts at 0, the next at
        // 32, then 64.
        m_maildir->mdir_counter = g_deliveryCounter.fetch_add(32);
        // The buffer is zeroed and one byte larger than the PATH_MAX passed on, so the returned
        // uid always ends in NUL.
        char uid[PATH_MAX + 1] = {};
        errno = 0;
        const int result = fd >= 0
                               ? maildir_message_add_file_uid(m_maildir, fd, uid, PATH_MAX)
                               : maildir_message_add_uid(m_maildir, content.constData(),
                                                         static_cast<size_t>(content.size()), uid, PATH_MAX);
        // An empty uid counts as a failure even when libetpan reports success, since it could not
        // be used as a key.
        if (result != MAILDIR_NO_ERROR || uid[0] == '\0')
            m_store.fail(MAPI_E_DISK_ERROR,
                         QStringLiteral("Cannot store the message in %1 (%2)").arg(folderText(), m_path),
                         errno);
        return QFile::decodeName(uid);
    }

private:
    // The unlink error is ignored, and an empty m_marker means the root already had the file or
    // this is not the root.
    void dropMarker() const
    {
        if (!m_marker.isEmpty())
            ::unlink(m_marker.constData());
    }

    // A reference only: a Folder must not outlive the store that opened it.
    const MaildirStore& m_store;
    QStringList m_folder;
    QString m_path;
    struct maildir* m_maildir = nullptr;
    QByteArray m_marker; // the root's "maildirfolder" that libetpan makes and Maildir++ does not want
};

// Only a non-empty absolute path is accepted. cleanPath drops a trailing slash and "." parts, so
// m_root compares equal to the path folderPath returns for Inbox, which Folder's marker check
// relies on.
MaildirStore::MaildirStore(const QString& root)
{
    if (root.isEmpty() || !QDir::isAbsolutePath(root))
        store::fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("maildir:") + root,
                    QStringLiteral("The Maildir folder \"%1\" is not an absolute path").arg(root));
    m_root = QDir::cleanPath(root);
    checkRoot();
}

QString MaildirStore::uri() const
{
    return QStringLiteral("maildir:") + m_root;
}

// A system error text is added only for a nonzero error.
void MaildirStore::fail(qint32 code, const QString& text, int error) const
{
    store::fail(code, uri(), text, error != 0 ? store::systemText(error) : QString(), error);
}

// A missing root is created with its parents. An existing root must be a directory that is empty
// or already holds cur/, new/ or tmp/. In every accepted case the missing parts are then made,
// with no maildirfolder marker.
void MaildirStore::checkRoot()
{
    const QByteArray path = encodedPath(m_root);
    struct stat info {};
    if (::stat(path.constData(), &info) != 0) {
        const int error = errno;
        if (error != ENOENT)
            fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot reach the Maildir folder %1").arg(m_root), error);
        // Made with every missing parent, each readable by its owner only.
        QString made;
        // For "/home/u/Mail" it tries "/home", "/home/u", then "/home/u/Mail". EEXIST is ignored,
        // so existing parents pass and keep their own modes.
        for (const QString& part : m_root.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
            made += QLatin1Char('/') + part;
            if (::mkdir(encodedPath(made).constData(), 0700) != 0 && errno != EEXIST)
                fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot create the Maildir folder %1").arg(made),
                     errno);
        }
        makeMaildir(m_root, false);
        return;
    }
    if (!S_ISDIR(info.st_mode))
        fail(MAPI_E_CORRUPT_STORE,
             QStringLiteral("%1 is not a folder, so it cannot hold a Maildir").arg(m_root));
    DIR* dir = ::opendir(path.constData());
    if (dir == nullptr)
        fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot read the Maildir folder %1").arg(m_root), errno);
    bool empty = true;
    // One entry besides "." and ".." is enough to call the directory non-empty.
    while (const dirent* entry = ::readdir(dir)) {
        if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    ::closedir(dir);
    bool anyPart = false;
    for (const char* part : kParts)
        anyPart = anyPart || isDirectory(m_root + QLatin1Char('/') + QLatin1String(part));
    if (!anyPart && !empty)
        fail(MAPI_E_CORRUPT_STORE,
             QStringLiteral("%1 is not a Maildir: it has no cur/, new/ or tmp/ folder and is not empty")
                 .arg(m_root));
    makeMaildir(m_root, false);
}

// mkdir succeeds or reports EEXIST, and an existing plain file named cur also gives EEXIST. The
// isDirectory check afterwards catches that case.
void MaildirStore::makeMaildir(const QString& path, bool subfolder)
{
    for (const char* part : kParts) {
        const QString dir = path + QLatin1Char('/') + QLatin1String(part);
        if (::mkdir(encodedPath(dir).constData(), 0700) != 0 && errno != EEXIST)
            fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot create the folder %1").arg(dir), errno);
        if (!isDirectory(dir))
            fail(MAPI_E_CORRUPT_STORE,
                 QStringLiteral("%1 is not a folder, so %2 is no maildir").arg(dir, path));
    }
    if (subfolder) {
        // Only a missing marker is written: an existing folder of a read-only Maildir is left untouched.
        const QString marker = path + QStringLiteral("/maildirfolder");
        if (QFile::exists(marker))
            return;
        // O_CREAT without O_TRUNC creates an empty marker. The file is closed at once because only
        // its presence counts.
        const int fd = ::open(encodedPath(marker).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot create %1").arg(marker), errno);
        ::close(fd);
    }
}

// Every name is checked before any path is built, since '.' separates levels in a Maildir++ name.
// {"Inbox"} gives the root. {"Work","Old"} gives root/.<Work>.<Old>, each name passed through
// mutf7::encode. {"Inbox","Sub"} gives root/.INBOX.<Sub>.
QString MaildirStore::folderPath(const QStringList& folder) const
{
    if (folder.isEmpty())
        fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("No folder was given"));
    for (const QString& name : folder) {
        if (name.isEmpty())
            fail(MAPI_E_INVALID_PARAMETER,
                 QStringLiteral("%1 has an empty name").arg(store::folderText(folder)));
        if (name.contains(QLatin1Char('.')) || name.contains(QLatin1Char('/')))
            fail(MAPI_E_INVALID_PARAMETER,
                 QStringLiteral("The folder name \"%1\" contains \".\" or \"/\", which a Maildir++ folder "
                                "name cannot hold")
                     .arg(name));
    }
    if (folder.size() == 1 && store::isInbox(folder.first()))
        return m_root;
    QByteArray name;
    for (qsizetype i = 0; i < folder.size(); ++i) {
        name += '.';
        // Inbox, as the first of several names, is written as "INBOX" whatever its case, and
        // subfolders maps that back to "Inbox".
        name += (i == 0 && store::isInbox(folder[i])) ? QByteArray("INBOX") : mutf7::encode(folder[i]);
    }
    return m_root + QLatin1Char('/') + QString::fromLatin1(name);
}

// The root's directory entries are read into a tree of paths, the parent is checked, and then the
// distinct next-level names below it are returned, sorted, each marked with whether anything lies
// below it.
QList<StoreFolder> MaildirStore::subfolders(const QStringList& parent)
{
    if (!parent.isEmpty())
        folderPath(parent); // refuses names that cannot be stored
    // Every folder of the tree, from the names of the root's maildirs.
    QList<QStringList> tree;
    const QByteArray rootPath = encodedPath(m_root);
    DIR* dir = ::opendir(rootPath.constData());
    if (dir == nullptr)
        fail(MAPI_E_DISK_ERROR, QStringLiteral("Cannot read the Maildir folder %1").arg(m_root), errno);
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // This skips ".", "..", and every name without a leading dot, such as cur, new, tmp and
        // plain files.
        if (name.size() < 2 || name[0] != '.' || name == "..")
            continue;
        if (!isDirectory(m_root + QLatin1Char('/') + QFile::decodeName(name) + QStringLiteral("/cur")))
            continue;
        QStringList path;
        for (const QByteArray& part : name.mid(1).split('.'))
            path << mutf7::decode(part);
        // A name with an empty level, such as ".A..B" or ".A.", maps to no folder path and is left
        // out.
        if (path.contains(QString()))
            continue;
        if (store::isInbox(path.first()))
            path.first() = QStringLiteral("Inbox");
        tree << path;
    }
    ::closedir(dir);

    QStringList wanted = parent;
    if (!wanted.isEmpty() && store::isInbox(wanted.first()))
        wanted.first() = QStringLiteral("Inbox");
    // below is true when some path in the tree lies deeper under folder, so a level with no
    // maildir of its own still has children.
    const auto below = [&tree](const QStringList& folder) {
        return std::any_of(tree.cbegin(), tree.cend(), [&folder](const QStringList& path) {
            return path.size() > folder.size() && path.mid(0, folder.size()) == folder;
        });
    };
    const bool parentIsInbox = wanted.size() == 1 && wanted.first() == QLatin1String("Inbox");
    // Inbox always exists. With only .Work.Old on disk, the parent {"Work"} is accepted because
    // something lies below it, and its listing is "Old".
    if (!wanted.isEmpty() && !parentIsInbox && !tree.contains(wanted) && !below(wanted))
        fail(MAPI_E_NOT_FOUND, QStringLiteral("%1 does not exist (no folder %2)")
                                   .arg(store::folderText(parent), folderPath(parent)));

    QStringList names;
    // At the top, Inbox is listed even with no subfolder; names.contains keeps an "INBOX." tree
    // entry from adding it a second time.
    if (wanted.isEmpty())
        names << QStringLiteral("Inbox");
    for (const QStringList& path : std::as_const(tree)) {
        if (path.size() > wanted.size() && path.mid(0, wanted.size()) == wanted &&
            !names.contains(path[wanted.size()]))
            names << path[wanted.size()];
    }
    std::sort(names.begin(), names.end(), store::folderNameLess);
    QList<StoreFolder> result;
    for (const QString& name : std::as_const(names)) {
        const QStringList path = wanted + QStringList{name};
        result << StoreFolder{path, below(path)};
    }
    // The caller's own spelling of the parent.
    for (StoreFolder& folder : result)
        for (qsizetype i = 0; i < parent.size(); ++i)
            folder.path[i] = parent[i];
    return result;
}

void MaildirStore::createFolder(const QStringList& path)
{
    // The whole path is validated first, so a bad deeper name creates no level at all.
    folderPath(path);
    // Each level is made from the top down: {"Work","Old"} makes .Work and then .Work.Old, each a
    // full maildir with its marker. A top-level Inbox is the root and is skipped.
    for (qsizetype length = 1; length <= path.size(); ++length) {
        const QStringList folder = path.mid(0, length);
        if (length == 1 && store::isInbox(folder.first()))
            continue;
        const QString dir = folderPath(folder);
        struct stat info {};
        if (::stat(encodedPath(dir).constData(), &info) == 0) {
            if (!S_ISDIR(info.st_mode))
                fail(MAPI_E_CORRUPT_STORE, QStringLiteral("%1 is not a folder, so %2 cannot be made")
                                               .arg(dir, store::folderText(folder)));
        } else if (::mkdir(encodedPath(dir).constData(), 0700) != 0 && errno != EEXIST) {
            fail(MAPI_E_DISK_ERROR,
                 QStringLiteral("Cannot create %1 (%2)").arg(store::folderText(folder), dir), errno);
        }
        makeMaildir(dir, true);
    }
}

bool MaildirStore::folderExists(const QStringList& path)
{
    // Only a directory with cur/ counts, so a level that exists only as part of a deeper name is
    // reported missing although subfolders lists it. A bad name throws rather than returning
    // false.
    return isDirectory(folderPath(path) + QStringLiteral("/cur"));
}

QList<StoredMessage> MaildirStore::messages(const QStringList& folder)
{
    const Folder open(*this, folder);
    QList<StoredMessage> result;
    for (const maildir_msg* message : open.all()) {
        const QString key = QFile::decodeName(message->msg_uid);
        // A message whose file name libetpan cannot give is left out rather than failing the
        // listing.
        CString name(maildir_message_get(open.maildir(), message->msg_uid));
        if (!name)
            continue;
        QFile file(QFile::decodeName(name.get()));
        struct stat info {};
        // A message that another program took away since the folder was read is no longer listed.
        if (::stat(name.get(), &info) != 0 || !S_ISREG(info.st_mode) || !file.open(QIODevice::ReadOnly))
            continue;
        StoredMessage stored;
        stored.key = key;
        stored.size = static_cast<quint32>(info.st_size);
        stored.seen = (message->msg_flags & MAILDIR_FLAG_SEEN) != 0;
        // Whole seconds, as an IMAP server shows the same file's time (INTERNALDATE).
        stored.arrival = QDateTime::fromSecsSinceEpoch(info.st_mtim.tv_sec, Qt::UTC);
        // The file is read in 16 KiB steps until store::headerLength reports less than what was
        // read, and is then cut to that length. A file where that never happens is kept whole.
        QByteArray head;
        while (!file.atEnd()) {
            head += file.read(16384);
            const qsizetype length = store::headerLength(head);
            if (length < head.size()) {
                head.truncate(length);
                break;
            }
        }
        stored.header = head;
        result << stored;
    }
    // The key breaks ties between equal arrival seconds, so the order is the same on every call.
    std::sort(result.begin(), result.end(), [](const StoredMessage& a, const StoredMessage& b) {
        return a.arrival != b.arrival ? a.arrival < b.arrival : a.key < b.key;
    });
    return result;
}

void MaildirStore::readMessage(const QStringList& folder, const QString& key, MessageSink& sink)
{
    const Folder open(*this, folder);
    QFile file(open.file(key));
    // A file that vanished between lookup and open gives MAPI_E_NOT_FOUND, and any other error
    // gives MAPI_E_DISK_ERROR.
    const auto failed = [&] {
        fail(file.exists() ? MAPI_E_DISK_ERROR : MAPI_E_NOT_FOUND,
             QStringLiteral("Cannot read message \"%1\" of %2 (%3: %4)")
                 .arg(key, open.folderText(), file.fileName(), file.errorString()));
    };
    if (!file.open(QIODevice::ReadOnly))
        failed();
    sink.expect(file.size());
    // Pieces small enough to follow the progress of a large message, large enough to cost nothing.
    constexpr qint64 kPiece = 1024 * 1024;
    QByteArray piece(kPiece, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(piece.data(), kPiece);
        if (got < 0)
            failed();
        // A negative count has already thrown in failed, so only the end of the file reaches this
        // break.
        if (got <= 0)
            break;
        sink.append(piece.constData(), got);
    }
}

QString MaildirStore::appendMessage(const QStringList& folder, const QByteArray& content, bool seen)
{
    // An empty message is refused before the folder is opened.
    if (content.isEmpty())
        fail(MAPI_E_INVALID_PARAMETER, QStringLiteral("An empty message cannot be stored"));
    const Folder open(*this, folder);
    const QString key = open.add(content, -1);
    // seen is set by a second rename; if that fails, the message stays stored unseen and the error
    // is thrown.
    if (seen)
        open.changeFlags(key, MAILDIR_FLAG_SEEN);
    return key;
}

void MaildirStore::setSeen(const QStringList& folder, const QString& key, bool seen)
{
    const Folder open(*this, folder);
    // For a message in new/ with only NEW set, seen=true gives wanted SEEN, so changeFlags runs.
    // An already seen message gives wanted equal to flags and is not renamed.
    const int flags = open.require(key)->msg_flags;
    // Seen moves a message out of new/; unseen leaves it where it is. (libetpan keeps the flags S, R, F
    // and T of the name.)
    const int wanted = seen ? (flags | MAILDIR_FLAG_SEEN) & ~MAILDIR_FLAG_NEW : flags & ~MAILDIR_FLAG_SEEN;
    if (wanted != flags)
        open.changeFlags(key, wanted);
}

void MaildirStore::deleteMessage(const QStringList& folder, const QString& key)
{
    const Folder open(*this, folder);
    open.remove(key);
}

QString MaildirStore::moveMessage(const QStringList& folder, const QString& key, const QStringList& target,
                                  bool seen)
{
    // This also validates both paths. "Inbox" and "INBOX" map to the same root, so such a move
    // only sets seen and keeps the key.
    if (folderPath(folder) == folderPath(target)) {
        setSeen(folder, key, seen);
        return key;
    }
    const Folder source(*this, folder);
    const int flags = source.require(key)->msg_flags;
    const QString sourceFile = source.file(key);
    // The source file name is taken before the destination is opened, and the copy reads that file
    // through a descriptor.
    const Folder destination(*this, target);

    const int fd = ::open(encodedPath(sourceFile).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(MAPI_E_DISK_ERROR,
             QStringLiteral("Cannot read message \"%1\" of %2").arg(key, source.folderText()), errno);
    // The times are taken from the source file before it is removed, for the utimensat call below.
    struct stat info {};
    ::fstat(fd, &info);
    QString newKey;
    try {
        newKey = destination.add({}, fd);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // The message keeps its arrival time, as IMAP's MOVE keeps INTERNALDATE.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::utimensat(AT_FDCWD, encodedPath(destination.file(newKey)).constData(), times, 0);
    // NEW and SEEN from the source are dropped and seen comes from the argument. For example,
    // REPLIED|SEEN with seen=false gives wanted REPLIED.
    const int kept = flags & (MAILDIR_FLAG_REPLIED | MAILDIR_FLAG_FLAGGED | MAILDIR_FLAG_TRASHED);
    const int wanted = kept | (seen ? MAILDIR_FLAG_SEEN : 0);
    try {
        if (wanted != 0)
            destination.changeFlags(newKey, wanted);
        // The source is removed only after the copy has its flags, so any failure up to here
        // leaves the source untouched.
        source.remove(key);
    } catch (...) {
        // Never two copies: the new one goes when the old one cannot.
        maildir_message_remove(destination.maildir(), encodedPath(newKey).constData());
        throw;
    }
    return newKey;
}

} // namespace quorvel::transport::mapi
