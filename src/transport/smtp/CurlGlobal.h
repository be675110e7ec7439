#pragma once

namespace quorvel::transport {

// libcurl's process-wide set-up, done once before the first handle and undone at exit.
class CurlGlobal {
public:
    // Initialises libcurl on first use; throws QuorvelError when it cannot.
    static void ensureInitialised();

    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;

private:
    CurlGlobal();
    ~CurlGlobal();

    int m_result;
};

} // namespace quorvel::transport
