#pragma once

#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PayslipSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace quorvel::dispatch {

// How far ahead a run's documents are made and how many Dot Matrix payslips share one PDF writer. A
// look-ahead of 0 makes every document at its turn, on the run's thread, and starts no second thread (for
// a machine with one core).
//
// Measured with bench_DispatchRun (dry run, 1,000 protected Dot Matrix payslips, a busy 2-core machine):
// at the turn about 70/s; ahead one to a writer about 75/s; ahead twelve to a writer about 135/s; ahead
// 48 to a writer 190-270/s. Most of a lone payslip's drawing is the PDF writer's per-document font set-up,
// so sharing a writer is what pays; the second core adds the overlap with the hand-off.
// Those figures are for drawing through Qt, which now serves only payslips beyond printable ASCII (a name
// with an accent, say): the others are written directly and no longer share a writer.
struct DocumentLookAhead {
    int lookAhead = 96;
    int batch = 48;
};

// Makes the payslip attachments of one run ahead of the run, on a second thread, while the run hands the
// current employee's message to the transport.
//
// Only the documents are made ahead, in memory: every question, message, status and file of the run still
// happens on the run's thread in the run's order. The data of the next employees is read ahead on the run's
// thread too (the database connection belongs to it), a bounded number at a time, so memory stays flat
// however long the run. A document is used only if it was made from exactly what the employee's turn
// sees (password and stored PDF); otherwise, or when it could not be read ahead, it is made at the turn.
//
// Dot Matrix payslips of printable ASCII are written directly (DirectPayslipWriter, one template per
// thread for the whole run). Any other Dot Matrix payslip is drawn, several to one PDF writer, and split
// into one document each: most of a single payslip's drawing time is the writer's per-document font set-up.
class DispatchRunDocuments {
public:
    struct Input {
        QString employeeNumber;
        QString password;                    // E_PASS, the password that opens a protected document
        QString payslipText;                 // Dot Matrix
        std::optional<QByteArray> storedPdf; // Graphical; absent without a TPAYSLIP column
    };
    // Reads an upcoming employee's input, on the run's thread; nothing when it cannot be read ahead.
    using Reader = std::function<std::optional<Input>(const QString& employeeNumber)>;

    using Tuning = DocumentLookAhead;

    // order: the selection, in the run's order. period names the attachments in error texts.
    DispatchRunDocuments(PayslipSettings settings, PayslipLayout layout, const QString& ownerPassword,
                         QString period, QStringList order, Reader reader, Tuning tuning = {});
    ~DispatchRunDocuments();
    DispatchRunDocuments(const DispatchRunDocuments&) = delete;
    DispatchRunDocuments& operator=(const DispatchRunDocuments&) = delete;

    const PayslipSettings& settings() const;

    // The attachment's content for entry index of the order, whose turn it is: protected when protection
    // applies. turn holds what the turn itself read; its payslipText may be left empty, and is then the
    // text read ahead or, when there is none, read now through the reader. storedPdfAsReadAhead: the turn
    // knows the stored PDF unchanged since it was read ahead and did not read it again (turn.storedPdf is
    // then left out). Raises the error making it raised (PdfProtector::Error, QuorvelError).
    QByteArray take(qsizetype index, const Input& turn, bool storedPdfAsReadAhead = false);

private:
    class Worker;
    std::unique_ptr<Worker> m_worker;
};

} // namespace quorvel::dispatch
