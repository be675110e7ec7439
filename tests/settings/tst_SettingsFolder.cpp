/*
 * Checks how settings file names and the settings folder are worked out. getFileName joins a name,
 * a code and an extension as "name_code.ext", and refuses any code that holds a path separator.
 * SettingsFolder uses the given path, or the same folder defaultPath gives when that path is
 * empty, and joins file names onto it without doubling a slash. ensureExists creates a missing
 * folder, along with any missing parents, as owner-only, and leaves an existing folder's mode as
 * it is. It throws QuorvelError when a regular file sits where the folder should be.
 */
#include "common/QuorvelError.h"
#include "settings/FileName.h"
#include "settings/SettingsFolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using quorvel::QuorvelError;
using quorvel::settings::getFileName;
using quorvel::settings::SettingsFolder;

namespace {

// Gives the permission bits of path, including the setuid, setgid and sticky bits, and -1 when
// stat fails. QFile::encodeName turns the QString into the local file name bytes that stat
// expects.
int mode(const QString& path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

class TestSettingsFolder : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("expected");
        QTest::newRow("settings") << "quorvel"
                                  << "ini"
                                  << "01"
                                  << "quorvel_01.ini";
        QTest::newRow("template") << "QuorvelMemo"
                                  << "txt"
                                  << "ACME"
                                  << "QuorvelMemo_ACME.txt";
        // An empty code still keeps the underscore, so the name never loses its separator.
        QTest::newRow("blank code") << "QuorvelPassMemo"
                                    << "txt"
                                    << ""
                                    << "QuorvelPassMemo_.txt";
    }
    void fileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, code);
        QFETCH(QString, expected);
        QCOMPARE(getFileName(name, extension, code), expected);
    }

    void codeWithPathSeparatorIsRefused()
    {
        // Each of the three codes must throw: a parent-relative path, a backslash path and an
        // absolute path.
        for (const QString& code : {QStringLiteral("../x"), QStringLiteral("A\\B"), QStringLiteral("/etc/x")})
            QVERIFY_THROWS_EXCEPTION(QuorvelError,
                                     getFileName(QStringLiteral("quorvel"), QStringLiteral("ini"), code));
    }

    void folderChoiceAndPaths()
    {
        // Test mode points writableLocation at test folders, so the real user data folder is never
        // touched. It must be turned on before both the fallback and SettingsFolder are computed,
        // so that the two agree.
        QStandardPaths::setTestModeEnabled(true);
        const QString fallback = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                                 QStringLiteral("/quorvel");
        // An empty path falls back to the same folder that defaultPath reports.
        QCOMPARE(SettingsFolder(QString()).path(), fallback);
        QCOMPARE(SettingsFolder::defaultPath(), fallback);
        QCOMPARE(SettingsFolder(QStringLiteral("/srv/pay")).path(), QStringLiteral("/srv/pay"));
        QCOMPARE(SettingsFolder(QStringLiteral("/srv/pay")).filePath(QStringLiteral("a.ini")),
                 QStringLiteral("/srv/pay/a.ini"));
        // A trailing slash on the folder does not give "/srv/pay//a.ini".
        QCOMPARE(SettingsFolder(QStringLiteral("/srv/pay/")).filePath(QStringLiteral("a.ini")),
                 QStringLiteral("/srv/pay/a.ini"));
    }

    void ensureExistsCreatesAPrivateFolder()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // Neither "share" nor "quorvel" exists yet, so ensureExists has to create the parents as
        // well; the path also ends in a slash.
        const QString folder = root.filePath(QStringLiteral("share/quorvel/"));
        SettingsFolder(folder).ensureExists();
        QVERIFY(QFileInfo(folder).isDir());
        QCOMPARE(mode(folder), 0700);
        // A second call on an existing folder must neither throw nor change its 0700 mode.
        SettingsFolder(folder).ensureExists(); // already there: no error
        QCOMPARE(mode(folder), 0700);
    }

    void ensureExistsLeavesAnExistingFolderAlone()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // The root gets mode 0750 here, so the check below proves that ensureExists does not
        // tighten an existing folder to 0700.
        QVERIFY(QFile::setPermissions(root.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                       QFile::ReadGroup | QFile::ExeGroup));
        SettingsFolder(root.path()).ensureExists();
        QCOMPARE(mode(root.path()), 0750);
    }

    void ensureExistsFailsWhenAFileIsInTheWay()
    {
        QTemporaryDir root;
        QVERIFY(root.isValid());
        // An empty regular file takes the folder's name. Both the path itself and a child path
        // under it must throw.
        const QString blocker = root.filePath(QStringLiteral("quorvel"));
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY_THROWS_EXCEPTION(QuorvelError, SettingsFolder(blocker).ensureExists());
        QVERIFY_THROWS_EXCEPTION(QuorvelError,
                                 SettingsFolder(blocker + QStringLiteral("/inner")).ensureExists());
    }
};

// No widgets are needed, so QTest starts without a GUI application.
QTEST_GUILESS_MAIN(TestSettingsFolder)
#include "tst_SettingsFolder.moc"
