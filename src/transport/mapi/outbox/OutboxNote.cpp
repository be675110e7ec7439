#include "transport/mapi/outbox/OutboxNote.h"

#include <QByteArrayList>
#include <QUrl>
#include <algorithm>

namespace quorvel::transport::mapi {

namespace {

const QByteArray kCompany = "X-Quorvel-Company";
const QByteArray kEmployee = "X-Quorvel-Employee";
const QByteArray kPeriod = "X-Quorvel-Period";
const QByteArray kCycle = "X-Quorvel-Cycle";
const QByteArray kKind = "X-Quorvel-Kind";
const QByteArray kRefusal = "X-Quorvel-Refusal";

// A folded header line stays within 76 characters, below the 78 RFC 5322 asks for (CR LF not counted).
constexpr qsizetype kLineWidth = 76;

// Blanks, line breaks and anything not ASCII are encoded, so that folding can never change the value:
// reading drops all white space before decoding. What stays readable is what employee numbers, periods
// and the usual refusal texts are made of.
QByteArray fieldLine(const QByteArray& name, const QString& value)
{
    const QByteArray encoded = QUrl::toPercentEncoding(value, "@:,;/()[]'!?=+$#*");
    QByteArray line = name + ":";
    qsizetype width = line.size();
    for (qsizetype at = 0; at < encoded.size();) {
        if (width + 1 >= kLineWidth) {
            line += "\r\n";
            width = 0;
        }
        const qsizetype take = std::min(kLineWidth - width - 1, encoded.size() - at);
        line += ' ' + encoded.mid(at, take);
        width += 1 + take;
        at += take;
    }
    return line + "\r\n";
}

QString fieldValue(const QByteArray& folded)
{
    QByteArray encoded;
    for (const char c : folded)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            encoded += c;
    return QUrl::fromPercentEncoding(encoded);
}

} // namespace

QByteArray OutboxNote::headerLines() const
{
    QByteArray lines;
    if (tag) {
        lines += fieldLine(kCompany, tag->company);
        lines += fieldLine(kEmployee, tag->employee);
        lines += fieldLine(kPeriod, tag->period);
        lines += fieldLine(kCycle, tag->cycle);
        lines += fieldLine(kKind, tag->kind);
    }
    if (!refusal.isEmpty())
        lines += fieldLine(kRefusal, refusal);
    return lines;
}

OutboxNote OutboxNote::read(const QByteArray& header)
{
    // The header's fields, each with its continuation lines.
    QByteArrayList fields;
    for (const QByteArray& line : header.split('\n')) {
        const QByteArray text = line.endsWith('\r') ? line.chopped(1) : line;
        if (text.isEmpty())
            break; // the end of the header section
        if ((text.startsWith(' ') || text.startsWith('\t')) && !fields.isEmpty())
            fields.last() += text;
        else
            fields << text;
    }
    OutboxNote note;
    MailMessage::RunTag tag;
    bool tagged = false;
    for (const QByteArray& field : std::as_const(fields)) {
        const qsizetype colon = field.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = field.left(colon).trimmed();
        const QString value = fieldValue(field.mid(colon + 1));
        const auto is = [&name](const QByteArray& wanted) {
            return name.compare(wanted, Qt::CaseInsensitive) == 0;
        };
        if (is(kCompany))
            tag.company = value;
        else if (is(kEmployee)) {
            tag.employee = value;
            tagged = true;
        } else if (is(kPeriod))
            tag.period = value;
        else if (is(kCycle))
            tag.cycle = value;
        else if (is(kKind))
            tag.kind = value;
        else if (is(kRefusal))
            note.refusal = value;
    }
    if (tagged)
        note.tag = tag;
    return note;
}

} // namespace quorvel::transport::mapi
