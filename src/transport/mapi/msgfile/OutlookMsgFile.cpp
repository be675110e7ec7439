// libgsf pulls in GLib, whose "signals" members clash with Qt's keyword macro: it comes first.
#include "transport/mapi/msgfile/OutlookMsgFile.h"

#include "common/OwnerOnlyFile.h"
#include "transport/mapi/MapiError.h"
#include "transport/mapi/msgfile/CompressedRtf.h"
#include "transport/mapi/msgfile/MsgPropertyStream.h"
#include "transport/mime/GObjectPointers.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-outfile-msole.h>
#include <gsf/gsf-outfile.h>
#include <gsf/gsf-output-memory.h>
#include <map>
#include <memory>

namespace quorvel::transport::mapi {

namespace {

// Every failure in this file leaves through a MapiError carrying a code and a message.
[[noreturn]] void fail(HResult code, const QString& text)
{
    MapiErrorInfo info;
    info.text = text;
    throw MapiError(code, info);
}

template <typename T> using GPtr = GObjectPtr<T>;

struct GErrorFree {
    // Lets a unique_ptr free a GError with g_error_free, whether or not anything reads it.
    void operator()(GError* error) const { g_error_free(error); }
};
using GErrorPtr = std::unique_ptr<GError, GErrorFree>;

const char* const kPropertiesStream = "__properties_version1.0";
const char* const kNameIdStorage = "__nameid_version1.0";
// The named property map: GUID, entry and string streams. Left empty, as no named properties are kept.
const char* const kNameIdStreams[] = {"__substg1.0_00020102", "__substg1.0_00030102", "__substg1.0_00040102"};
// Each recipient and attachment gets a storage named by its prefix plus an 8-digit upper-case hex
// number.
const QLatin1StringView kRecipientPrefix("__recip_version1.0_#");
const QLatin1StringView kAttachmentPrefix("__attach_version1.0_#");

// CLSID_MailMessage {00020D0B-0000-0000-C000-000000000046} in the byte order a compound file stores it.
const guint8 kMailMessageClassId[16] = {0x0B, 0x0D, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                        0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

QString objectName(QLatin1StringView prefix, quint32 index)
{
    // Example: recipient index 10 gives __recip_version1.0_#0000000A.
    return prefix + QStringLiteral("%1").arg(index, 8, 16, QLatin1Char('0')).toUpper();
}

// ---- writing ----

[[noreturn]] void writeFailed(const QString& what)
{
    // Errors while writing are reported as MAPI_E_CALL_FAILED; errors while reading are reported
    // as MAPI_E_CORRUPT_DATA.
    fail(MAPI_E_CALL_FAILED, QStringLiteral("Cannot build the Outlook message file: ") + what);
}

void closeOutput(GsfOutput* output, const QString& name)
{
    // gsf_output_close() returns false on failure; a stream or storage that does not close counts
    // as a failed build.
    if (!gsf_output_close(output))
        writeFailed(QStringLiteral("closing %1 failed").arg(name));
}

void writeStream(GsfOutfile* storage, const QString& name, const QByteArray& bytes)
{
    // FALSE asks for a plain stream rather than a storage.
    GPtr<GsfOutput> stream(gsf_outfile_new_child(storage, name.toUtf8().constData(), FALSE));
    if (!stream)
        writeFailed(QStringLiteral("the stream %1 cannot be created").arg(name));
    // An empty value skips the write but still creates and closes its stream, so an entry with
    // size 0 has a stream for decode() to find.
    if (!bytes.isEmpty() && !gsf_output_write(stream.get(), static_cast<size_t>(bytes.size()),
                                              reinterpret_cast<const guint8*>(bytes.constData())))
        writeFailed(QStringLiteral("writing the stream %1 failed").arg(name));
    closeOutput(stream.get(), name);
}

void writeObject(GsfOutfile* storage, const PropertySet& properties, MsgPropertyStream::Header header,
                 const MsgPropertyStream::Counters& counters)
{
    const MsgPropertyStream::Encoded encoded = MsgPropertyStream::encode(properties, header, counters);
    // The property stream is written before the value streams; the reader finds streams by name,
    // so their order does not matter to it.
    writeStream(storage, QLatin1StringView(kPropertiesStream), encoded.properties);
    for (const MsgPropertyStream::Stream& stream : encoded.streams)
        writeStream(storage, stream.name, stream.bytes);
}

void writeSubObject(GsfOutfile* parent, const QString& name, const PropertySet& properties)
{
    // TRUE asks for a storage; all of its streams are written before it is closed.
    GPtr<GsfOutput> storage(gsf_outfile_new_child(parent, name.toUtf8().constData(), TRUE));
    if (!storage)
        writeFailed(QStringLiteral("the storage %1 cannot be created").arg(name));
    // Sub-objects take the short header, so the counters passed are all zero.
    writeObject(GSF_OUTFILE(storage.get()), properties, MsgPropertyStream::Header::SubObject, {});
    closeOutput(storage.get(), name);
}

// ---- reading ----

class MsgReader {
public:
    // m_where names the source in messages; m_totalSize bounds every size the file's directory
    // claims.
    MsgReader(QString where, qint64 totalSize) : m_where(std::move(where)), m_totalSize(totalSize) {}

    [[noreturn]] void corrupt(const QString& what) const
    {
        fail(MAPI_E_CORRUPT_DATA,
             QStringLiteral("The Outlook message in %1 is damaged: %2").arg(m_where, what));
    }

    // The stream's bytes, or nullopt when the storage has no stream of that name.
    std::optional<QByteArray> stream(GsfInfile* storage, const QString& name) const
    {
        GPtr<GsfInput> input(gsf_infile_child_by_name(storage, name.toUtf8().constData()));
        if (!input)
            return std::nullopt;
        // A non-negative child count marks a storage here; a storage where a stream is expected
        // counts as damage, not as a missing value.
        if (GSF_IS_INFILE(input.get()) && gsf_infile_num_children(GSF_INFILE(input.get())) >= 0)
            corrupt(QStringLiteral("%1 is a storage where a stream belongs").arg(name));
        const gsf_off_t size = gsf_input_size(input.get());
        // The size comes from the file's directory: never trust it past the file's own length.
        if (size < 0 || size > m_totalSize)
            corrupt(QStringLiteral("the stream %1 claims %2 bytes in a file of %3")
                        .arg(name)
                        .arg(size)
                        .arg(m_totalSize));
        // Allocated only after the size check, so a forged directory entry cannot ask for more
        // memory than the file's length.
        QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
        // A zero-length stream is returned as an empty array without reading.
        if (size > 0 &&
            !gsf_input_read(input.get(), static_cast<size_t>(size), reinterpret_cast<guint8*>(bytes.data())))
            corrupt(QStringLiteral("the stream %1 cannot be read to its end").arg(name));
        return bytes;
    }

    MsgPropertyStream::Decoded object(GsfInfile* storage, MsgPropertyStream::Header header,
                                      const QString& objectLabel) const
    {
        // Sub-object errors name both the file and the object, as in "the file x.msg, attachment
        // 2".
        const QString where = objectLabel.isEmpty() ? m_where : m_where + QStringLiteral(", ") + objectLabel;
        std::optional<QByteArray> properties = stream(storage, QLatin1StringView(kPropertiesStream));
        if (!properties)
            corrupt(QStringLiteral("%1 has no property stream")
                        .arg(objectLabel.isEmpty() ? QStringLiteral("the message") : objectLabel));
        // decode() calls back into stream() for each variable-length value, looking in the same
        // storage that holds the property stream.
        return MsgPropertyStream::decode(
            *properties, header, [&](const QString& name) { return stream(storage, name); }, where);
    }

    // The recipient or attachment storages of the root, in the order of their numbers.
    std::map<quint32, GPtr<GsfInfile>> subObjects(GsfInfile* root, QLatin1StringView prefix) const
    {
        // The map keeps storages sorted by number, not in directory order. Two names parsing to
        // the same number leave only the later storage, and the count check in read() then sees
        // one fewer.
        std::map<quint32, GPtr<GsfInfile>> found;
        const int count = gsf_infile_num_children(root);
        for (int i = 0; i < count; ++i) {
            const char* raw = gsf_infile_name_by_index(root, i);
            const QString name = raw ? QString::fromUtf8(raw) : QString();
            // Children with other names, such as the object's own property and value streams, are
            // left alone.
            if (!name.startsWith(prefix))
                continue;
            bool ok = false;
            const QString digits = name.mid(prefix.size());
            // Example: __attach_version1.0_#0000000A gives number 10; a name with other than 8
            // digits, or with non-hex digits, counts as damage.
            const quint32 number = digits.toUInt(&ok, 16);
            if (!ok || digits.size() != 8)
                corrupt(QStringLiteral("the storage name %1 has no 8-digit number").arg(name));
            GPtr<GsfInput> child(gsf_infile_child_by_index(root, i));
            // A child under a recipient or attachment name must be a storage.
            if (!child || !GSF_IS_INFILE(child.get()) || gsf_infile_num_children(GSF_INFILE(child.get())) < 0)
                corrupt(QStringLiteral("%1 is not a storage").arg(name));
            found[number] = GPtr<GsfInfile>(GSF_INFILE(child.release()));
        }
        return found;
    }

private:
    QString m_where;
    qint64 m_totalSize;
};

} // namespace

QByteArray OutlookMsgFile::toBytes(const MapiMessage& message)
{
    // The whole compound file is built in a memory sink, so nothing reaches disk until the bytes
    // are complete.
    GPtr<GsfOutput> sink(gsf_output_memory_new());
    GPtr<GsfOutfile> root(gsf_outfile_msole_new(sink.get()));
    if (!root)
        writeFailed(QStringLiteral("no compound file could be started"));
    gsf_outfile_msole_set_class_id(GSF_OUTFILE_MSOLE(root.get()), kMailMessageClassId);

    {
        // The named property storage is written with its three streams empty, so a reader finds
        // the map present.
        GPtr<GsfOutput> nameIds(gsf_outfile_new_child(root.get(), kNameIdStorage, TRUE));
        if (!nameIds)
            writeFailed(QStringLiteral("the named property map cannot be created"));
        for (const char* stream : kNameIdStreams)
            writeStream(GSF_OUTFILE(nameIds.get()), QLatin1StringView(stream), {});
        closeOutput(nameIds.get(), QLatin1StringView(kNameIdStorage));
    }

    const auto recipients = static_cast<quint32>(message.recipients.size());
    const auto attachments = static_cast<quint32>(message.attachments.size());
    // An RTF body read from a MIME part is kept as it was read until here, where the file wants it
    // compressed.
    PropertySet properties = message.properties;
    if (properties.has(PR_RTF_COMPRESSED))
        properties.set(PropertyValue::binary(
            PR_RTF_COMPRESSED, CompressedRtf::compressStored(properties.binary(PR_RTF_COMPRESSED))));
    // Recipient and attachment storages are numbered 0 to n - 1, so the next free number equals
    // the count and the header carries each value twice.
    writeObject(root.get(), properties, MsgPropertyStream::Header::TopLevelMessage,
                {recipients, attachments, recipients, attachments});
    for (quint32 i = 0; i < recipients; ++i)
        writeSubObject(root.get(), objectName(kRecipientPrefix, i), message.recipients.at(i).properties);
    for (quint32 i = 0; i < attachments; ++i)
        // One attachment decoded at a time, for a message whose attachments stay in their source.
        writeSubObject(root.get(), objectName(kAttachmentPrefix, i), message.attachments.at(i).withData());

    // Closing the root writes the directory and allocation tables and closes the sink with it.
    closeOutput(GSF_OUTPUT(root.get()), QStringLiteral("the root storage"));
    // Read only after the root is closed, when the sink holds the whole file.
    const gsf_off_t size = gsf_output_size(sink.get());
    // QByteArray's pointer-and-size constructor copies the bytes, so the result stays valid after
    // the sink is gone.
    QByteArray bytes(
        reinterpret_cast<const char*>(gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(sink.get()))),
        static_cast<qsizetype>(size));
    return bytes;
}

void OutlookMsgFile::write(const MapiMessage& message, const QString& path)
{
    // Checked first, so an empty name gets its own error instead of one from the file layer.
    if (path.isEmpty())
        fail(MAPI_E_INVALID_PARAMETER,
             QStringLiteral("Cannot save the Outlook message file: no file name was given"));
    // The file is built in full before the path is touched; if building fails,
    // OwnerOnlyFile::write is never called.
    const QByteArray bytes = toBytes(message);
    try {
        OwnerOnlyFile::write(path, bytes);
    } catch (const OwnerOnlyFile::Error& error) {
        // File errors become MAPI_E_DISK_ERROR, carrying the file layer's reason.
        fail(MAPI_E_DISK_ERROR,
             QStringLiteral("Cannot save the Outlook message file %1: %2").arg(path, error.reason()));
    }
}

MapiMessage OutlookMsgFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A path that exists but cannot be opened reads as an access problem; otherwise it reads
        // as not found.
        const HResult code = QFileInfo::exists(path) ? MAPI_E_NO_ACCESS : MAPI_E_NOT_FOUND;
        fail(code,
             QStringLiteral("Cannot open the Outlook message file %1: %2").arg(path, file.errorString()));
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        fail(MAPI_E_DISK_ERROR,
             QStringLiteral("Cannot read the Outlook message file %1: %2").arg(path, file.errorString()));
    // Error messages then read as "The Outlook message in the file <path> is damaged: ...".
    return read(bytes, QStringLiteral("the file ") + path);
}

MapiMessage OutlookMsgFile::read(const QByteArray& bytes, const QString& name)
{
    // The input's own length bounds every stream size the directory claims.
    const MsgReader reader(name, bytes.size());
    GPtr<GsfInput> input(
        gsf_input_memory_new(reinterpret_cast<const guint8*>(bytes.constData()), bytes.size(), FALSE));
    if (!input)
        reader.corrupt(QStringLiteral("it cannot be opened"));
    GError* rawError = nullptr;
    GPtr<GsfInfile> root(gsf_infile_msole_new(input.get(), &rawError));
    // The error goes into the guard before the check, so the GError is freed on both the failure
    // and the success path.
    const GErrorPtr error(rawError);
    if (!root)
        reader.corrupt(
            QStringLiteral("it is not a compound file (%1)")
                .arg(error ? QString::fromUtf8(error->message) : QStringLiteral("no reason given")));

    MapiMessage message;
    // The top-level object's header supplies the counters checked below.
    const MsgPropertyStream::Decoded top =
        reader.object(root.get(), MsgPropertyStream::Header::TopLevelMessage, {});
    message.properties = top.properties;

    const auto recipients = reader.subObjects(root.get(), kRecipientPrefix);
    const auto attachments = reader.subObjects(root.get(), kAttachmentPrefix);
    // Storages are counted against the header's counts; the next-ID words are not checked.
    if (recipients.size() != top.counters.recipientCount)
        reader.corrupt(QStringLiteral("its header counts %1 recipients, it holds %2")
                           .arg(top.counters.recipientCount)
                           .arg(recipients.size()));
    if (attachments.size() != top.counters.attachmentCount)
        reader.corrupt(QStringLiteral("its header counts %1 attachments, it holds %2")
                           .arg(top.counters.attachmentCount)
                           .arg(attachments.size()));
    // Objects are read in number order and gaps are allowed; labels give the number in decimal, so
    // storage #0000000A is reported as recipient 10.
    for (const auto& [number, storage] : recipients)
        message.recipients.append({reader
                                       .object(storage.get(), MsgPropertyStream::Header::SubObject,
                                               QStringLiteral("recipient %1").arg(number))
                                       .properties});
    for (const auto& [number, storage] : attachments)
        message.attachments.append({reader
                                        .object(storage.get(), MsgPropertyStream::Header::SubObject,
                                                QStringLiteral("attachment %1").arg(number))
                                        .properties});
    return message;
}

} // namespace quorvel::transport::mapi
