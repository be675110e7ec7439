// GMime (GLib) first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <gmime/gmime.h>
// clang-format on

#include "transport/mapi/mime/ParseProgressStream.h"

#include "transport/mime/GMimeLibrary.h"

namespace quorvel::transport::mapi {
namespace {

// The GObject type behind ParseProgressStream: every call goes to the inner stream; reads ask the owner
// first.
struct WatchedStream {
    GMimeStream parent;
    GMimeStream* inner;
    ParseProgressStream* owner; // null once the owner is gone
};

struct WatchedStreamClass {
    GMimeStreamClass parent;
};

GType watchedStreamType();

WatchedStream* watched(GMimeStream* stream)
{
    return G_TYPE_CHECK_INSTANCE_CAST(stream, watchedStreamType(), WatchedStream);
}

GMimeStream* inner(GMimeStream* stream)
{
    return watched(stream)->inner;
}

ssize_t watchedRead(GMimeStream* stream, char* buffer, size_t length)
{
    WatchedStream* self = watched(stream);
    // The report counts from the inner stream's bound start: bounded from byte 100 and now at
    // 1100, it reports 1000 bytes done.
    const gint64 at = g_mime_stream_tell(self->inner);
    // -1 is a read error to GMime, which is how a throwing report stops the parse without an
    // exception crossing the C code.
    if (self->owner && !self->owner->proceed(at - self->inner->bound_start))
        return -1;
    const ssize_t got = g_mime_stream_read(self->inner, buffer, length);
    // Keeps this stream's position in step with the inner stream's after each read.
    stream->position = g_mime_stream_tell(self->inner);
    return got;
}

ssize_t watchedWrite(GMimeStream* stream, const char* buffer, size_t length)
{
    return g_mime_stream_write(inner(stream), buffer, length);
}

int watchedFlush(GMimeStream* stream)
{
    return g_mime_stream_flush(inner(stream));
}

int watchedClose(GMimeStream* stream)
{
    return g_mime_stream_close(inner(stream));
}

gboolean watchedEos(GMimeStream* stream)
{
    const WatchedStream* self = watched(stream);
    // Once the report has thrown, the stream claims its end so the parser stops asking for more.
    return (self->owner && self->owner->stopped()) || g_mime_stream_eos(self->inner);
}

int watchedReset(GMimeStream* stream)
{
    const int result = g_mime_stream_reset(inner(stream));
    // A reset moves the inner stream, so the position is copied back from it.
    stream->position = g_mime_stream_tell(inner(stream));
    return result;
}

gint64 watchedSeek(GMimeStream* stream, gint64 offset, GMimeSeekWhence whence)
{
    const gint64 result = g_mime_stream_seek(inner(stream), offset, whence);
    // A failed seek returns a negative value and leaves the position where it was.
    if (result >= 0)
        stream->position = result;
    return result;
}

gint64 watchedTell(GMimeStream* stream)
{
    return g_mime_stream_tell(inner(stream));
}

gint64 watchedLength(GMimeStream* stream)
{
    return g_mime_stream_length(inner(stream));
}

// The parser keeps a part's content as a substream of the stream it reads: cut from the inner one, the
// parts never come back here.
GMimeStream* watchedSubstream(GMimeStream* stream, gint64 start, gint64 end)
{
    return g_mime_stream_substream(inner(stream), start, end);
}

GObjectClass* parentClass = nullptr;

void watchedFinalize(GObject* object)
{
    // Drops the reference taken in the constructor, then chains to the parent class's finalize.
    g_object_unref(watched(GMIME_STREAM(object))->inner);
    parentClass->finalize(object);
}

void watchedClassInit(gpointer klass, gpointer)
{
    // Saved so watchedFinalize can chain to GMimeStream's own finalize.
    parentClass = G_OBJECT_CLASS(g_type_class_peek_parent(klass));
    G_OBJECT_CLASS(klass)->finalize = watchedFinalize;
    GMimeStreamClass* streams = GMIME_STREAM_CLASS(klass);
    streams->read = watchedRead;
    streams->write = watchedWrite;
    streams->flush = watchedFlush;
    streams->close = watchedClose;
    streams->eos = watchedEos;
    streams->reset = watchedReset;
    streams->seek = watchedSeek;
    streams->tell = watchedTell;
    streams->length = watchedLength;
    streams->substream = watchedSubstream;
}

GType watchedStreamType()
{
    // The type is registered once, on first use; later calls return the same GType.
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(WatchedStreamClass);
        info.class_init = watchedClassInit;
        info.instance_size = sizeof(WatchedStream);
        return g_type_register_static(GMIME_TYPE_STREAM, "QuorvelParseProgressStream", &info, GTypeFlags(0));
    }();
    return type;
}

} // namespace

ParseProgressStream::ParseProgressStream(GMimeStream* inner, Report report)
    : m_report(std::move(report)), m_total(g_mime_stream_length(inner))
{
    // GMime must be initialised before its types can be registered or instantiated.
    GMimeLibrary::ensureInitialised();
    auto* self = static_cast<WatchedStream*>(g_object_new(watchedStreamType(), nullptr));
    self->inner = GMIME_STREAM(g_object_ref(inner));
    self->owner = this;
    m_stream = GMIME_STREAM(self);
    // The bounds copy the inner stream's, and the position starts where the inner stream stands.
    g_mime_stream_construct(m_stream, inner->bound_start, inner->bound_end);
    m_stream->position = g_mime_stream_tell(inner);
}

ParseProgressStream::~ParseProgressStream()
{
    // Cleared before the unref because the GObject outlives this object while GMime still holds a
    // reference; reads then go on without reports.
    watched(m_stream)->owner = nullptr;
    g_object_unref(m_stream);
}

bool ParseProgressStream::proceed(qint64 done) noexcept
{
    // After a report has thrown, every later read fails at once and the report is not called
    // again.
    if (m_stop)
        return false;
    if (!m_report)
        return true;
    try {
        m_report(done, m_total);
    } catch (...) {
        // Stored rather than propagated, since this runs inside GMime's read; noexcept ensures
        // nothing escapes.
        m_stop = std::current_exception();
        return false;
    }
    return true;
}

void ParseProgressStream::rethrowIfStopped() const
{
    if (m_stop)
        std::rethrow_exception(m_stop);
}

} // namespace quorvel::transport::mapi
