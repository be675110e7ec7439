#pragma once

#include "dispatch/documents/PayslipLayout.h"

#include <QByteArray>

namespace quorvel::dispatch {

// Turns payslip texts into PDF documents in memory. One renderer serves a whole run: it holds the layout
// with its font and logo, so each payslip costs only its own drawing.
//
// The PDF is drawn at 720 dpi, where 10 pt is exactly 100 device units; at QPdfWriter's default 1200 dpi
// the font would round to 10.02 pt and a full 96-column line would no longer fit between the margins.
class PayslipRenderer {
public:
    static constexpr int resolution = 720;
    static QString documentTitle() { return QStringLiteral("Quorvel Preview"); }

    explicit PayslipRenderer(PayslipLayout layout);

    const PayslipLayout& layout() const { return m_layout; }

    // The payslip as an unprotected PDF; it never touches the disk here.
    QByteArray render(const QString& payslipText) const;

private:
    PayslipLayout m_layout;
};

} // namespace quorvel::dispatch
