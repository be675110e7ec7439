#pragma once

#include "dispatch/reports/SendListingViewer.h"

#include <QString>
#include <memory>

class QWidget;

namespace quorvel::widgets {
class PagePreviewDialog;
}

namespace quorvel::dispatch::ui {

using widgets::PagePreviewDialog;

// Shows the send listing at the end of a dispatch run in the modal "Payslip Checking Report" window.
class ListingPreviewWindow : public SendListingViewer {
public:
    // fileName: offered in the documents folder when the listing is saved (see fileNameFor).
    explicit ListingPreviewWindow(QWidget* parent = nullptr, QString fileName = {})
        : m_parent(parent), m_fileName(std::move(fileName))
    {
    }

    // The name a saved listing is offered under: the company, the period and the cycle, so that the
    // listing of one run does not overwrite another's, nor the password report.
    static QString fileNameFor(const QString& companyCode, const QString& period, const QString& cycle);

    // The preview window, maximised, with printing and saving as an unprotected PDF.
    static std::unique_ptr<PagePreviewDialog> ppReport2PreviewFormCreate(const SendListingContent& content,
                                                                         const QString& fileName,
                                                                         QWidget* parent = nullptr);

    // Returns when the operator closes the window.
    void show(const SendListingContent& content) override;

private:
    QWidget* m_parent;
    QString m_fileName;
};

} // namespace quorvel::dispatch::ui
