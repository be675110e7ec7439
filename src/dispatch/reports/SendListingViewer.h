#pragma once

#include "dispatch/reports/SendListingContent.h"

namespace quorvel::dispatch {

// Where the send listing goes when a run ends: the desktop's modal preview window, or the command line's
// file. show() returns when the operator is done with it.
class SendListingViewer {
public:
    virtual ~SendListingViewer() = default;
    virtual void show(const SendListingContent& content) = 0;
};

} // namespace quorvel::dispatch
