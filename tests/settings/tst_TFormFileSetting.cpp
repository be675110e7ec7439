#include "settings/DispatchSettings.h"
#include "settings/PayslipFileType.h"
#include "settings/ui/TFormFileSetting.h"
#include "support/ui/ProgramLook.h"
#include "widgets/TitleWidth.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetrics>
#include <QMargins>
#include <QPushButton>
#include <QStyle>
#include <QTest>

using quorvel::settings::DispatchSettings;
using quorvel::settings::PayslipFileType;
using quorvel::settings::ui::TFormFileSetting;
using quorvel::test::ProgramLook;

class TestTFormFileSetting : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A window manager with a tall title bar cut the caption to "Settin... ialog": the frame it reports
    // after the dialog is shown sets the width, not the style's guess of a title bar.
    void theCaptionFitsTheFrameTheWindowManagerDraws()
    {
        TFormFileSetting dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QFont bold = dialog.font();
        bold.setBold(true);
        const int caption = QFontMetrics(bold).horizontalAdvance(QStringLiteral("Setting Dialog"));
        const QMargins frame(5, 3 * dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight), 5, 5);
        const QPoint centre = dialog.frameGeometry().center();
        quorvel::fitCaptionToFrame(dialog, frame);
        // Icon, buttons and the space around the title, each as wide as the title bar is high, beside the
        // whole caption.
        const int framed = dialog.width() + frame.left() + frame.right();
        QVERIFY2(framed >= caption + 5 * frame.top(), qPrintable(QString::number(framed)));
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - centre.x()) <= 1);
        // The layout holds the new width: it fixes the dialog's size.
        QCOMPARE(dialog.minimumWidth(), dialog.width());
        const int fitted = dialog.width();
        quorvel::fitCaptionToFrame(dialog, frame);
        QCOMPARE(dialog.width(), fitted);
        // Without a frame there is nothing to go by.
        quorvel::fitCaptionToFrame(dialog, QMargins());
        QCOMPARE(dialog.width(), fitted);
    }

    void opensOnTheStoredChoice_data()
    {
        QTest::addColumn<QString>("encryptedPDF");
        QTest::addColumn<QString>("PdfFormat");
        QTest::addColumn<int>("encryptedItem");
        QTest::addColumn<int>("formatItem");

        QTest::newRow("YES, PDF") << "YES"
                                  << "PDF" << TFormFileSetting::kYes << TFormFileSetting::kGraphical;
        QTest::newRow("NO, DOSMODE") << "NO"
                                     << "DOSMODE" << TFormFileSetting::kNo << TFormFileSetting::kDotMatrix;
        QTest::newRow("unset") << "N"
                               << "N" << TFormFileSetting::kNo << TFormFileSetting::kDotMatrix;
        QTest::newRow("other case") << "yes"
                                    << "pdf" << TFormFileSetting::kNo << TFormFileSetting::kDotMatrix;
        QTest::newRow("empty") << ""
                               << "" << TFormFileSetting::kNo << TFormFileSetting::kDotMatrix;
    }

    void opensOnTheStoredChoice()
    {
        QFETCH(QString, encryptedPDF);
        QFETCH(QString, PdfFormat);
        QFETCH(int, encryptedItem);
        QFETCH(int, formatItem);

        DispatchSettings s;
        s.encryptedPDF = encryptedPDF;
        s.PdfFormat = PdfFormat;
        TFormFileSetting dialog;
        dialog.load(s);
        dialog.show();
        QCOMPARE(dialog.rgEncrypted()->checkedId(), encryptedItem);
        QCOMPARE(dialog.rgFormat()->checkedId(), formatItem);
    }

    void saveStoresTheChoice_data()
    {
        QTest::addColumn<int>("encryptedItem");
        QTest::addColumn<int>("formatItem");
        QTest::addColumn<QString>("encryptedPDF");
        QTest::addColumn<QString>("PdfFormat");

        QTest::newRow("Yes, Dot Matrix") << TFormFileSetting::kYes << TFormFileSetting::kDotMatrix << "YES"
                                         << "DOSMODE";
        QTest::newRow("Yes, Graphical") << TFormFileSetting::kYes << TFormFileSetting::kGraphical << "YES"
                                        << "PDF";
        QTest::newRow("No, Dot Matrix") << TFormFileSetting::kNo << TFormFileSetting::kDotMatrix << "NO"
                                        << "DOSMODE";
        QTest::newRow("No, Graphical") << TFormFileSetting::kNo << TFormFileSetting::kGraphical << "NO"
                                       << "PDF";
    }

    void saveStoresTheChoice()
    {
        QFETCH(int, encryptedItem);
        QFETCH(int, formatItem);
        QFETCH(QString, encryptedPDF);
        QFETCH(QString, PdfFormat);

        DispatchSettings s;
        s.encryptedPDF = QStringLiteral("N");
        s.PdfFormat = QStringLiteral("N");
        s.fileType = QStringLiteral("TXT");
        TFormFileSetting dialog;
        dialog.load(s);
        dialog.show();
        dialog.rgEncrypted()->button(encryptedItem)->click();
        dialog.rgFormat()->button(formatItem)->click();
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(!dialog.isVisible());
        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.encryptedPDF, encryptedPDF);
        QCOMPARE(s.PdfFormat, PdfFormat);
        QCOMPARE(s.fileType, QStringLiteral("PDF")); // saving always makes the file type PDF

        // The stored texts open the dialog on the same choice again.
        QCOMPARE(PayslipFileType::fromSettings(s), dialog.choice());
    }

    // The cipher opens on the stored choice, is saved with the rest, and can be chosen only while the
    // payslips are protected; switching protection off and on again keeps it.
    void cipherIsChosenWithProtection()
    {
        DispatchSettings s;
        s.encryptedPDF = QStringLiteral("YES");
        s.PdfFormat = QStringLiteral("PDF");
        s.pdfEncryption = quorvel::settings::PdfEncryption::Aes256;
        TFormFileSetting dialog;
        dialog.load(s);
        dialog.show();
        QCOMPARE(dialog.rgCipher()->checkedId(), TFormFileSetting::kAes256);
        QVERIFY(dialog.rgCipher()->button(TFormFileSetting::kAes128)->isEnabled());

        dialog.rgEncrypted()->button(TFormFileSetting::kNo)->click();
        QVERIFY(!dialog.rgCipher()->button(TFormFileSetting::kAes256)->isEnabled());
        dialog.rgEncrypted()->button(TFormFileSetting::kYes)->click();
        QVERIFY(dialog.rgCipher()->button(TFormFileSetting::kAes256)->isEnabled());
        dialog.rgCipher()->button(TFormFileSetting::kAes128)->click();
        QTest::mouseClick(dialog.btnSave(), Qt::LeftButton);

        QVERIFY(dialog.copyBackTo(s));
        QCOMPARE(s.pdfEncryption, quorvel::settings::PdfEncryption::Aes128);
        QCOMPARE(s.encryptedPDF, QStringLiteral("YES"));

        // A company whose payslips are not protected opens with the cipher greyed out.
        s.encryptedPDF = QStringLiteral("NO");
        dialog.load(s);
        QVERIFY(!dialog.rgCipher()->button(TFormFileSetting::kAes128)->isEnabled());
    }

    void closeBoxKeepsTheSettings()
    {
        DispatchSettings s;
        s.encryptedPDF = QStringLiteral("YES");
        s.PdfFormat = QStringLiteral("PDF");
        s.fileType = QStringLiteral("PDF");
        TFormFileSetting dialog;
        dialog.load(s);
        dialog.show();
        dialog.rgEncrypted()->button(TFormFileSetting::kNo)->setChecked(true);
        dialog.rgFormat()->button(TFormFileSetting::kDotMatrix)->setChecked(true);
        dialog.close();

        QVERIFY(!dialog.isSave());
        QVERIFY(!dialog.copyBackTo(s));
        QCOMPARE(s.encryptedPDF, QStringLiteral("YES"));
        QCOMPARE(s.PdfFormat, QStringLiteral("PDF"));
    }

    void offersOnlyTheCloseBox()
    {
        TFormFileSetting dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Setting Dialog"));
        QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(dialog.windowFlags() & Qt::WindowMaximizeButtonHint));
    }

    // The dialog is no narrower than its caption in the title bar's bold face plus the window icon and
    // the close box; sized by its two radio groups alone, the title bar cut "Setting Dialog" off.
    void isWideEnoughForItsCaption()
    {
        const ProgramLook look;
        TFormFileSetting dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QFont titleFont = dialog.font();
        titleFont.setBold(true);
        const int button = dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &dialog);
        const int needed = QFontMetrics(titleFont).horizontalAdvance(dialog.windowTitle()) + 2 * button;
        QVERIFY2(dialog.width() >= needed,
                 qPrintable(QStringLiteral("%1 < %2").arg(dialog.width()).arg(needed)));
    }
};

QTEST_MAIN(TestTFormFileSetting)
#include "tst_TFormFileSetting.moc"
