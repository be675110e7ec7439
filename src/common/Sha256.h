#pragma once

#include <QByteArray>

namespace quorvel {

// SHA-256 through GnuTLS (nettle underneath), which uses the processor's SHA instructions where it has
// them: several times faster than Qt's portable code, and a run hashes every attachment it sends.
class Sha256 {
public:
    // The digest of data in lower-case hex.
    static QByteArray hex(const QByteArray& data);
};

} // namespace quorvel
