#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

const QString kSourceRoot = QStringLiteral(QUORVEL_TEST_SUPPORT_DIR "/../../src");

// The core's folders, lowest first.
const QStringList kCore{QStringLiteral("common"),
                        QStringLiteral("data"),
                        QStringLiteral("settings"),
                        QStringLiteral("app"),
                        QStringLiteral("transport"),
                        QStringLiteral("transport/mime"),
                        QStringLiteral("transport/smtp"),
                        QStringLiteral("transport/mapi"),
                        QStringLiteral("transport/mapi/store"),
                        QStringLiteral("transport/mapi/msgfile"),
                        QStringLiteral("transport/mapi/mime"),
                        QStringLiteral("transport/mapi/session"),
                        QStringLiteral("transport/mapi/outbox"),
                        QStringLiteral("dispatch/documents"),
                        QStringLiteral("dispatch/templates"),
                        QStringLiteral("dispatch/run"),
                        QStringLiteral("dispatch/reports"),
                        QStringLiteral("dispatch/session"),
                        QStringLiteral("passwords")};

QSet<QString> set(std::initializer_list<const char*> folders)
{
    QSet<QString> result;
    for (const char* folder : folders)
        result << QLatin1String(folder);
    return result;
}

// The folders each folder may include, besides itself: every dependency points down, and nothing below
// the windows knows a window. (common <- data <- settings <- app <- transport <- dispatch, passwords
// <- ui, cli; widgets serve the windows of every subsystem.)
QMap<QString, QSet<QString>> allowedEdges()
{
    const QSet<QString> base = set({"common", "data", "settings", "app"});
    const QSet<QString> transport =
        base + set({"transport", "transport/mime", "transport/smtp", "transport/mapi", "transport/mapi/store",
                    "transport/mapi/msgfile", "transport/mapi/mime", "transport/mapi/session",
                    "transport/mapi/outbox"});
    QMap<QString, QSet<QString>> allowed;
    allowed[QStringLiteral("common")] = {};
    allowed[QStringLiteral("data")] = set({"common"});
    allowed[QStringLiteral("settings")] = set({"common", "data"});
    allowed[QStringLiteral("app")] = set({"common", "data", "settings"});
    // The transports: the types both use (a message, a hand-off, its result) lowest; then the one
    // message writer and the address parser (GMime) both use; SMTP on its own; the mail store's
    // vocabulary (codes, errors, properties), then its stores, its Outlook file formats and its MIME beside
    // each other, its session over those, and the outbox (submission) on top. Only the session and the outbox
    // may use SMTP: a profile's submission server is spoken to in SMTP.
    allowed[QStringLiteral("transport")] = base;
    allowed[QStringLiteral("transport/mime")] = base + set({"transport"});
    const QSet<QString> neutral = base + set({"transport", "transport/mime"});
    allowed[QStringLiteral("transport/smtp")] = neutral;
    allowed[QStringLiteral("transport/mapi")] = neutral;
    allowed[QStringLiteral("transport/mapi/store")] = neutral + set({"transport/mapi"});
    allowed[QStringLiteral("transport/mapi/msgfile")] = neutral + set({"transport/mapi"});
    allowed[QStringLiteral("transport/mapi/mime")] =
        neutral + set({"transport/mapi", "transport/mapi/store", "transport/mapi/msgfile"});
    allowed[QStringLiteral("transport/mapi/session")] =
        allowed[QStringLiteral("transport/mapi/mime")] + set({"transport/mapi/mime", "transport/smtp"});
    allowed[QStringLiteral("transport/mapi/outbox")] =
        allowed[QStringLiteral("transport/mapi/session")] + set({"transport/mapi/session"});
    // The dispatch subsystem's rooms: payslip documents, message templates, the run, the listing and
    // preview, and the dispatch window's session over them all.
    allowed[QStringLiteral("dispatch/documents")] = transport;
    allowed[QStringLiteral("dispatch/templates")] = transport + set({"dispatch/documents"});
    allowed[QStringLiteral("dispatch/run")] = transport + set({"dispatch/documents", "dispatch/templates"});
    allowed[QStringLiteral("dispatch/reports")] = transport + set({"dispatch/documents"});
    allowed[QStringLiteral("dispatch/session")] =
        transport + set({"dispatch/documents", "dispatch/templates", "dispatch/run", "dispatch/reports"});
    allowed[QStringLiteral("passwords")] = base;
    const QSet<QString> core(kCore.cbegin(), kCore.cend());
    allowed[QStringLiteral("cli")] = core;
    allowed[QStringLiteral("widgets")] = set({"common"});
    const QSet<QString> ui = core + set({"widgets"});
    allowed[QStringLiteral("settings/ui")] = ui;
    allowed[QStringLiteral("passwords/ui")] = ui;
    allowed[QStringLiteral("transport/mapi/ui")] = ui;
    // The dispatch window's menu opens the settings and password dialogs, and its send history the
    // message viewer on a sent copy; the company window opens the dispatch window; the program's start
    // opens the mailbox browser when asked to.
    allowed[QStringLiteral("dispatch/ui")] = ui + set({"settings/ui", "passwords/ui", "transport/mapi/ui"});
    allowed[QStringLiteral("app/ui")] = ui + set({"dispatch/ui", "transport/mapi/ui"});
    return allowed;
}

} // namespace

// The rooms of the source tree and the doors between them, read from the #include lines.
class TestLayering : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyIncludePointsDown()
    {
        const QDir root(kSourceRoot);
        QVERIFY2(root.exists(QStringLiteral("common")), qPrintable(root.absolutePath()));
        const QMap<QString, QSet<QString>> allowed = allowedEdges();
        static const QRegularExpression include(QStringLiteral("^#include \"([^\"]+)/[^/\"]+\""),
                                                QRegularExpression::MultilineOption);
        QStringList wrong;
        QSet<QString> folders;
        QDirIterator files(root.absolutePath(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            const QString relative = root.relativeFilePath(path);
            const QString folder = QFileInfo(relative).path();
            if (folder == QLatin1String("."))
                continue;
            folders << folder;
            if (!allowed.contains(folder)) {
                wrong << QStringLiteral("%1: the folder %2 has no place in the layering table")
                             .arg(relative, folder);
                continue;
            }
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = include.globalMatch(text); match.hasNext();) {
                const QString target = match.next().captured(1);
                if (target != folder && !allowed[folder].contains(target))
                    wrong << QStringLiteral("%1 includes %2/").arg(relative, target);
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
        // A folder in the table that no longer exists is a stale rule.
        QVERIFY(folders.contains(QStringLiteral("dispatch/ui")));
    }
};

QTEST_MAIN(TestLayering)
#include "tst_Layering.moc"
