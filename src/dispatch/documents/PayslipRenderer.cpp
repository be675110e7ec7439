/*
 * Draws a payslip with the held layout into an in-memory PDF at the fixed resolution. The bytes
 * then pass through SubsetFontNames, which reads the PDF again and writes it back with tagged font
 * names.
 */
#include "dispatch/documents/PayslipRenderer.h"

#include "dispatch/documents/SubsetFontNames.h"

#include <QBuffer>
#include <QPdfWriter>

namespace quorvel::dispatch {

PayslipRenderer::PayslipRenderer(PayslipLayout layout) : m_layout(std::move(layout)) {}

QByteArray PayslipRenderer::render(const QString& payslipText) const
{
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(resolution);
        writer.setTitle(documentTitle());
        writer.setCreator(QStringLiteral("Quorvel"));
        m_layout.print(writer, payslipText);
    }
    buffer.close();
    return SubsetFontNames::tag(pdf);
}

} // namespace quorvel::dispatch
