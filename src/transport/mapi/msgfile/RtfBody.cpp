#include "transport/mapi/msgfile/RtfBody.h"

#include "transport/mapi/msgfile/CodePageDecoder.h"

#include <QList>
#include <QSet>
#include <algorithm>
#include <climits>

namespace quorvel::transport::mapi {

namespace {

// Destinations whose text is no part of what a reader sees, even without the \* marker.
const QSet<QByteArray>& skippedDestinations()
{
    // Names are matched only against the control word that opens a group, so {\fonttbl ...} hides
    // that group and every group nested in it, since inner groups inherit skip.
    static const QSet<QByteArray> names{
        "fonttbl",      "colortbl",  "stylesheet", "info",      "pict",
        "object",       "objdata",   "fldinst",    "listtable", "listoverridetable",
        "revtbl",       "rsidtbl",   "xmlnstbl",   "themedata", "colorschememapping",
        "latentstyles", "datastore", "filetbl",    "generator", "header",
        "headerl",      "headerr",   "headerf",    "footer",    "footerl",
        "footerr",      "footerf",   "bkmkstart",  "bkmkend",   "mhtmltag",
        "pgdsctbl"};
    return names;
}

// Each new group starts as a copy of its parent's state, so skip, htmlrtf and unicodeSkip carry
// into nested groups and come back as they were when '}' pops the copy.
struct GroupState {
    bool skip = false;    // inside a destination that is left out
    bool htmlrtf = false; // inside \htmlrtf ... \htmlrtf0: RTF-only rendering of encapsulated HTML
    bool htmlTag = false; // inside {\*\htmltagN ...}
    int unicodeSkip = 1;  // \ucN: fallback characters after each \uN
    bool first = true;    // no control word or text seen yet in this group
};

class Parser {
public:
    // Keeps a reference to rtf, so the bytes must outlive run(). With html true, line breaks
    // become \r\n and \*\htmltag groups are not hidden.
    Parser(const QByteArray& rtf, bool html) : m_rtf(rtf), m_html(html) {}

    QString run()
    {
        const qsizetype size = m_rtf.size();
        // The bottom state stands for text outside any group; '}' never pops it, so extra closing
        // braces cannot empty the stack.
        m_states.append(GroupState());
        qsizetype i = 0;
        while (i < size) {
            const char c = m_rtf[i];
            if (c == '{') {
                // Bytes before the brace are decoded on their own, so bytes on either side of a
                // group boundary are never joined into one character.
                flushBytes();
                GroupState inner = state();
                inner.first = true;
                inner.htmlTag = false;
                m_states.append(inner);
                m_starred = false;
                m_fallbackLeft = 0;
                ++i;
            } else if (c == '}') {
                flushBytes();
                if (m_states.size() > 1)
                    m_states.removeLast();
                m_fallbackLeft = 0;
                ++i;
            } else if (c == '\\') {
                i = controlAt(i);
            } else if (c == '\r' || c == '\n') {
                ++i; // line breaks of the RTF file itself mean nothing
            } else {
                // Text marks the group as started, so a later control word in it can no longer
                // open a destination.
                state().first = false;
                m_starred = false;
                byte(c);
                ++i;
            }
        }
        flushBytes();
        return m_out;
    }

    bool sawFromHtml() const { return m_fromHtml; }

private:
    GroupState& state() { return m_states.last(); }

    bool emitting()
    {
        const GroupState& s = state();
        if (s.skip || s.htmlrtf)
            return false;
        return true;
    }

    // One byte of text in the document's code page.
    void byte(char c)
    {
        // Fallback characters are used up even where nothing is emitted, so the count stays in
        // step with the input.
        if (m_fallbackLeft > 0) {
            --m_fallbackLeft;
            return;
        }
        if (emitting())
            m_bytes.append(c);
    }

    void text(const QString& s)
    {
        if (!emitting())
            return;
        // Pending bytes are decoded first so the Unicode text lands after them in order.
        flushBytes();
        m_out += s;
    }

    void flushBytes()
    {
        if (m_bytes.isEmpty())
            return;
        m_out += m_decoder.decode(m_bytes, m_codePage);
        m_bytes.clear();
    }

    // HTML mode yields \r\n line breaks, plain text \n.
    QString lineBreak() const { return m_html ? QStringLiteral("\r\n") : QStringLiteral("\n"); }

    // Reads the control word or symbol at i (a backslash); returns the position after it.
    qsizetype controlAt(qsizetype i)
    {
        const qsizetype size = m_rtf.size();
        ++i;
        // A backslash at the very end of the data is dropped.
        if (i >= size)
            return i;
        const char c = m_rtf[i];
        // A non-letter after the backslash is a one-character control symbol; symbol receives i
        // past it so \' can move i over its hex digits.
        if (!isLetter(c)) {
            ++i;
            symbol(c, i);
            return i;
        }
        const qsizetype start = i;
        // Words are cut at 32 letters; letters beyond that are read as plain text.
        while (i < size && isLetter(m_rtf[i]) && i - start < 32)
            ++i;
        const QByteArray word = m_rtf.mid(start, i - start);
        bool hasParameter = false;
        qint64 parameter = 0;
        bool negative = false;
        if (i < size && m_rtf[i] == '-') {
            negative = true;
            ++i;
        }
        const qsizetype digits = i;
        while (i < size && m_rtf[i] >= '0' && m_rtf[i] <= '9' && i - digits < 10) {
            parameter = parameter * 10 + (m_rtf[i] - '0');
            ++i;
        }
        hasParameter = i > digits;
        if (negative)
            parameter = -parameter;
        if (i < size && m_rtf[i] == ' ')
            ++i; // the delimiter belongs to the word
        // \binN passes over N raw bytes, clamped to the data's end, without reaching controlWord.
        if (word == "bin" && hasParameter && parameter > 0)
            return std::min<qsizetype>(size, i + qsizetype(parameter)); // binary data: never text
        // Ten digits can exceed int, e.g. 9999999999, which is clamped to INT_MAX.
        controlWord(word, hasParameter, int(std::clamp<qint64>(parameter, INT_MIN, INT_MAX)));
        return i;
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    void symbol(char c, qsizetype& i)
    {
        GroupState& s = state();
        const bool first = s.first;
        s.first = false;
        switch (c) {
        case '\'': {
            if (i + 1 >= m_rtf.size()) {
                i = m_rtf.size(); // an escape cut off by the end of the data shows nothing
                return;
            }
            {
                const int high = hexValue(m_rtf[i]);
                const int low = hexValue(m_rtf[i + 1]);
                // When either character is no hex digit, i stays after the quote and both are read
                // as ordinary text. Example: \'e9 adds byte 0xE9 to the buffer, decoded later with
                // its neighbours.
                if (high >= 0 && low >= 0) {
                    i += 2;
                    byte(char(high << 4 | low));
                }
            }
            return;
        }
        case '*':
            // {\*\name ...}: a destination older readers skip. Encapsulated HTML's tags are kept below.
            if (first)
                m_starred = true;
            // The group counts as just started again, so the control word after \* can still open
            // a destination.
            s.first = true;
            return;
        case '\\':
        case '{':
        case '}':
            if (m_fallbackLeft > 0) {
                --m_fallbackLeft;
                return;
            }
            text(QString(QLatin1Char(c)));
            return;
        case '~':
            text(QString(QChar(0x00A0)));
            return;
        case '_':
            text(QStringLiteral("-"));
            return;
        // A backslash followed by a line break of the RTF file is a paragraph break.
        case '\r':
        case '\n':
            text(lineBreak());
            return;
        default:
            return; // \- (optional hyphen), \: (index entry) and unknown symbols show nothing
        }
    }

    void controlWord(const QByteArray& word, bool hasParameter, int parameter)
    {
        // Destinations are recognised only as the group's first control word, after an optional
        // \*; first and starred are read and cleared before anything is decided.
        GroupState& s = state();
        const bool first = s.first;
        const bool starred = m_starred;
        m_starred = false;
        s.first = false;

        // In HTML mode a \*\htmltag group keeps its content and clears htmlrtf for itself; the
        // parent's flag comes back when the group closes.
        if (first && word == "htmltag" && starred && m_html) {
            s.htmlTag = true;
            s.htmlrtf = false;
            return;
        }
        // Any other starred destination, or one from skippedDestinations, hides its whole group.
        if (first && (starred || skippedDestinations().contains(word))) {
            s.skip = true;
            return;
        }
        if (m_fallbackLeft > 0) {
            --m_fallbackLeft;
            return;
        }
        // Only \fromhtml1 counts; fromRtf acts on it after the pass.
        if (word == "fromhtml" && parameter == 1) {
            m_fromHtml = true;
        } else if (word == "ansicpg" && hasParameter && parameter > 0) {
            // Bytes gathered under the old code page are decoded with it before the switch.
            flushBytes();
            m_codePage = parameter;
        } else if (word == "htmlrtf") {
            flushBytes();
            // \htmlrtf and \htmlrtf1 start RTF-only content, \htmlrtf0 ends it, in both modes; it
            // holds for this group and inner ones.
            s.htmlrtf = !hasParameter || parameter != 0;
        } else if (word == "uc" && hasParameter) {
            s.unicodeSkip = std::max(0, parameter);
        } else if (word == "u" && hasParameter) {
            text(QString(QChar(char16_t(parameter < 0 ? parameter + 65536 : parameter))));
            m_fallbackLeft = s.unicodeSkip;
        } else if (word == "par" || word == "line" || word == "sect" || word == "page" || word == "row") {
            text(lineBreak());
        } else if (word == "tab" || word == "cell") {
            text(QStringLiteral("\t"));
        } else if (word == "emdash") {
            text(QString(QChar(0x2014)));
        } else if (word == "endash") {
            text(QString(QChar(0x2013)));
        } else if (word == "bullet") {
            text(QString(QChar(0x2022)));
        } else if (word == "lquote") {
            text(QString(QChar(0x2018)));
        } else if (word == "rquote") {
            text(QString(QChar(0x2019)));
        } else if (word == "ldblquote") {
            text(QString(QChar(0x201C)));
        } else if (word == "rdblquote") {
            text(QString(QChar(0x201D)));
        } else if (word == "emspace" || word == "enspace" || word == "qmspace") {
            text(QStringLiteral(" "));
        }
    }

    const QByteArray& m_rtf;
    const bool m_html;
    QList<GroupState> m_states;
    QString m_out;
    CodePageDecoder m_decoder;
    QByteArray m_bytes; // \'hh and plain bytes not yet decoded: a multi-byte character may span escapes
    // Windows-1252 until \ansicpg names another code page.
    int m_codePage = 1252;
    int m_fallbackLeft = 0;
    // Set by a \* that comes first in its group; cleared by the next control word, text or brace.
    bool m_starred = false;
    bool m_fromHtml = false;
};

} // namespace

// The plain-text result is kept unless \fromhtml1 was seen; then a second pass in HTML mode
// replaces it.
RtfBody::Content RtfBody::fromRtf(const QByteArray& rtf)
{
    Parser text(rtf, false);
    Content content;
    content.text = text.run();
    if (text.sawFromHtml()) {
        content.kind = Kind::Html;
        content.text = Parser(rtf, true).run();
    }
    return content;
}

} // namespace quorvel::transport::mapi
