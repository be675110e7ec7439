/*
 * Gives every store the one-array readMessage by running the streaming overload into a sink that
 * appends to a local array.
 */
#include "transport/mapi/store/MessageStore.h"

namespace quorvel::transport::mapi {

namespace {

class ArraySink final : public MessageSink {
public:
    explicit ArraySink(QByteArray& bytes) : m_bytes(bytes) {}
    // Reserving the told size up front spares repeated regrowth as the pieces arrive.
    void expect(qint64 size) override { m_bytes.reserve(qsizetype(size)); }
    void append(const char* data, qint64 size) override { m_bytes.append(data, qsizetype(size)); }

private:
    QByteArray& m_bytes;
};

} // namespace

QByteArray MessageStore::readMessage(const QStringList& folder, const QString& key)
{
    QByteArray bytes;
    ArraySink sink(bytes);
    readMessage(folder, key, sink);
    return bytes;
}

} // namespace quorvel::transport::mapi
