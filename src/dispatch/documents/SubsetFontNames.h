#pragma once

#include <QByteArray>

namespace quorvel::dispatch {

// Qt embeds only the glyphs a document uses and tags the font descriptor's name as a subset, but leaves the
// fonts' BaseFont untagged, which is the name readers and archiving checks look at ("ABCDEF+LiberationMono"
// marks a subset). This gives every embedded TrueType font the descriptor's tagged name throughout.
class SubsetFontNames {
public:
    // Returns the document with tagged font names; raises QuorvelError when the PDF cannot be read.
    static QByteArray tag(const QByteArray& pdf);
};

} // namespace quorvel::dispatch
