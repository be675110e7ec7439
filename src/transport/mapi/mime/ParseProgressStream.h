#pragma once

#include <QtGlobal>
#include <exception>
#include <functional>

struct _GMimeStream;

namespace quorvel::transport::mapi {

// A GMime stream over another, for the parser to read a message through: before each read it tells how
// many bytes the parser has taken so far, so that a long parse shows how far it has come, and the report
// may throw to stop it. A C library must not be unwound through, so a throw ends the stream instead and
// is kept for rethrowIfStopped() once the parser has returned.
//
// Parts of the parsed message are cut from the inner stream, never from this one: they stay readable
// after the parse, when this object (which must outlive the parse) is gone.
class ParseProgressStream {
public:
    using Report = std::function<void(qint64 done, qint64 total)>;

    ParseProgressStream(_GMimeStream* inner, Report report);
    ~ParseProgressStream();
    ParseProgressStream(const ParseProgressStream&) = delete;
    ParseProgressStream& operator=(const ParseProgressStream&) = delete;

    _GMimeStream* stream() const { return m_stream; }
    // Throws what the report threw, if it did.
    void rethrowIfStopped() const;

    // Called by the stream before each read; false once the report has thrown.
    bool proceed(qint64 done) noexcept;
    bool stopped() const noexcept { return bool(m_stop); }

private:
    Report m_report;
    qint64 m_total;
    std::exception_ptr m_stop;
    _GMimeStream* m_stream;
};

} // namespace quorvel::transport::mapi
