#pragma once

#include "dispatch/reports/SendListingViewer.h"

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
    explicit ListingPreviewWindow(QWidget* parent = nullptr) : m_parent(parent) {}

    // The preview window, maximised, with printing and saving as an unprotected PDF.
    static std::unique_ptr<PagePreviewDialog> ppReport2PreviewFormCreate(const SendListingContent& content,
                                                                         QWidget* parent = nullptr);

    // Returns when the operator closes the window.
    void show(const SendListingContent& content) override;

private:
    QWidget* m_parent;
};

} // namespace quorvel::dispatch::ui
