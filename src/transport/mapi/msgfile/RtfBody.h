#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::transport::mapi {

// What a viewer shows for an RTF body (decompressed PR_RTF_COMPRESSED). RTF that a mail client made from
// HTML (\fromhtml1) carries the HTML inside it; that HTML comes back as it was. Any other RTF becomes
// its plain text: paragraphs and line breaks as "\n", characters decoded by the document's code page
// (\ansicpg, else Windows-1252) and \uN escapes, font and colour tables, style sheets, document
// information, pictures and every ignorable \* destination left out.
class RtfBody {
public:
    enum class Kind { Text, Html };

    struct Content {
        Kind kind = Kind::Text;
        QString text; // the plain text, or the HTML
    };

    // Never throws: damaged RTF (unbalanced braces, cut-off escapes) gives what could be read.
    static Content fromRtf(const QByteArray& rtf);
};

} // namespace quorvel::transport::mapi
