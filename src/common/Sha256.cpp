/*
 * Hashes a byte array with GnuTLS's one-shot SHA-256 call and returns lower-case hex, raising
 * QuorvelError when the library refuses.
 */
#include "common/Sha256.h"

#include "common/QuorvelError.h"

#include <gnutls/crypto.h>

namespace quorvel {

QByteArray Sha256::hex(const QByteArray& data)
{
    // Holds the 32-byte digest; toHex makes it 64 characters.
    unsigned char digest[32];
    if (gnutls_hash_fast(GNUTLS_DIG_SHA256, data.constData(), size_t(data.size()), digest) < 0)
        throw QuorvelError(QStringLiteral("SHA-256 is not available from the cryptography library"));
    return QByteArray(reinterpret_cast<const char*>(digest), sizeof digest).toHex();
}

} // namespace quorvel
