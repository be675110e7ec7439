/*
 * Checks TemplateFile against real files in one temporary folder. load returns no value for a
 * missing file, splits the text into lines and works out its encoding. save writes UTF-8 lines,
 * each ended by CR LF, with owner-only permissions. Other failures come back as QuorvelError.
 * Every test uses the same file name in the same folder, so init clears that name before each
 * test, and a test that puts anything else there must remove it itself.
 */
#include "common/QuorvelError.h"
#include "settings/TemplateFile.h"
#include "support/FileMode.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quorvel::QuorvelError;
using quorvel::settings::TemplateFile;
using quorvel::test::fileMode;
using quorvel::test::readBytes;
using quorvel::test::writeBytes;

class TestTemplateFile : public QObject {
    Q_OBJECT
private:
    // Created once with the test object and shared by all test functions; it and its contents are
    // removed when the object is destroyed.
    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("QuorvelMemo_01.txt"));
        // QtTest calls init before every test function, so each one starts with no file at the
        // path, whatever the previous test left there.
        QFile::remove(m_path);
    }

    void missingFileIsReportedAsNotThere() { QVERIFY(!TemplateFile(m_path).load().has_value()); }

    void loads_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("lines");
        // An empty file gives an empty list, not one empty line.
        QTest::newRow("empty file") << QByteArray() << QStringList();
        QTest::newRow("CR LF") << QByteArray("Dear <#EMP_NAME>,\r\n\r\nRegards\r\n")
                               << QStringList{"Dear <#EMP_NAME>,", "", "Regards"};
        QTest::newRow("LF and lone CR") << QByteArray("a\nb\rc") << QStringList{"a", "b", "c"};
        // The final line break ends the last line rather than starting another, but a blank line
        // before it is kept: a\r\n\r\n gives two lines, "a" and "".
        QTest::newRow("trailing blank line kept") << QByteArray("a\r\n\r\n") << QStringList{"a", ""};
        // The byte order mark is dropped, not returned as part of the first line.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F\xE2\x82\xAC\r\n")
                                        << QStringList{QStringLiteral("Gr\u00fc\u00df\u20ac")};
        QTest::newRow("Windows-1252")
            << QByteArray("Gr\xFC\xDF \x80\x93\x9F\x81\r\n")
            << QStringList{QStringLiteral("Gr\u00fc\u00df \u20ac\u201c\u0178\u0081")};
    }
    void loads()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, lines);
        writeBytes(m_path, bytes);
        const auto loaded = TemplateFile(m_path).load();
        QVERIFY(loaded.has_value());
        QCOMPARE(*loaded, lines);
    }

    void saveEndsEveryLineWithCrLf()
    {
        // The old content is longer than the new one, so the byte comparison below also shows that
        // save replaces the whole file rather than overwriting its start.
        writeBytes(m_path, "old text that is longer than the new one\n");
        const TemplateFile file(m_path);
        file.save({QStringLiteral("Dear <#EMP_NAME>,"), QString(), QStringLiteral("Gr\u00fc\u00df")});
        // No byte order mark is written, and the last line also gets CR LF.
        QCOMPARE(readBytes(m_path), QByteArray("Dear <#EMP_NAME>,\r\n\r\nGr\xC3\xBC\xC3\x9F\r\n"));
        QCOMPARE(*file.load(), QStringList({"Dear <#EMP_NAME>,", "", QStringLiteral("Gr\u00fc\u00df")}));

        // An empty list gives a zero-byte file, not a lone line break.
        file.save({});
        QCOMPARE(readBytes(m_path), QByteArray());
        // Only the template is in the folder, so save leaves no other file behind.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"QuorvelMemo_01.txt"}));
    }

    // A template may hold personal text; like the settings file it is its owner's only, also when an
    // older file of the same name was readable by others.
    void savedTemplateIsReadableByItsOwnerOnly()
    {
        TemplateFile(m_path).save({QStringLiteral("Dear <#EMP_NAME>")});
        QCOMPARE(fileMode(m_path), 0600);
        // Widening the mode first shows that the second save narrows an existing file back to 0600
        // instead of keeping its mode.
        QVERIFY(QFile::setPermissions(m_path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                  QFile::ReadOther));
        TemplateFile(m_path).save({QStringLiteral("Dear <#EMP_NAME>")});
        QCOMPARE(fileMode(m_path), 0600);
    }

    void saveFailureNamesTheFile()
    {
        // The folder "gone" does not exist, so the file cannot be created there.
        const QString path = m_dir.filePath(QStringLiteral("gone/QuorvelMemo_01.txt"));
        try {
            TemplateFile(path).save({QStringLiteral("x")});
            QFAIL("save into a missing folder succeeded");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), QStringLiteral("Cannot write file ") + path);
        }
    }

    void unreadableFileIsAnErrorNotMissing()
    {
        // A folder in the template's place exists but cannot be read as a file.
        QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("QuorvelMemo_01.txt")));
        QVERIFY_THROWS_EXCEPTION(QuorvelError, TemplateFile(m_path).load());
        // The folder must go, or it would still sit at the path in later tests, since init only
        // removes files.
        QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("QuorvelMemo_01.txt")));
    }
};

// Runs the tests under a QCoreApplication, with no GUI; the moc include supplies the meta-object
// code that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTemplateFile)
#include "tst_TemplateFile.moc"
