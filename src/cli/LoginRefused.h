#pragma once

#include "common/QuorvelError.h"

namespace quorvel::cli {

// The company refused the login; the text is the login's own message. Exit status 4.
class LoginRefused : public QuorvelError {
public:
    using QuorvelError::QuorvelError;
};

} // namespace quorvel::cli
