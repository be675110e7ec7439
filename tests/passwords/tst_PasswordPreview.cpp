/*
 * Checks the password report preview window: it opens maximised under a fixed caption, its page
 * label follows PageDown, PageUp, Home and End within the page count, and saving proposes a PDF
 * path in the user's documents folder. For each data row, the save-location test points HOME and
 * XDG_CONFIG_HOME at a fresh temporary folder. It may also write a user-dirs.dirs file or create a
 * folder there. It then expects TFormPasswordPreview::suggestedFileName and
 * PagePreviewDialog::inDocumentsFolder to return the same absolute path. A scope guard restores
 * the environment so that later tests see the real home again.
 */
#include "passwords/ui/TFormPasswordPreview.h"
#include "widgets/PagePreviewDialog.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using quorvel::passwords::PasswordReportContent;
using quorvel::passwords::ui::TFormPasswordPreview;
using quorvel::widgets::PagePreviewDialog;

namespace {

// Builds report content with the given number of employees, numbered from A-0001 upward; arg(i, 4,
// 10, '0') pads to four digits, so 7 gives "A-0007". Every row has the password "x".
PasswordReportContent reportOf(int employees)
{
    // The row list starts empty and is filled by the loop; with zero or fewer employees the report
    // has no rows at all.
    PasswordReportContent content{
        QStringLiteral("Demo"), QStringLiteral("All employees"), QDate(2026, 12, 31), {}};
    for (int i = 1; i <= employees; ++i)
        content.rows.append({QStringLiteral("A-%1").arg(i, 4, 10, QLatin1Char('0')),
                             QStringLiteral("EMPLOYEE %1").arg(i), QStringLiteral("x")});
    return content;
}

} // namespace

class TestPasswordPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void opensMaximisedWithItsCaption()
    {
        TFormPasswordPreview preview(reportOf(1), QStringLiteral("DEMO"));
        QCOMPARE(preview.windowTitle(), QStringLiteral("Quorvel Password Report"));
        // The maximised state is checked before show(), so the constructor itself must set it;
        // setting it in a show handler would fail this check.
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        preview.show();
        // Waiting for exposure makes a maximised window that never maps fail the test instead of
        // passing unseen.
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
    }

    void showsThePageAndMovesBetweenPagesWithTheKeys()
    {
        // About fifty employees fill a page.
        TFormPasswordPreview preview(reportOf(120), QStringLiteral("DEMO"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // The page label may be filled in only once the shown window has laid out its pages, so
        // this compare is retried until it holds; 120 rows at about fifty a page give three pages.
        QTRY_COMPARE(preview.pageText(), QStringLiteral("Page 1 of 3"));
        QTest::keyClick(&preview, Qt::Key_PageDown);
        QCOMPARE(preview.pageText(), QStringLiteral("Page 2 of 3"));
        QTest::keyClick(&preview, Qt::Key_End);
        QCOMPARE(preview.pageText(), QStringLiteral("Page 3 of 3"));
        QTest::keyClick(&preview, Qt::Key_PageDown);
        // PageDown on the last page leaves the label at page 3, so paging stops at the end instead
        // of wrapping round to page 1.
        QCOMPARE(preview.pageText(), QStringLiteral("Page 3 of 3"));
        QTest::keyClick(&preview, Qt::Key_PageUp);
        QCOMPARE(preview.pageText(), QStringLiteral("Page 2 of 3"));
        QTest::keyClick(&preview, Qt::Key_Home);
        QCOMPARE(preview.pageText(), QStringLiteral("Page 1 of 3"));
    }

    // Each row sets up a home folder in its own way and names the path, relative to it, that both
    // functions must return.
    void savingStartsInTheDocumentsFolder_data()
    {
        QTest::addColumn<QString>("userDirs"); // ~/.config/user-dirs.dirs, empty for none
        QTest::addColumn<QString>("folder");   // made in the home folder; empty for none
        QTest::addColumn<QString>("expected"); // relative to the home folder
        QTest::newRow("Documents") << QString() << QStringLiteral("Documents")
                                   << QStringLiteral("Documents/Passwords DEMO.pdf");
        // The user-dirs file maps the documents folder to a differently named folder under $HOME,
        // so the expected path follows that entry instead of "Documents".
        QTest::newRow("the desktop's own name")
            << QStringLiteral("XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n") << QStringLiteral("Dokumente")
            << QStringLiteral("Dokumente/Passwords DEMO.pdf");
        // With neither a user-dirs file nor a Documents folder, the file name is proposed directly
        // in the home folder.
        QTest::newRow("no documents folder")
            << QString() << QString() << QStringLiteral("Passwords DEMO.pdf");
    }

    void savingStartsInTheDocumentsFolder()
    {
        QFETCH(QString, userDirs);
        QFETCH(QString, folder);
        QFETCH(QString, expected);
        // A new temporary folder for each data row, so folders made by one row cannot leak into
        // the next.
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
        const QByteArray oldDocuments = qgetenv("XDG_DOCUMENTS_DIR");
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral(".config"))));
        // XDG_DOCUMENTS_DIR is unset so that a value in the test runner's own environment cannot
        // override what the row sets up.
        qunsetenv("XDG_DOCUMENTS_DIR");
        // The guard runs on every exit from this function, including the early return a failed
        // QVERIFY makes. XDG_CONFIG_HOME is unset again if it had no value before, and
        // XDG_DOCUMENTS_DIR is put back only if it had one.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            oldConfig.isNull() ? qunsetenv("XDG_CONFIG_HOME") : qputenv("XDG_CONFIG_HOME", oldConfig);
            if (!oldDocuments.isNull())
                qputenv("XDG_DOCUMENTS_DIR", oldDocuments);
        });
        if (!userDirs.isEmpty()) {
            // The .config folder is made first because QFile::open does not create missing
            // directories.
            QVERIFY(QDir(home.path()).mkpath(QStringLiteral(".config")));
            QFile file(home.filePath(QStringLiteral(".config/user-dirs.dirs")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(userDirs.toUtf8());
        }
        if (!folder.isEmpty())
            QVERIFY(QDir(home.path()).mkpath(folder));

        // Both calls must agree: the suggested name for code "DEMO" is "Passwords DEMO.pdf" placed
        // in whichever documents folder this row set up.
        QCOMPARE(TFormPasswordPreview::suggestedFileName(QStringLiteral("DEMO")), home.filePath(expected));
        QCOMPARE(PagePreviewDialog::inDocumentsFolder(QStringLiteral("Passwords DEMO.pdf")),
                 home.filePath(expected));
    }
};

QTEST_MAIN(TestPasswordPreview)
#include "tst_PasswordPreview.moc"
