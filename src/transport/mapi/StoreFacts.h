#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace quorvel::transport::mapi {

// What a store knows about a message besides its bytes: the read flag, when it arrived (UTC) and its
// size in bytes (0: take the size of the bytes given).
struct StoreFacts {
    bool seen = false;
    QDateTime arrival;
    quint32 size = 0;
};

} // namespace quorvel::transport::mapi
