#pragma once

#include "transport/mapi/store/MessageStore.h"

#include <functional>

struct _GByteArray;

namespace quorvel::transport::mapi {

// A message's bytes as a store reads them, in the one block that the MIME parser then takes over as it is:
// a large message is held once, never copied. Each piece is reported to the progress callback (bytes so
// far, and the size the store told, or 0), which may throw to stop the read.
class MessageBuffer final : public MessageSink {
public:
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit MessageBuffer(Progress progress = {});
    ~MessageBuffer() override;
    MessageBuffer(const MessageBuffer&) = delete;
    MessageBuffer& operator=(const MessageBuffer&) = delete;

    void expect(qint64 size) override;
    void append(const char* data, qint64 size) override;

    qint64 size() const;
    // Hands the block over to its new owner; the buffer is empty afterwards.
    _GByteArray* take();

private:
    Progress m_progress;
    qint64 m_expected = 0;
    _GByteArray* m_bytes;
};

} // namespace quorvel::transport::mapi
