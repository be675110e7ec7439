#pragma once

#include "transport/mapi/MapiMessage.h"

#include <exception>

struct _GMimeStream;

namespace quorvel::transport::mapi {

// A GMime stream that hands what is written to it to a ByteSink piece by piece, so that GMime can write
// an object (an embedded message, say) straight to a file without the whole of it in memory. A C
// library must not be unwound through, so when the sink throws the stream fails its writes instead and
// keeps the exception for rethrowIfFailed() once GMime has returned.
class SinkStream {
public:
    explicit SinkStream(ByteSink sink);
    ~SinkStream();
    SinkStream(const SinkStream&) = delete;
    SinkStream& operator=(const SinkStream&) = delete;

    _GMimeStream* stream() const { return m_stream; }
    // Throws what the sink threw, if it did.
    void rethrowIfFailed() const;

    // Called by the stream for each write; false once the sink has thrown.
    bool take(const char* data, qint64 size) noexcept;

private:
    ByteSink m_sink;
    std::exception_ptr m_failure;
    _GMimeStream* m_stream;
};

} // namespace quorvel::transport::mapi
