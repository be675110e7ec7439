#pragma once

#include "dispatch/documents/PayslipFiles.h"
#include "dispatch/documents/PayslipSettings.h"

#include <QImage>

namespace quorvel {
class Operator;
}

namespace quorvel::data {
class Connection;
}

namespace quorvel::dispatch {

class PayslipLayoutViewer;
class PayslipPreviewSelection;
class PreviewFileOpener;

// The command "Payslip Preview": shows the payslip of the first selected employee before it is sent.
//
// Graphical ("PDF"): the row's stored PDF, exactly as stored and without the protection a run would add,
// goes to the preview file W + E + "py" + P + ".pdf" (owner-only), which the desktop's PDF application
// opens. Dot Matrix ("DOSMODE"): the payslip layout with the first selected employee's payslip text (an
// empty layout when nothing is selected) in a preview window. Any other format previews nothing. The
// selection list is empty afterwards.
class PayslipPreview {
public:
    struct Setup {
        PayslipSettings settings; // `PdfFormat` and `tempDir` are the ones used
        PayslipRunValues run;     // the login's user ID, period and cycle
        QString serviceId;        // the hidden service login's user ID; empty when there is none
        QImage logo;              // the company logo as loaded when the window was shown
    };

    PayslipPreview(data::Connection& company, Operator& op, PreviewFileOpener& opener,
                   PayslipLayoutViewer& viewer);

    // The "Payslip Preview" command. Returns the preview file the dispatch window must delete when it closes
    // (`vFileName`), or an empty text when none was written.
    //
    // A stored PDF that cannot be written raises QuorvelError: the selection then stays as it was, so the
    // operator can put the work folder right and try again; the grid's display is resumed in every case.
    QString show(PayslipPreviewSelection& selection, const Setup& setup);

private:
    QString showStoredPdf(PayslipPreviewSelection& selection, int row, const Setup& setup);

    data::Connection& m_company;
    Operator& m_operator;
    PreviewFileOpener& m_opener;
    PayslipLayoutViewer& m_viewer;
};

} // namespace quorvel::dispatch
