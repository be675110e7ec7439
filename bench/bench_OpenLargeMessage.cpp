// Measures opening one very large stored message the way the message viewer does (the session reads it,
// MessageView shows it), then saving its first attachment.
//
//   bench_OpenLargeMessage [--imap] [MB]
//
// Writes a message of about MB megabytes (default 270): a short text part and two base64 attachments of
// random bytes, straight into a Maildir (the bench's own memory never holds it). With --imap the message
// goes into the Dovecot test fixture's mailbox of "payroll" and is read over IMAPS; the fixture must be
// running (tests/support/dovecot-fixture start DIR, then QUORVEL_TEST_DOVECOT_DIR=DIR).
//
// Prints the wall time of the open (and of its steps: reading the bytes, the parse, the rest) and of the
// save, the resident size before, and the peak resident size (getrusage) after each step.
#include "common/QuorvelError.h"
#include "transport/mapi/session/MapiSession.h"
#include "transport/mapi/session/MessageView.h"
#include "transport/mapi/store/MaildirStore.h"
#include "transport/mapi/store/StoreAddress.h"

#ifdef QUORVEL_BENCH_TEST_SUPPORT
#include "DovecotTestServer.h"
#endif

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>
#include <sys/resource.h>

using namespace quorvel;
using namespace quorvel::transport::mapi;

namespace {

qint64 peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

qint64 residentKilobytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    return 0;
}

QString megabytes(qint64 kilobytes)
{
    return QString::number(double(kilobytes) / 1024.0, 'f', 1) + QStringLiteral(" MB");
}

// Writes a base64 attachment of `bytes` random bytes in 76-character lines; returns its SHA-256.
QByteArray writeAttachment(QFile& file, const QByteArray& boundary, const QString& name, qint64 bytes)
{
    file.write("--" + boundary + "\r\nContent-Type: application/pdf; name=\"" + name.toUtf8() +
               "\"\r\nContent-Disposition: attachment; filename=\"" + name.toUtf8() +
               "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n");
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 57 * 1024; // whole lines of 57 bytes each
    QByteArray chunk(kChunk, Qt::Uninitialized);
    for (qint64 done = 0; done < bytes; done += kChunk) {
        const qint64 size = std::min(kChunk, bytes - done);
        chunk.resize(size);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), size / 4);
        const QByteArray encoded = chunk.toBase64();
        hash.addData(chunk);
        for (qsizetype at = 0; at < encoded.size(); at += 76) {
            file.write(encoded.constData() + at, std::min<qsizetype>(76, encoded.size() - at));
            file.write("\r\n");
        }
    }
    return hash.result();
}

// The message file in the maildir's new/ folder; returns the SHA-256 of the first attachment.
QByteArray writeMessage(const QString& maildir, qint64 totalBytes)
{
    for (const char* part : {"cur", "new", "tmp"})
        QDir().mkpath(maildir + u'/' + QLatin1String(part));
    QFile file(maildir + QStringLiteral("/new/1700000000.bench.localhost"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw QuorvelError(QStringLiteral("Cannot write %1").arg(file.fileName()));
    const QByteArray boundary = "=_bench_boundary";
    file.write("From: Payroll <payroll@example.com>\r\nTo: Clerk <clerk@example.com>\r\n"
               "Subject: Year-end archive\r\nDate: Mon, 14 Dec 2026 09:00:00 +0100\r\n"
               "Message-ID: <bench.large@example.com>\r\nMIME-Version: 1.0\r\n"
               "Content-Type: multipart/mixed; boundary=\"" +
               boundary + "\"\r\n\r\n");
    file.write("--" + boundary +
               "\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nThe year's payslips, as two files.\r\n");
    // base64 in lines of 76 + CRLF: 78 bytes per 57 of content.
    const qint64 each = totalBytes * 57 / 78 / 2;
    const QByteArray first = writeAttachment(file, boundary, QStringLiteral("payslips-1.pdf"), each);
    writeAttachment(file, boundary, QStringLiteral("payslips-2.pdf"), each);
    file.write("--" + boundary + "--\r\n");
    return first;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Times opening one very large stored message."));
    parser.addHelpOption();
    const QCommandLineOption imapOption(QStringLiteral("imap"),
                                        QStringLiteral("Read it over IMAP from the Dovecot test fixture."));
    parser.addOption(imapOption);
    parser.addPositionalArgument(QStringLiteral("MB"), QStringLiteral("Size of the message (default 270)."));
    parser.process(app);
    const qint64 mb =
        parser.positionalArguments().isEmpty() ? 270 : parser.positionalArguments().first().toLongLong();
    QTextStream out(stdout);

    try {
        QTemporaryDir dir;
        std::unique_ptr<MessageStore> store;
        QByteArray firstHash;
        if (parser.isSet(imapOption)) {
#ifndef QUORVEL_BENCH_TEST_SUPPORT
            throw QuorvelError(QStringLiteral("--imap needs the tests' support library (BUILD_TESTING)"));
#else
            const test::DovecotTestServer server;
            server.resetMailbox(QStringLiteral("payroll"));
            firstHash = writeMessage(server.mailDir(QStringLiteral("payroll")), mb * 1000 * 1000);
            server.handOver(QStringLiteral("payroll"));
            store = StoreAddress::parse(server.imapsUri(QStringLiteral("payroll")))
                        .open(server.password(), server.caFile());
#endif
        } else {
            firstHash = writeMessage(dir.path(), mb * 1000 * 1000);
            store = std::make_unique<MaildirStore>(dir.path());
        }
        MapiSession session(MailProfile{}, QString(), std::move(store));
        const QList<StoredMessage> listed = session.store().messages({MapiSession::kInbox});
        if (listed.size() != 1)
            throw QuorvelError(QStringLiteral("The Inbox holds %1 messages, not one").arg(listed.size()));
        const EntryId entry{session.store().uri(), {MapiSession::kInbox}, listed.first().key};
        out << "message: " << megabytes(listed.first().size / 1024)
            << (parser.isSet(imapOption) ? " over IMAPS" : " in a Maildir")
            << "\nresident before opening: " << megabytes(residentKilobytes()) << Qt::endl;

        QElapsedTimer timer;
        timer.start();
        // When each step of the open began: reading the bytes, the parse, sizing the attachments; then
        // the view is made.
        qint64 began[3] = {0, -1, -1};
        const MessageView view(session, entry, [&](MapiSession::ReadStage stage, qint64, qint64) {
            if (began[int(stage)] < 0)
                began[int(stage)] = timer.elapsed();
        });
        const qint64 opened = timer.elapsed();
        out << "open: " << opened << " ms (bytes " << began[1] << " ms, parse " << began[2] - began[1]
            << " ms, attachments and the rest " << opened - began[2] << " ms), peak resident "
            << megabytes(peakKilobytes()) << ", " << view.attachments().size() << " attachments" << Qt::endl;

        timer.restart();
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        view.saveAttachment(view.attachments().first().number, saved);
        out << "save attachment: " << timer.elapsed() << " ms, peak resident " << megabytes(peakKilobytes());
        QFile file(saved);
        file.open(QIODevice::ReadOnly);
        QCryptographicHash hash(QCryptographicHash::Sha256);
        hash.addData(&file);
        out << (hash.result() == firstHash ? ", byte-exact" : ", DIFFERENT BYTES") << Qt::endl;
        return hash.result() == firstHash ? 0 : 1;
    } catch (const QuorvelError& error) {
        QTextStream(stderr) << error.text() << Qt::endl;
        return 1;
    }
}
