#pragma once

#include <QByteArray>
#include <QString>

namespace quorvel::transport {

// The encodings a hand-written MIME message needs. All output is 7-bit ASCII with CR LF line ends and
// lines short enough for any SMTP server (at most 76 characters where the encoding allows it).
class MimeEncoding {
public:
    // An unstructured header value (Subject): ASCII text stays readable and is folded at blanks, other
    // text becomes RFC 2047 encoded-words (UTF-8, base64). Line breaks and other control characters in
    // the text are folded to single blanks, so the data can never start a header of its own.
    // nameLength is the length of the header name, so that the first line can be kept short too.
    static QByteArray headerText(const QString& text, int nameLength);

    // A MIME parameter (file names): name="value" for plain ASCII, else the RFC 2231 form
    // name*=UTF-8''percent-encoded, split into numbered sections when long. Control characters are
    // dropped. The result starts with "; " and may contain folds.
    static QByteArray parameter(const QByteArray& name, const QString& value);

    // Text as quoted-printable UTF-8. Any line break style in the text becomes CR LF.
    static QByteArray quotedPrintable(const QString& text);

    // Data as base64 in lines of 76 characters, each ending with CR LF.
    static QByteArray base64Lines(const QByteArray& data);

    // The text with every run of control characters (line breaks included) replaced by one blank.
    static QString withoutControlCharacters(const QString& text);
};

} // namespace quorvel::transport
