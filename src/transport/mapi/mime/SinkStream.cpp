// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mapi/mime/SinkStream.h"

#include "transport/mime/GMimeLibrary.h"

namespace quorvel::transport::mapi {
namespace {

// The GObject type behind SinkStream: writes go to the owner, which can only be written to.
struct OutStream {
    // The GMimeStream comes first so an OutStream pointer can serve as its GMimeStream.
    GMimeStream parent;
    SinkStream* owner; // null once the owner is gone
};

struct OutStreamClass {
    GMimeStreamClass parent;
};

GType outStreamType();

OutStream* out(GMimeStream* stream)
{
    return G_TYPE_CHECK_INSTANCE_CAST(stream, outStreamType(), OutStream);
}

ssize_t outRead(GMimeStream*, char*, size_t)
{
    // Reads always fail: the stream is write-only.
    return -1;
}

ssize_t outWrite(GMimeStream* stream, const char* buffer, size_t length)
{
    OutStream* self = out(stream);
    // A write fails once the owner is gone or the sink has thrown. Only accepted writes advance
    // the position, so writes of 10 and 20 bytes make tell report 30.
    if (!self->owner || !self->owner->take(buffer, qint64(length)))
        return -1;
    stream->position += gint64(length);
    return ssize_t(length);
}

int outDone(GMimeStream*)
{
    return 0;
}

gboolean outEos(GMimeStream*)
{
    // Always at its end, since there is nothing to read.
    return TRUE;
}

gint64 outSeek(GMimeStream*, gint64, GMimeSeekWhence)
{
    // Seeking, length and substreams are refused with -1 or null.
    return -1;
}

gint64 outTell(GMimeStream* stream)
{
    return stream->position;
}

gint64 outLength(GMimeStream*)
{
    return -1;
}

GMimeStream* outSubstream(GMimeStream*, gint64, gint64)
{
    return nullptr;
}

void outClassInit(gpointer klass, gpointer)
{
    GMimeStreamClass* streams = GMIME_STREAM_CLASS(klass);
    streams->read = outRead;
    streams->write = outWrite;
    streams->flush = outDone;
    streams->close = outDone;
    streams->eos = outEos;
    streams->reset = outDone;
    streams->seek = outSeek;
    streams->tell = outTell;
    streams->length = outLength;
    streams->substream = outSubstream;
}

GType outStreamType()
{
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(OutStreamClass);
        info.class_init = outClassInit;
        info.instance_size = sizeof(OutStream);
        return g_type_register_static(GMIME_TYPE_STREAM, "QuorvelSinkStream", &info, GTypeFlags(0));
    }();
    return type;
}

} // namespace

SinkStream::SinkStream(ByteSink sink) : m_sink(std::move(sink))
{
    GMimeLibrary::ensureInitialised();
    auto* self = static_cast<OutStream*>(g_object_new(outStreamType(), nullptr));
    self->owner = this;
    m_stream = GMIME_STREAM(self);
    // Bounds 0 and -1: the position starts at zero with no end bound.
    g_mime_stream_construct(m_stream, 0, -1);
}

SinkStream::~SinkStream()
{
    // Cleared before the unref so a write through a GObject still referenced elsewhere fails
    // instead of reaching a destroyed SinkStream.
    out(m_stream)->owner = nullptr;
    g_object_unref(m_stream);
}

bool SinkStream::take(const char* data, qint64 size) noexcept
{
    // After the first failure, nothing more reaches the sink.
    if (m_failure)
        return false;
    try {
        m_sink(data, size);
    } catch (...) {
        // Kept for rethrowIfFailed, because nothing may be thrown back through GMime.
        m_failure = std::current_exception();
        return false;
    }
    return true;
}

void SinkStream::rethrowIfFailed() const
{
    if (m_failure)
        std::rethrow_exception(m_failure);
}

} // namespace quorvel::transport::mapi
