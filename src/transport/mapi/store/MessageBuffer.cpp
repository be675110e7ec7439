// GLib first, before any Qt header: GLib's "signals" members clash with Qt's keyword macro.
// clang-format off
#include <glib.h>
// clang-format on

#include "transport/mapi/store/MessageBuffer.h"

#include "transport/mapi/MapiError.h"

namespace quorvel::transport::mapi {

MessageBuffer::MessageBuffer(Progress progress) : m_progress(std::move(progress)), m_bytes(g_byte_array_new())
{
}

MessageBuffer::~MessageBuffer()
{
    if (m_bytes)
        g_byte_array_unref(m_bytes);
}

void MessageBuffer::expect(qint64 size)
{
    // A GByteArray counts in guint; a message beyond that is no message a store hands out.
    if (size < 0 || size > qint64(G_MAXUINT)) {
        MapiErrorInfo info;
        info.component = QStringLiteral("Message reader");
        info.text = QStringLiteral("The message is %1 bytes long, more than can be read").arg(size);
        throw MapiError(MAPI_E_NOT_ENOUGH_MEMORY, info);
    }
    m_expected = size;
    if (m_bytes->len == 0) {
        // Room for the whole message at once: growing by doubling would touch twice its size.
        g_byte_array_unref(m_bytes);
        m_bytes = g_byte_array_sized_new(guint(size));
    }
    if (m_progress)
        m_progress(0, m_expected);
}

void MessageBuffer::append(const char* data, qint64 size)
{
    if (qint64(m_bytes->len) + size > qint64(G_MAXUINT))
        expect(qint64(m_bytes->len) + size);
    g_byte_array_append(m_bytes, reinterpret_cast<const guint8*>(data), guint(size));
    if (m_progress)
        m_progress(qint64(m_bytes->len), std::max(m_expected, qint64(m_bytes->len)));
}

qint64 MessageBuffer::size() const
{
    return m_bytes ? qint64(m_bytes->len) : 0;
}

_GByteArray* MessageBuffer::take()
{
    GByteArray* bytes = m_bytes;
    m_bytes = g_byte_array_new();
    m_expected = 0;
    return bytes;
}

} // namespace quorvel::transport::mapi
