/*
 * Checks what the operator sees after the pre-send check, using findings built in memory instead
 * of a database. One case feeds 30,000 problem entries to PreflightDialog and reads the heading
 * label, the summary text and the hidden details text. It checks that counts come before the
 * cut-down lists and that the details open only on request. A second case checks the text
 * DispatchRun gives when the check blocks sending. A third checks that a check with no problems
 * gives only the heading and the mail-server line.
 */
#include "dispatch/run/DispatchRun.h"
#include "dispatch/run/PreflightFindings.h"
#include "dispatch/ui/PreflightDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace quorvel::dispatch;
using quorvel::dispatch::ui::PreflightDialog;

namespace {

// Numbers are zero-padded to five digits, so employees(3, 2) gives A-00003 and A-00004; a count of
// zero gives an empty list.
QStringList employees(int from, int count)
{
    QStringList numbers;
    for (int n = from; n < from + count; ++n)
        numbers << QStringLiteral("A-%1").arg(n, 5, 10, QLatin1Char('0'));
    return numbers;
}

// A month of 30,000 employees of whom nearly all have a blank password and two a spoilt address.
PreflightFindings thousandsOfProblems()
{
    PreflightFindings findings;
    findings.employees = 30000;
    findings.relayNote = QStringLiteral("relay.example:25 answers; plain connection (no TLS), no login");
    // The two kinds hold 2 + 29,998 = 30,000 numbers, equal to findings.employees, which is why
    // the expected heading reads 30,000 of 30,000.
    findings.problems = {{QStringLiteral("no valid e-mail address"), employees(1, 2)},
                         {QStringLiteral("blank password"), employees(3, 29998)}};
    return findings;
}

} // namespace

// The check's dialog as the operator reads it.
class TestPreflightDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsComeFirstAndTheListsAreCut()
    {
        const PreflightFindings findings = thousandsOfProblems();
        PreflightDialog dialog(findings);
        const QString heading = dialog.findChild<QLabel*>(QStringLiteral("heading"))->text();
        QCOMPARE(heading,
                 QStringLiteral("30,000 of 30,000 employee(s) have problems. Continue sends to everyone "
                                "selected; those with problems will fail or be skipped."));
        const QStringList text = dialog.findChild<QPlainTextEdit*>(QStringLiteral("findings"))
                                     ->toPlainText()
                                     .split(QLatin1Char('\n'));
        QCOMPARE(text.mid(0, 3), QStringList({QStringLiteral("Mail server: ") + findings.relayNote,
                                              QStringLiteral("2 employee(s): no valid e-mail address"),
                                              QStringLiteral("29,998 employee(s): blank password")}));
        // employees(3, 20) covers A-00003 to A-00022, and 29,998 - 20 = 29,978 are left for the
        // "more" count.
        QCOMPARE(
            text.mid(3),
            QStringList({QString(), QStringLiteral("no valid e-mail address: A-00001, A-00002"), QString(),
                         QStringLiteral("blank password: ") + employees(3, 20).join(QStringLiteral(", ")) +
                             QStringLiteral(" and 29,978 more")}));
        // The heading is not said again underneath.
        for (const QString& line : text)
            QVERIFY2(!line.contains(QStringLiteral("checked")), qPrintable(line));

        // The details name everyone, as the command line's check does; they open on request.
        auto* details = dialog.findChild<QPlainTextEdit*>(QStringLiteral("details"));
        // isVisible() is false for any widget whose window has not been shown, so without this
        // call both visibility checks would test nothing about the button.
        dialog.show();
        QVERIFY(!details->isVisible());
        QCOMPARE(details->toPlainText(), findings.lines().join(QLatin1Char('\n')));
        // A-30000 is the last number of employees(3, 29998), since 3 + 29,998 - 1 = 30,000, so
        // finding it shows the details are not cut.
        QVERIFY(details->toPlainText().contains(QStringLiteral("A-30000")));
        QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("detailsButton")), Qt::LeftButton);
        QVERIFY(details->isVisible());
    }

    // The blocked text uses the same cut as the dialog: the twentieth blank-password number is
    // A-00022 and A-00023 must not appear; left(2000) only keeps a failure message short.
    void aCheckThatBlocksNamesTwentyOfEachKind()
    {
        PreflightFindings findings = thousandsOfProblems();
        findings.senderProblem = QStringLiteral("no sender address is set (setting EMAIL)");
        const QString text = DispatchRun::blockedByCheckText(findings);
        QVERIFY2(text.contains(QStringLiteral("A-00022 and 29,978 more")), qPrintable(text));
        QVERIFY2(!text.contains(QStringLiteral("A-00023")), qPrintable(text.left(2000)));
        QVERIFY2(
            text.endsWith(QStringLiteral("No message can be sent until the problems above are corrected.")),
            qPrintable(text.right(200)));
    }

    void aCleanCheckSaysSoOnce()
    {
        // A default-built findings object has no problems, so the dialog must offer no details
        // button at all.
        PreflightFindings findings;
        findings.employees = 1200;
        findings.relayNote = QStringLiteral("relay.example:587 answers; STARTTLS accepted, login accepted");
        PreflightDialog dialog(findings);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("heading"))->text(),
                 QStringLiteral("1,200 employee(s) checked: no problems found."));
        QCOMPARE(dialog.findChild<QPlainTextEdit*>(QStringLiteral("findings"))->toPlainText(),
                 QStringLiteral("Mail server: ") + findings.relayNote);
        QVERIFY(!dialog.findChild<QPushButton*>(QStringLiteral("detailsButton")));
    }
};

// QTEST_MAIN creates a full QApplication, which the dialog, show() and the mouse click need.
QTEST_MAIN(TestPreflightDialog)
#include "tst_PreflightDialog.moc"
