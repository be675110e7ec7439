// Feeds arbitrary text to the template tag expander. Besides crashes, hangs and sanitizer reports, it
// stops on any broken promise of the tag syntax: handler names that are no tag names, more tags than
// "#" signs, text that grows when every tag is answered with nothing, control characters left in a
// subject.
#include "dispatch/templates/StripControlChars.h"
#include "dispatch/templates/TagExpander.h"

#include <QString>
#include <cstddef>
#include <cstdint>

using quorvel::dispatch::StripControlChars;
using quorvel::dispatch::TagExpander;

namespace {

void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool isTagName(const QString& name)
{
    if (name.isEmpty() || (name.front() >= u'0' && name.front() <= u'9'))
        return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (!((u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QString raw = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString text = TagExpander::joinLines(raw.split(u'\n'));
    require(text.isEmpty() || text.endsWith(QStringLiteral("\r\n")));

    qsizetype calls = 0;
    const TagExpander silent([&calls](const QString& name) {
        require(isTagName(name));
        ++calls;
        return QString();
    });
    const QString removed = silent.expand(text);
    require(removed.size() <= text.size());
    require(calls <= text.count(u'#'));
    if (!text.contains(u'>'))
        require(removed == text);

    // Answers that look like tags are put in as they are and never scanned again: the same tags are met,
    // and the result differs from the silent one by exactly the answers' length.
    qsizetype echoCalls = 0;
    qsizetype answered = 0;
    const TagExpander echoing([&](const QString& name) {
        ++echoCalls;
        const QString answer = QStringLiteral("<#") + name + u'>';
        answered += answer.size();
        return answer;
    });
    const QString echoed = echoing.expand(text);
    require(echoCalls == calls);
    require(echoed.size() == removed.size() + answered);

    const QString subject = StripControlChars(echoed);
    for (const QChar c : subject)
        require(c.unicode() > 30);
    return 0;
}
