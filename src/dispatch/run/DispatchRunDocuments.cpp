/*
 * Makes each selected employee's payslip PDF for a dispatch run, reading and drawing the next
 * entries on a worker thread while the run works on the current one. The run calls take for each
 * entry of the order in turn; take first queues jobs for up to lookAhead entries ahead, with their
 * data read on the run's thread, and the worker takes them off the queue in batches. The queue,
 * the indexes still pending, the finished results and the stop flag are shared under one mutex.
 * take uses a finished document only when the turn's password and stored PDF match what was read
 * ahead; otherwise it makes the document itself. With a lookAhead of 0 there is no thread and
 * every document is made at its turn.
 */
#include "dispatch/run/DispatchRunDocuments.h"

#include "common/QuorvelError.h"
#include "common/WorkerThread.h"
#include "dispatch/documents/DirectPayslipWriter.h"
#include "dispatch/documents/PayslipFileNames.h"
#include "dispatch/documents/PayslipRenderer.h"
#include "dispatch/documents/PdfProtector.h"
#include "dispatch/documents/SubsetFontNames.h"

#include <QBuffer>
#include <QDateTime>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>
#include <set>

namespace quorvel::dispatch {

namespace {

// One queued entry: its position in the order and the data read for it, which the worker makes the
// document from.
struct Job {
    qsizetype index = 0;
    DispatchRunDocuments::Input input;
};

// The result for one entry: the content, or the error that making it raised. The input is kept so
// that take can compare it with the data the turn sees.
struct Made {
    DispatchRunDocuments::Input input;
    QByteArray content;
    std::exception_ptr error;
};

// Copies what a writer set to write to memory produced into a QByteArray.
QByteArray bytesOf(QPDFWriter& writer)
{
    const std::shared_ptr<Buffer> output = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char*>(output->getBuffer()), qsizetype(output->getSize()));
}

// Draws several payslips into one PDF and cuts it into one document per payslip. Each document keeps
// its own pages, the embedded font subset they use and the document information (title "Quorvel Preview").
class BatchRenderer {
public:
    // Writes the document cut out for entry index of the batch; the plain writer when there is none.
    using Write = std::function<QByteArray(QPDF& document, size_t index)>;

    // Holds the layout by reference, so the layout must outlive the renderer.
    explicit BatchRenderer(const PayslipLayout& layout) : m_layout(layout) {}

    // Draws every text through one writer and painter, recording how many pages each text took, so
    // that split can cut at the same places. Example: texts of 1, 2 and 1 pages give pageCounts
    // {1, 2, 1}, and the batch's pages 0 | 1-2 | 3.
    std::vector<QByteArray> render(const QStringList& texts, const Write& write = {}) const
    {
        QByteArray pdf;
        std::vector<int> pageCounts;
        {
            QBuffer buffer(&pdf);
            buffer.open(QIODevice::WriteOnly);
            QPdfWriter writer(&buffer);
            writer.setResolution(PayslipRenderer::resolution);
            writer.setTitle(PayslipRenderer::documentTitle());
            writer.setCreator(QStringLiteral("Quorvel"));
            writer.setPageLayout(PayslipLayout::pageLayout());
            QPainter painter;
            if (!painter.begin(&writer))
                throw QuorvelError(
                    QStringLiteral("The payslip cannot be printed: the output device did not start."));
            bool first = true;
            for (const QString& text : texts) {
                const PayslipLayout::Pagination pagination = m_layout.paginate(text, writer);
                for (qsizetype page = 0; page < pagination.pages.size(); ++page) {
                    // The writer starts with a page already open, so newPage is called only before
                    // every page after the very first one.
                    if (!first && !writer.newPage())
                        throw QuorvelError(
                            QStringLiteral("The payslip cannot be printed: a page could not be started."));
                    first = false;
                    m_layout.paintPage(painter, pagination, page);
                }
                pageCounts.push_back(int(pagination.pages.size()));
            }
            if (!painter.end())
                throw QuorvelError(
                    QStringLiteral("The payslip cannot be printed: the output could not be finished."));
        }
        return split(SubsetFontNames::tag(pdf), pageCounts, write);
    }

private:
    // Loads the batch into qpdf and, for each count, copies that many pages into an empty PDF
    // along with the batch's /Info. If the batch has fewer pages than were counted, the later
    // documents get fewer pages or none.
    static std::vector<QByteArray> split(const QByteArray& pdf, const std::vector<int>& pageCounts,
                                         const Write& write)
    {
        QPDF batch;
        batch.setSuppressWarnings(true);
        batch.processMemoryFile("payslips", pdf.constData(), size_t(pdf.size()));
        const std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(batch).getAllPages();
        QPDFObjectHandle info = batch.getTrailer().getKey("/Info");

        std::vector<QByteArray> documents;
        size_t next = 0;
        for (int count : pageCounts) {
            QPDF single;
            single.setSuppressWarnings(true);
            single.emptyPDF();
            QPDFPageDocumentHelper singlePages(single);
            for (int i = 0; i < count && next < pages.size(); ++i)
                singlePages.addPage(pages.at(next++), false);
            if (info.isDictionary())
                single.getTrailer().replaceKey("/Info", single.copyForeignObject(info));
            // The copied streams are read from the batch while it is written: it must still be there.
            if (write) {
                // The index passed is this document's position in pageCounts, which is the same as
                // the position of its text in texts.
                documents.push_back(write(single, documents.size()));
                continue;
            }
            QPDFWriter writer(single);
            writer.setOutputMemory();
            writer.setDecodeLevel(qpdf_dl_none); // the streams are compressed already
            writer.write();
            documents.push_back(bytesOf(writer));
        }
        return documents;
    }

    const PayslipLayout& m_layout;
};

} // namespace

class DispatchRunDocuments::Worker {
public:
    // lookAhead is clamped to at least 0 and batch to at least 1. The thread exists only when
    // lookAhead is above 0.
    Worker(PayslipSettings settings, PayslipLayout layout, const QString& ownerPassword, QString period,
           QStringList order, Reader reader, Tuning tuning)
        : m_settings(std::move(settings)), m_layout(std::move(layout)),
          m_protector(ownerPassword, m_settings.encryption), m_period(std::move(period)),
          m_order(std::move(order)),
          m_reader(std::move(reader)), m_tuning{std::max(0, tuning.lookAhead), std::max(1, tuning.batch)},
          m_thread(m_tuning.lookAhead > 0 ? std::make_unique<WorkerThread>([this] { work(); }) : nullptr)
    {
    }

    // The flag is set under the mutex before the wake-up, so a waiting work() sees it. A batch
    // being made is finished first, and jobs still queued are dropped.
    ~Worker()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_thread.reset();
    }

    const PayslipSettings& settings() const { return m_settings; }

    // Entries are taken in increasing index order; a lower index taken later would find its
    // read-ahead result already erased. The read-ahead for later entries is queued first, so the
    // worker can carry on while this call waits.
    QByteArray take(qsizetype index, const Input& turn, bool storedPdfAsReadAhead)
    {
        readAhead(index);
        std::optional<Made> made;
        {
            std::unique_lock lock(m_mutex);
            // Entries before this one were skipped (a blank password answered No): their documents go.
            m_made.erase(m_made.begin(), m_made.lower_bound(index));
            // Only an entry that was queued is waited for. An entry whose read failed was never
            // queued, so it falls through and is made here.
            if (index < m_submitted && m_pending.count(index)) {
                m_done.wait(lock, [&] { return m_made.count(index) > 0; });
                made = std::move(m_made.at(index));
                m_made.erase(index);
                m_pending.erase(index);
            }
        }
        // A read-ahead error is rethrown only when the read-ahead result still fits the turn.
        // Otherwise it is discarded and the document is made again below.
        if (made && made->input.password == turn.password &&
            (storedPdfAsReadAhead || made->input.storedPdf == turn.storedPdf)) {
            if (made->error)
                std::rethrow_exception(made->error);
            return made->content;
        }
        // Not read ahead, or the employee's data changed meanwhile: made now from what the turn sees.
        Input input = turn;
        // A Dot Matrix turn with an empty text, or a caller that asks for the read-ahead's stored
        // PDF, takes those values from the read-ahead input. When there is none, the reader is
        // called again for them.
        const bool textMissing = input.payslipText.isEmpty() && m_settings.isDotMatrix();
        if (textMissing || storedPdfAsReadAhead) {
            std::optional<Input> read;
            if (made)
                read = made->input;
            else
                read = m_reader(turn.employeeNumber);
            if (read && textMissing)
                input.payslipText = read->payslipText;
            if (read && storedPdfAsReadAhead)
                input.storedPdf = read->storedPdf;
        }
        // Made on the run's thread with the run's own layout and the writer kept for turns.
        Made now = makeOne(input, m_layout, turnWriter());
        if (now.error)
            std::rethrow_exception(now.error);
        return now.content;
    }

private:
    // Keeps the next entries queued, reading their data on the run's thread.
    void readAhead(qsizetype index)
    {
        // Example: with a lookAhead of 3 and 10 entries, take(0) queues entries 0, 1 and 2, and
        // take(1) then adds entry 3. When the run jumps from a submitted count of 2 to take(7),
        // the count moves to 7 and entries 2 to 6 are never read ahead.
        const qsizetype until = std::min<qsizetype>(m_order.size(), index + m_tuning.lookAhead);
        if (m_submitted < index + 1)
            m_submitted = std::max(m_submitted, index);
        std::vector<Job> jobs;
        while (m_submitted < until) {
            const qsizetype at = m_submitted++;
            std::optional<Input> input;
            try {
                // An entry whose read fails is neither queued nor pending.
                input = m_reader(m_order.at(at));
            } catch (const std::exception&) {
                // The turn reads the same data again and reports the failure in its place.
            }
            if (input)
                jobs.push_back({at, std::move(*input)});
        }
        if (jobs.empty())
            return;
        {
            const std::lock_guard lock(m_mutex);
            for (Job& job : jobs) {
                m_pending.insert(job.index);
                m_queue.push_back(std::move(job));
            }
        }
        m_wake.notify_one();
    }

    void work()
    {
        // A font made on this thread keeps its glyphs cached here; the run's font, shared with the run's
        // thread, would have them set up anew (hinting included) for every document drawn on this one.
        const PayslipLayout layout(m_layout.logo());
        // Made here for the same reason, once for the whole run.
        const std::unique_ptr<DirectPayslipWriter> direct = directWriter(layout);
        for (;;) {
            std::vector<Job> batch;
            {
                std::unique_lock lock(m_mutex);
                // A stop request wins over any jobs still queued.
                m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
                if (m_stopping)
                    return;
                // Takes up to batch jobs, so each pass makes at most that many documents.
                while (!m_queue.empty() && int(batch.size()) < m_tuning.batch) {
                    batch.push_back(std::move(m_queue.front()));
                    m_queue.pop_front();
                }
            }
            // Made outside the lock, so take and readAhead are not held up meanwhile.
            std::vector<Made> made = makeBatch(batch, layout, direct.get());
            {
                const std::lock_guard lock(m_mutex);
                for (size_t i = 0; i < batch.size(); ++i)
                    m_made[batch[i].index] = std::move(made[i]);
            }
            // Wakes every take that waits; each one checks for its own index.
            m_done.notify_all();
        }
    }

    // Nothing when the run's payslips are not Dot Matrix or their font cannot be written directly; they are
    // then drawn through Qt.
    std::unique_ptr<DirectPayslipWriter> directWriter(const PayslipLayout& layout) const
    {
        if (!m_settings.isDotMatrix())
            return nullptr;
        try {
            return DirectPayslipWriter::make(layout);
        } catch (const std::exception&) {
            return nullptr; // the drawing of each payslip reports the failure in its place
        }
    }

    // The run thread's own writer, for documents made at their turn.
    const DirectPayslipWriter* turnWriter()
    {
        // Tried only once. A failure leaves it null for the rest of the run, and those turns are
        // drawn through Qt.
        if (!m_turnWriterTried) {
            m_turnWriterTried = true;
            m_turnWriter = directWriter(m_layout);
        }
        return m_turnWriter.get();
    }

    // Uses the direct writer for each entry it can draw. Dot Matrix entries it cannot draw are
    // drawn together in one batch PDF and cut apart. All other entries are made one by one.
    std::vector<Made> makeBatch(const std::vector<Job>& batch, const PayslipLayout& layout,
                                const DirectPayslipWriter* direct) const
    {
        std::vector<Made> made(batch.size());
        // Written directly where the writer can; the rest are drawn, several to a writer.
        std::vector<size_t> drawn;
        for (size_t i = 0; i < batch.size(); ++i) {
            if (direct && DirectPayslipWriter::canDraw(batch[i].input.payslipText))
                made[i] = makeOne(batch[i].input, layout, direct);
            else
                drawn.push_back(i);
        }
        // Graphical entries use their stored PDF, and a single drawn entry gains nothing from a
        // batch.
        if (!m_settings.isDotMatrix() || drawn.size() < 2) {
            for (size_t i : drawn)
                made[i] = makeOne(batch[i].input, layout, direct);
            return made;
        }
        QStringList texts;
        for (size_t i : drawn)
            texts << batch[i].input.payslipText;
        std::vector<QByteArray> documents;
        // Protected as each is cut out: written once, not written plain, read back and written again.
        std::vector<std::exception_ptr> unprotected(drawn.size());
        BatchRenderer::Write protect;
        // Protects each cut-out document as it is written. A failure is recorded for that entry
        // alone, so the other documents in the batch still go out.
        if (m_settings.protectionApplies())
            protect = [&](QPDF& document, size_t index) {
                // An index beyond the drawn entries has no input to protect and yields an empty
                // document.
                if (index >= drawn.size())
                    return QByteArray();
                const Input& input = batch[drawn[index]].input;
                try {
                    return m_protector.protect(document, input.password, attachmentName(input));
                } catch (...) {
                    unprotected[index] = std::current_exception();
                    return QByteArray();
                }
            };
        std::exception_ptr failed;
        try {
            documents = BatchRenderer(layout).render(texts, protect);
        } catch (...) {
            failed = std::current_exception();
        }
        for (size_t k = 0; k < drawn.size(); ++k) {
            const Input& input = batch[drawn[k]].input;
            Made& out = made[drawn[k]];
            // If the whole batch failed, or it produced fewer documents than entries, each entry
            // is made on its own so that its error is its own.
            if (failed || k >= documents.size())
                out = makeOne(input, layout, direct); // each on its own, so each gets its own error
            else if (unprotected[k])
                out = {input, {}, unprotected[k]};
            else if (protect)
                out = {input, documents[k], {}};
            else
                out = finish(input, documents[k]);
        }
        return made;
    }

    // Never throws: any failure is stored in the result, so the worker thread keeps going, and
    // take rethrows the error at that employee's turn.
    Made makeOne(const Input& input, const PayslipLayout& layout, const DirectPayslipWriter* direct) const
    {
        try {
            QByteArray document;
            if (m_settings.isDotMatrix()) {
                // The direct writer applies the protection while it writes, so the document is not
                // written twice.
                if (direct && DirectPayslipWriter::canDraw(input.payslipText)) {
                    if (!m_settings.protectionApplies())
                        return {input, direct->write(input.payslipText), {}};
                    return {
                        input,
                        direct->write(input.payslipText, m_protector, input.password, attachmentName(input)),
                        {}};
                }
                document = PayslipRenderer(layout).render(input.payslipText);
            } else {
                // Graphical payslips need the stored PDF; without one the entry fails with an
                // error naming the employee.
                if (!input.storedPdf)
                    throw QuorvelError(
                        QStringLiteral(
                            "The payslip of employee %1 cannot be sent in the Graphical format: the "
                            "payslip table has no TPAYSLIP column with stored PDF documents. "
                            "Choose the Dot Matrix format in the settings.")
                            .arg(input.employeeNumber));
                document = *input.storedPdf;
            }
            return finish(input, document);
        } catch (...) {
            return {input, {}, std::current_exception()};
        }
    }

    // The attachment's name, as protection errors give it.
    QString attachmentName(const Input& input) const
    {
        // Built with a null date-time; only the attachment file name is used.
        return PayslipFileNames(m_settings.workFolder, input.employeeNumber, m_period, QDateTime())
            .attachmentFile();
    }

    // Applies the protection when the settings call for it; a protection failure becomes the
    // entry's error.
    Made finish(const Input& input, const QByteArray& document) const
    {
        try {
            if (!m_settings.protectionApplies())
                return {input, document, {}};
            return {input, m_protector.protect(document, input.password, attachmentName(input)), {}};
        } catch (...) {
            return {input, {}, std::current_exception()};
        }
    }

    const PayslipSettings m_settings;
    const PayslipLayout m_layout;
    const PdfProtector m_protector;
    const QString m_period;
    const QStringList m_order;
    const Reader m_reader;
    const Tuning m_tuning;

    // Touched by the run's thread only.
    qsizetype m_submitted = 0;
    std::unique_ptr<DirectPayslipWriter> m_turnWriter;
    bool m_turnWriterTried = false;

    // Guards the queue, the pending set, the finished results and the stop flag.
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::deque<Job> m_queue;
    // Indexes queued or being made that take has not collected yet.
    std::set<qsizetype> m_pending;
    // Finished results keyed by their index in the order, waiting for take.
    std::map<qsizetype, Made> m_made;
    bool m_stopping = false;

    std::unique_ptr<WorkerThread> m_thread; // last: starts once everything above exists
};

// The worker, and its thread when there is one, exists from construction on. No data is read until
// the first take.
DispatchRunDocuments::DispatchRunDocuments(PayslipSettings settings, PayslipLayout layout,
                                           const QString& ownerPassword, QString period, QStringList order,
                                           Reader reader, Tuning tuning)
    : m_worker(std::make_unique<Worker>(std::move(settings), std::move(layout), ownerPassword,
                                        std::move(period), std::move(order), std::move(reader), tuning))
{
}

DispatchRunDocuments::~DispatchRunDocuments() = default;

const PayslipSettings& DispatchRunDocuments::settings() const
{
    return m_worker->settings();
}

QByteArray DispatchRunDocuments::take(qsizetype index, const Input& turn, bool storedPdfAsReadAhead)
{
    return m_worker->take(index, turn, storedPdfAsReadAhead);
}

} // namespace quorvel::dispatch
