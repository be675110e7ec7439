/*
 * Tests IniFile, which loads an INI-style file when it is built, answers read() and sectionKeys()
 * from what it loaded, and keeps write() changes in memory until save() puts them on disk. The
 * cases cover how section, key and value text is parsed, and how saving a file left by another
 * tool keeps its comments, spacing and line order while turning line ends into CRLF. They also
 * cover which text write() refuses, and which damaged contents make the constructor throw an error
 * that names the file. Every case uses one path in a temporary folder, which init() clears before
 * each case.
 */
#include "common/IniFile.h"
#include "common/QuorvelError.h"
#include "support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using quorvel::IniFile;
using quorvel::QuorvelError;
using quorvel::test::readBytes;
using quorvel::test::writeBytes;

namespace {

// Bytes of a literal that holds NUL bytes, all of them.
template <std::size_t N> QByteArray bytesOf(const char (&text)[N])
{
    // N counts the literal's final NUL, so N - 1 keeps every byte before it, embedded NULs
    // included; building from a plain const char* would stop at the first NUL.
    return QByteArray(text, qsizetype(N - 1));
}

// A file as another tool might leave it: LF line ends, comments, odd spacing, keys without values.
const QByteArray kForeignFile = "; kept by the payroll tools\n"
                                "[FIELD]\n"
                                "EMP_NO=1\n"
                                "  Emp_Name = Name of \"employee\" , x  \n"
                                "; DEPT=3\n"
                                "\n"
                                "[Profile]\n"
                                "Name = alice\n"
                                "loose line\n"
                                "\n"
                                "[Other]\n"
                                "A=1\n";

} // namespace

// Test cases for IniFile, sharing one temporary folder and one file path.
class TestIniFile : public QObject {
    Q_OBJECT
private:
    // The folder lives as long as the test object, so every case writes into the same temporary
    // folder.
    QTemporaryDir m_dir;
    QString m_path;

private Q_SLOTS:
    // Runs before each case and removes whatever is at the path, whether a file or the folder left
    // by the "<folder>" row, so each case starts with nothing there.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("quorvel_01.ini"));
        QFile::remove(m_path);
        QDir().rmdir(m_path); // left by a failed folder case
    }

    // Each row gives the file's bytes, a section, a key and the expected read(), with "N" as the
    // default, so "N" means "not found". A value is everything after the first "=", trimmed of
    // outer blanks, with no quote or escape handling; for example `K = "a;b",c=d\n  ` gives
    // `"a;b",c=d\n`. Names match in any case. When a name repeats, the first key or section wins,
    // so K in the second [p] is never found. A UTF-8 byte order mark is honoured, bytes that are
    // not UTF-8 read as windows-1252 per that row, and a final 0x1A byte is ignored.
    void reads_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray plain = "[PROFILE]\r\nNAME=bob\r\nEMPTY=\r\n";
        QTest::newRow("plain") << plain << "PROFILE"
                               << "NAME"
                               << "bob";
        QTest::newRow("names ignore case") << plain << "profile"
                                           << "name"
                                           << "bob";
        QTest::newRow("empty value is not missing") << plain << "PROFILE"
                                                    << "EMPTY"
                                                    << "";
        QTest::newRow("missing key") << plain << "PROFILE"
                                     << "PORT"
                                     << "N";
        QTest::newRow("missing section") << plain << "IP"
                                         << "NAME"
                                         << "N";
        QTest::newRow("value is raw after the first =") << QByteArray("[P]\nK = \"a;b\",c=d\\n  \n") << "P"
                                                        << "K"
                                                        << "\"a;b\",c=d\\n";
        QTest::newRow("blanks around names") << QByteArray("  [ P ]  \n\t K \t=v\n") << "P"
                                             << "K"
                                             << "v";
        QTest::newRow("comment is no key") << QByteArray("[P]\n;K=v\n") << "P"
                                           << ";K"
                                           << "N";
        QTest::newRow("line without = is no key") << QByteArray("[P]\nK\n") << "P"
                                                  << "K"
                                                  << "N";
        QTest::newRow("key before any section is unreachable") << QByteArray("K=v\n[P]\n") << "P"
                                                               << "K"
                                                               << "N";
        QTest::newRow("first of two keys") << QByteArray("[P]\nK=1\nk=2\n") << "P"
                                           << "K"
                                           << "1";
        QTest::newRow("first of two sections") << QByteArray("[P]\nA=1\n[p]\nK=2\n") << "P"
                                               << "K"
                                               << "N";
        QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[P]\r\nK=\xC3\xA9\r\n") << "P"
                                         << "K" << QStringLiteral("\u00e9");
        QTest::newRow("windows-1252 bytes") << QByteArray("[P]\nK=\x80\xE9\n") << "P"
                                            << "K" << QStringLiteral("\u20ac\u00e9");
        QTest::newRow("no final line break") << QByteArray("[P]\nK=v") << "P"
                                             << "K"
                                             << "v";
        QTest::newRow("DOS end-of-file mark") << QByteArray("[P]\r\nK=v\r\n\x1A") << "P"
                                              << "K"
                                              << "v";
        QTest::newRow("empty file") << QByteArray() << "P"
                                    << "K"
                                    << "N";
    }
    // Writes the row's bytes, then a new IniFile loads them, so each read comes from a fresh load.
    void reads()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeBytes(m_path, content);
        QCOMPARE(IniFile(m_path).read(section, key, QStringLiteral("N")), expected);
    }

    // A missing file is not an error: reads give the default and the key list is empty. Writes
    // create nothing until save(). The file is then laid out in the order sections and keys were
    // first written, each line ending in CRLF, with no blank lines.
    void missingFileReadsDefaultsAndSaveCreatesIt()
    {
        IniFile ini(m_path);
        QCOMPARE(ini.read(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("N")),
                 QStringLiteral("N"));
        QVERIFY(ini.sectionKeys(QStringLiteral("FIELD")).isEmpty());
        ini.write(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("mail.example.com"));
        ini.write(QStringLiteral("PROFILE"), QStringLiteral("NAME"), QStringLiteral("bob"));
        ini.write(QStringLiteral("PROFILE"), QStringLiteral("PORT"), QStringLiteral("25"));
        QVERIFY(!QFile::exists(m_path));
        ini.save();
        QCOMPARE(readBytes(m_path),
                 QByteArray("[IP]\r\nSMTP=mail.example.com\r\n[PROFILE]\r\nNAME=bob\r\nPORT=25\r\n"));
    }

    // Keys come back as spelled in the file, in file order, and the section name matches in any
    // case. The commented "; DEPT=3" and a line without "=" are not keys, and an absent section
    // gives an empty list.
    void sectionKeysListsEntriesInFileOrder()
    {
        writeBytes(m_path, kForeignFile);
        const IniFile ini(m_path);
        QCOMPARE(ini.sectionKeys(QStringLiteral("field")), QStringList({"EMP_NO", "Emp_Name"}));
        QCOMPARE(ini.sectionKeys(QStringLiteral("PROFILE")), QStringList({"Name"}));
        QVERIFY(ini.sectionKeys(QStringLiteral("IP")).isEmpty());
    }

    // A changed key keeps its spelling and its text up to "=" ("Name = " stays, then the new
    // value). A new key in an existing section goes after that section's last non-blank line, so
    // PORT lands after "loose line" and before the blank line. A new section goes at the end of
    // the file. An empty value writes "EMP_NO=". Every LF ending becomes CRLF.
    void writingKeepsEverythingElseOfAForeignFile()
    {
        writeBytes(m_path, kForeignFile);
        IniFile ini(m_path);
        ini.write(QStringLiteral("PROFILE"), QStringLiteral("NAME"), QStringLiteral("bob = smith"));
        ini.write(QStringLiteral("profile"), QStringLiteral("PORT"), QStringLiteral("25"));
        ini.write(QStringLiteral("FIELD"), QStringLiteral("emp_no"), QString());
        ini.write(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("10.0.0.1"));
        ini.save();

        QCOMPARE(readBytes(m_path), QByteArray("; kept by the payroll tools\r\n"
                                               "[FIELD]\r\n"
                                               "EMP_NO=\r\n"
                                               "  Emp_Name = Name of \"employee\" , x  \r\n"
                                               "; DEPT=3\r\n"
                                               "\r\n"
                                               "[Profile]\r\n"
                                               "Name = bob = smith\r\n"
                                               "loose line\r\n"
                                               "PORT=25\r\n"
                                               "\r\n"
                                               "[Other]\r\n"
                                               "A=1\r\n"
                                               "[IP]\r\n"
                                               "SMTP=10.0.0.1\r\n"));
        // Reading the saved file again shows that a value holding " = " is read whole after the
        // first "=", and that an empty value reads as empty rather than as the default.
        const IniFile reread(m_path);
        QCOMPARE(reread.read(QStringLiteral("PROFILE"), QStringLiteral("NAME"), QStringLiteral("N")),
                 QStringLiteral("bob = smith"));
        QCOMPARE(reread.read(QStringLiteral("FIELD"), QStringLiteral("EMP_NO"), QStringLiteral("N")),
                 QString());
    }

    // The byte order mark at the start survives save(), and the new value is written as UTF-8.
    void byteOrderMarkIsKept()
    {
        writeBytes(m_path, "\xEF\xBB\xBF[P]\nK=1\n");
        IniFile ini(m_path);
        ini.write(QStringLiteral("P"), QStringLiteral("K"), QStringLiteral("\u00e9"));
        ini.save();
        QCOMPARE(readBytes(m_path), QByteArray("\xEF\xBB\xBF[P]\r\nK=\xC3\xA9\r\n"));
    }

    // Each row holds text that write() must refuse: a value with a CR LF or a lone LF, a key with
    // "=" or no key at all, and a section name with "]".
    void textThatWouldBreakTheLayoutIsRefused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line break in value") << "PROFILE"
                                             << "SUBJECT"
                                             << "Payslip\r\nRELAY_ENABLED=Y";
        QTest::newRow("lone LF in value") << "PROFILE"
                                          << "SUBJECT"
                                          << "a\nb";
        QTest::newRow("= in key") << "PROFILE"
                                  << "A=B"
                                  << "v";
        QTest::newRow("empty key") << "PROFILE"
                                   << ""
                                   << "v";
        QTest::newRow("] in section") << "A]B"
                                      << "K"
                                      << "v";
    }
    // After the refused write, save() must give back the original content with only the line ends
    // changed, which shows the refused write left nothing behind in memory.
    void textThatWouldBreakTheLayoutIsRefused()
    {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        writeBytes(m_path, kForeignFile);
        IniFile ini(m_path);
        QVERIFY_THROWS_EXCEPTION(QuorvelError, ini.write(section, key, value));
        ini.save();
        QCOMPARE(readBytes(m_path), QByteArray(kForeignFile).replace("\n", "\r\n"));
    }

    // A damaged file must neither read as one without keys nor be saved over: the error names the file
    // and what is wrong with it.
    void damagedFileIsRefusedNamingIt_data()
    {
        QTest::addColumn<QByteArray>("content"); // "<folder>": a folder in the file's place
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder in the file's place") << QByteArray("<folder>") << "it is a folder, not a file";
        QTest::newRow("zero-filled") << QByteArray(512, '\0')
                                     << "it holds binary data (byte 0x00 on line 1), not text; the file is "
                                        "damaged or is not the right file";
        QTest::newRow("NUL after a value") << bytesOf("[IP]\r\nSMTP=mail\0\0\r\n")
                                           << "it holds binary data (byte 0x00 on line 2), not text; the "
                                              "file is damaged or is not the right "
                                              "file";
        QTest::newRow("an image in its place") << bytesOf("\x89PNG\r\n\x1A\n\x00\x00\x00\rIHDR")
                                               << "it holds binary data (byte 0x00 on line 3), not text; the "
                                                  "file is damaged or is not the right "
                                                  "file";
        // This file also holds NUL bytes, yet the expected reason names UTF-16, so UTF-16 is
        // reported rather than binary data.
        QTest::newRow("UTF-16") << bytesOf("\xFF\xFE[\0I\0P\0]\0")
                                << "it is saved as UTF-16 (\"Unicode\") text; save it as UTF-8 or ANSI text";
        // A last line that opens "[" and never closes it counts as a cut-off file, reported with
        // its line number.
        QTest::newRow("section name cut off")
            << QByteArray("[IP]\r\nSMTP=a\r\n[PROF")
            << "line 3 \"[PROF\" is cut off (a section name without its closing \"]\"); the file is damaged";
        // A last line with no "=" and no line break counts as cut off. A line without "=" that
        // ends in a line break is accepted, and so is "K=v" with no final line break.
        QTest::newRow("last key cut off")
            << QByteArray("[IP]\r\nSMTP=a\r\n[PROFILE]\r\nRELAY_INT")
            << "its last line \"RELAY_INT\" is cut off (no \"=\" and no line break); the file is damaged";
    }
    // The constructor must throw with the exact message, and the file must be left byte for byte
    // as it was. For the folder row, rmdir succeeding shows the folder is still there and empty.
    void damagedFileIsRefusedNamingIt()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        if (content == "<folder>")
            QVERIFY(QDir(m_dir.path()).mkdir(QStringLiteral("quorvel_01.ini")));
        else
            writeBytes(m_path, content);
        try {
            IniFile ini(m_path);
            QFAIL("a damaged file was read");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), QStringLiteral("Cannot read file %1: %2").arg(m_path, reason));
        }
        if (content == "<folder>")
            QVERIFY(QDir(m_dir.path()).rmdir(QStringLiteral("quorvel_01.ini")));
        else
            QCOMPARE(readBytes(m_path), content);
    }

    // Building and writing an IniFile for a path in a missing folder succeed; only save() throws,
    // naming the path. A later good save must leave just the target file among the folder's files,
    // with no temporary file beside it.
    void saveFailureNamesTheFileAndLeavesNoTemporaryFile()
    {
        const QString path = m_dir.filePath(QStringLiteral("no such folder/quorvel_01.ini"));
        IniFile ini(path);
        ini.write(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("x"));
        try {
            ini.save();
            QFAIL("save into a missing folder succeeded");
        } catch (const QuorvelError& error) {
            QCOMPARE(error.text(), QStringLiteral("Cannot write file ") + path);
        }

        writeBytes(m_path, "[IP]\nSMTP=a\n");
        IniFile good(m_path);
        good.write(QStringLiteral("IP"), QStringLiteral("SMTP"), QStringLiteral("b"));
        good.save();
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files), QStringList({"quorvel_01.ini"}));
    }
};

// Creates a main() that runs the class under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_IniFile.moc"
