#include "transport/smtp/CurlGlobal.h"

#include "common/QuorvelError.h"

#include <curl/curl.h>

namespace quorvel::transport {

CurlGlobal::CurlGlobal() : m_result(curl_global_init(CURL_GLOBAL_DEFAULT)) {}

CurlGlobal::~CurlGlobal()
{
    if (m_result == CURLE_OK)
        curl_global_cleanup();
}

void CurlGlobal::ensureInitialised()
{
    // A function-local static: initialised exactly once, even with several threads, and cleaned up
    // after main() returns, when no handle is left.
    static CurlGlobal instance;
    if (instance.m_result != CURLE_OK)
        throw QuorvelError(QStringLiteral("The mail library could not be initialised: %1")
                               .arg(QString::fromUtf8(curl_easy_strerror(CURLcode(instance.m_result)))));
}

} // namespace quorvel::transport
