/*
 * Previews the selected payslips in one of two ways, chosen by the format setting. For "PDF", the
 * first selected employee's stored PDF is written to an owner-only work file and opened with an
 * outside application. For "DOSMODE", that employee's text is read and shown in the layout viewer.
 * show() returns the written path or an empty text, and clears the selection either way.
 */
#include "dispatch/reports/PayslipPreview.h"

#include "common/Operator.h"
#include "common/OwnerOnlyFile.h"
#include "common/QuorvelError.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipLayout.h"
#include "dispatch/documents/PayslipQuery.h"
#include "dispatch/reports/PayslipLayoutViewer.h"
#include "dispatch/reports/PayslipPreviewDocument.h"
#include "dispatch/reports/PayslipPreviewSelection.h"
#include "dispatch/reports/PreviewFileOpener.h"

#include <QFileInfo>

namespace quorvel::dispatch {

namespace {

bool isGraphical(const PayslipSettings& settings)
{
    return settings.pdfFormat == QLatin1String("PDF");
}

} // namespace

PayslipPreview::PayslipPreview(data::Connection& company, Operator& op, PreviewFileOpener& opener,
                               PayslipLayoutViewer& viewer)
    : m_company(company), m_operator(op), m_opener(opener), m_viewer(viewer)
{
}

QString PayslipPreview::show(PayslipPreviewSelection& selection, const Setup& setup)
{
    const std::vector<int> rows = selection.selectedRows();
    QString previewFile;
    {
        // Moving from row to row must not redraw the grid each time.
        const data::DisplayUpdatesSuspended suspended(selection.displayUpdates());
        for (const int row : rows) {
            selection.setCurrentRow(row);
            // Only the exact value "PDF" shows a stored document; a format that is neither this
            // nor DOSMODE shows nothing.
            if (isGraphical(setup.settings)) {
                // One viewer window is enough to check the stored document; the others would only pile up.
                previewFile = showStoredPdf(selection, row, setup);
                break;
            }
        }
    }
    if (setup.settings.isDotMatrix()) {
        QString text;
        // With no row selected, the viewer still opens, with an empty text.
        if (!rows.empty()) {
            PayslipQuery query(m_company);
            text = query.read(setup.run.userId, setup.run.period, setup.run.cycle,
                              selection.empNo(rows.front()));
        }
        m_viewer.showPayslip(PayslipLayout(setup.logo), text);
    }
    selection.clearSelection();
    return previewFile;
}

QString PayslipPreview::showStoredPdf(PayslipPreviewSelection& selection, int row, const Setup& setup)
{
    const QString empNo = selection.empNo(row);
    const std::optional<QByteArray> storedPdf = selection.storedPayslip(row);
    if (!storedPdf) {
        throw QuorvelError(PayslipPreviewDocument::noStoredPdfText(empNo));
    }
    const QString path = PayslipFileNames::previewFile(setup.settings.workFolder, empNo, setup.run.period);
    OwnerOnlyFile::write(path, *storedPdf);

    const QFileInfo written(path);
    // A missing file returns an empty path, so no file is passed on for later removal.
    if (!written.exists()) {
        m_operator.inform(QStringLiteral("Unable to find Payslip PDF file!"));
        return {};
    }
    if (written.size() == 0) {
        m_operator.inform(QStringLiteral("Empty Payslip PDF file!"));
        // Nothing to show, but the empty file goes with the others when the window closes.
        return path;
    }
    // The path is shown only when a service id is set and the run's user is that service.
    if (!setup.serviceId.isEmpty() && setup.run.userId == setup.serviceId) {
        m_operator.inform(QStringLiteral("PDF PATH : ") + path);
    }
    // A failed start only gives a warning; the path is still returned, since the file exists.
    if (!m_opener.open(path)) {
        m_operator.warn(
            QStringLiteral("No application could be started to show the payslip preview %1.").arg(path));
    }
    return path;
}

} // namespace quorvel::dispatch
