/*
 * Checks that the documents a dispatch run prepares for each employee carry exactly that
 * employee's payslip text, and that protected ones open only with that employee's password and use
 * the chosen cipher. Each data row sets protection, look-ahead and encryption. The test builds
 * DispatchRunDocuments with a reader lambda that supplies each employee's stored text, takes every
 * document by index in run order, and reads it back through PdfReading.
 */
#include "PdfReading.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/run/DispatchRunDocuments.h"

#include <QTest>

using quorvel::dispatch::DispatchRunDocuments;
using quorvel::dispatch::PayslipLayout;
using quorvel::dispatch::PayslipSettings;
using quorvel::dispatch::PdfProtector;
using quorvel::settings::PdfEncryption;
using quorvel::test::PdfReading;

// Registers PdfEncryption so that QTest data columns can carry it and QFETCH can read it back.
Q_DECLARE_METATYPE(PdfEncryption)

class TestDispatchRunDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A run's Dot Matrix payslips, some written directly and some drawn (letters beyond ASCII), each come
    // back to their own employee with their own text, ahead of the run or at each turn.
    void everyPayslipKeepsItsText_data()
    {
        QTest::addColumn<bool>("protect");
        // Rows with 8 can prepare more documents than the five employees ahead of time; rows with
        // 0 build each document at its turn, as the row names say.
        QTest::addColumn<int>("lookAhead");
        QTest::addColumn<PdfEncryption>("encryption");
        QTest::newRow("ahead, protected") << true << 8 << PdfEncryption::Aes128;
        QTest::newRow("ahead, unprotected") << false << 8 << PdfEncryption::Aes128;
        QTest::newRow("at the turn, protected") << true << 0 << PdfEncryption::Aes128;
        QTest::newRow("ahead, AES-256") << true << 8 << PdfEncryption::Aes256;
        QTest::newRow("at the turn, AES-256") << true << 0 << PdfEncryption::Aes256;
    }
    void everyPayslipKeepsItsText()
    {
        QFETCH(bool, protect);
        QFETCH(int, lookAhead);
        QFETCH(PdfEncryption, encryption);
        const QStringList order{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3"),
                                QStringLiteral("E4"), QStringLiteral("E5")};
        // E2 and E4 have letters beyond ASCII, E3 has a CRLF line break and E5 has an empty text,
        // so both the direct and the drawn paths and the empty case are covered.
        const QHash<QString, QString> texts{
            {QStringLiteral("E1"), QStringLiteral("NET PAY E1 1,000.00")},
            {QStringLiteral("E2"), QStringLiteral("Jos\u00e9 NET PAY E2")},
            {QStringLiteral("E3"), QStringLiteral("NET PAY E3\r\n3,000.00")},
            {QStringLiteral("E4"), QStringLiteral("Zo\u00eb NET PAY E4")},
            {QStringLiteral("E5"), QString()},
        };
        PayslipSettings settings;
        settings.pdfFormat = QStringLiteral("DOSMODE");
        settings.encryptedPdf = protect ? QStringLiteral("YES") : QStringLiteral("NO");
        settings.encryption = encryption;
        // The reader hands back each employee's stored text, while the Input given to take below
        // carries an empty text, so any text that matches came through this reader.
        const auto reader = [&](const QString& employee) {
            return std::optional<DispatchRunDocuments::Input>(
                {employee, QStringLiteral("pw-") + employee, texts.value(employee), std::nullopt});
        };
        DispatchRunDocuments documents(settings, PayslipLayout(), PdfProtector::defaultOwnerPassword(),
                                       QStringLiteral("202612"), order, reader, {lookAhead, 4});

        for (qsizetype i = 0; i < order.size(); ++i) {
            const QString employee = order.at(i);
            const QByteArray pdf =
                documents.take(i, {employee, QStringLiteral("pw-") + employee, QString(), std::nullopt});
            // A protected document is opened with the same "pw-" plus employee password that the
            // reader supplied for that employee.
            const PdfReading reading(pdf, protect ? QStringLiteral("pw-") + employee : QString());
            // Page-breaking form feeds and surrounding whitespace are dropped, and a CRLF in the
            // source is expected back as a single newline; E5's empty text must read back empty.
            QCOMPARE(reading.text().remove(QLatin1Char('\f')).trimmed(),
                     QString(texts.value(employee)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            // The document info's Encrypted line tells both whether the document is protected and
            // which cipher it uses.
            const QString encrypted = reading.info({QStringLiteral("Encrypted")}).value(0);
            QCOMPARE(encrypted.startsWith(QLatin1String("Encrypted: yes")), protect);
            if (protect) // the cipher reaches the payslips written directly and those drawn alike
                QVERIFY2(encrypted.contains(encryption == PdfEncryption::Aes256 ? QLatin1String("AES-256")
                                                                                : QLatin1String("AES)")),
                         qPrintable(encrypted));
        }
    }
};

QTEST_MAIN(TestDispatchRunDocuments)
#include "tst_DispatchRunDocuments.moc"
