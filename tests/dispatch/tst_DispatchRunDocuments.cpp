#include "PdfReading.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/run/DispatchRunDocuments.h"

#include <QTest>

using quorvel::dispatch::DispatchRunDocuments;
using quorvel::dispatch::PayslipLayout;
using quorvel::dispatch::PayslipSettings;
using quorvel::dispatch::PdfProtector;
using quorvel::test::PdfReading;

class TestDispatchRunDocuments : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A run's Dot Matrix payslips, some written directly and some drawn (letters beyond ASCII), each come
    // back to their own employee with their own text, ahead of the run or at each turn.
    void everyPayslipKeepsItsText_data()
    {
        QTest::addColumn<bool>("protect");
        QTest::addColumn<int>("lookAhead");
        QTest::newRow("ahead, protected") << true << 8;
        QTest::newRow("ahead, unprotected") << false << 8;
        QTest::newRow("at the turn, protected") << true << 0;
    }
    void everyPayslipKeepsItsText()
    {
        QFETCH(bool, protect);
        QFETCH(int, lookAhead);
        const QStringList order{QStringLiteral("E1"), QStringLiteral("E2"), QStringLiteral("E3"),
                                QStringLiteral("E4"), QStringLiteral("E5")};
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
            const PdfReading reading(pdf, protect ? QStringLiteral("pw-") + employee : QString());
            QCOMPARE(reading.text().remove(QLatin1Char('\f')).trimmed(),
                     QString(texts.value(employee)).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
            QCOMPARE(reading.info({QStringLiteral("Encrypted")})
                         .value(0)
                         .startsWith(QLatin1String("Encrypted: yes")),
                     protect);
        }
    }
};

QTEST_MAIN(TestDispatchRunDocuments)
#include "tst_DispatchRunDocuments.moc"
