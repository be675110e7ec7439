// Payslip documents per second, as a dispatch run makes them: one renderer and one protector for the
// run, then per employee the drawing (Dot Matrix) or the stored PDF (Graphical), the protection, the
// owner-only attachment file and its removal.
//
//   bench_PayslipDocuments [count]     (default 1000)

#include "app/DemoPayroll.h"
#include "common/Operator.h"
#include "dispatch/documents/EmployeeFiles.h"
#include "dispatch/documents/PayslipDocumentWriter.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdio>
#include <cstdlib>

using namespace quorvel;
using namespace quorvel::dispatch;

namespace {

// One row of the output: the printed name, plus the pdfFormat and encryptedPdf setting values it
// runs under.
struct Case {
    const char* name;
    const char* format;
    const char* encrypted;
};

class NoOperator final : public Operator {
public:
    void inform(const QString&, const QString&) override {}
    void warn(const QString&, const QString&) override {}
    // Only errors are printed, for instance any that removeMailFiles reports through this
    // operator; timing carries on after them.
    void error(const QString& text, const QString&) override
    {
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    // Every question is declined, so nothing waits for an answer.
    bool confirm(const QString&, const QString&) override { return false; }
    void progress(qint64, qint64, const QString&) override {}
    void processEvents() override {}
};

} // namespace

int main(int argc, char** argv)
{
    // The platform must be chosen before QGuiApplication is built; offscreen lets the drawing run
    // without a display unless the caller picked a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 1000;
    QTemporaryDir work;
    if (!work.isValid() || count <= 0) {
        return 1;
    }

    QStringList employees;
    QStringList texts;
    QStringList passwords;
    // All demo data is built before any timing, with employees numbered 1 to count; an empty
    // password becomes "pw", so each document has a password to protect with.
    for (int i = 1; i <= count; ++i) {
        const DemoPayroll::Employee e = DemoPayroll::employee(QStringLiteral("A"), i);
        employees << e.empNo;
        texts << DemoPayroll::payslipText(QStringLiteral("Demo Trading Sdn Bhd"), e, QStringLiteral("202612"),
                                          QStringLiteral("E"));
        passwords << (e.password.isEmpty() ? QStringLiteral("pw") : e.password);
    }

    QImage logo(240, 60, QImage::Format_RGB32);
    logo.fill(QColor(20, 60, 140));
    // The renderer and protector are built once and shared by all four cases, as in a dispatch
    // run.
    const PayslipRenderer renderer{PayslipLayout(logo)};
    const PdfProtector protector(PdfProtector::defaultOwnerPassword());
    // Rendered once from the first payslip and handed to every document as its stored PDF.
    const QByteArray stored = renderer.render(texts.first());
    NoOperator op;

    QTextStream out(stdout);
    // Lines are counted as newlines plus one in the first payslip text.
    out << "payslips: " << count << ", " << texts.first().count(QLatin1Char('\n')) + 1 << " lines each\n";
    for (const Case& c :
         {Case{"Dot Matrix, protected", "DOSMODE", "YES"}, Case{"Dot Matrix, unprotected", "DOSMODE", "NO"},
          Case{"Graphical, protected", "PDF", "YES"}, Case{"Graphical, unprotected", "PDF", "NO"}}) {
        PayslipSettings settings;
        settings.pdfFormat = QLatin1String(c.format);
        settings.encryptedPdf = QLatin1String(c.encrypted);
        settings.workFolder = work.path();
        const PayslipDocumentWriter writer(settings, renderer, protector);
        QElapsedTimer timer;
        timer.start();
        // Each pass writes one document to its attachment file and removes the mail files again,
        // so both steps are inside the timed span and the folder does not grow.
        for (int i = 0; i < count; ++i) {
            const PayslipFileNames names(work.path(), employees.at(i), QStringLiteral("202612"),
                                         QDateTime::currentDateTime());
            EmployeeFiles files(names.workFile(), names.attachmentFile());
            writer.write(PayslipDocument{employees.at(i), passwords.at(i), texts.at(i), stored},
                         files.attachmentFile());
            files.removeMailFiles(op);
        }
        // nsecsElapsed keeps precision below a millisecond: 1000 payslips in 2.5 s prints 400
        // payslips/second and 2.50 ms each.
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        // The name is padded left-aligned to 26 characters, and the field width goes back to 0 so
        // the numbers are not padded.
        out << qSetFieldWidth(26) << Qt::left << c.name << qSetFieldWidth(0)
            << QString::number(count / seconds, 'f', 0) << " payslips/second, "
            << QString::number(seconds * 1000 / count, 'f', 2) << " ms each\n";
        out.flush();
    }
    return 0;
}
