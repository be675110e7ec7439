#pragma once

#include "dispatch/documents/PayslipPageTemplate.h"

#include <bitset>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

struct hb_blob_t;
struct hb_face_t;

namespace quorvel::dispatch {

// Cuts a payslip template's font program down to the glyphs of the characters one document uses (and
// .notdef), each glyph keeping its id so that the content streams that name them stay as they are. The
// finished streams are kept for the most recently used character sets: payslips of one run mostly use the
// same few sets.
//
// Not thread safe: one per writer, used on the writer's thread.
class PayslipFontSubsetter {
public:
    static constexpr size_t characterCount =
        PayslipPageTemplate::lastCharacter - PayslipPageTemplate::firstCharacter + 1;
    // Bit i: character firstCharacter + i.
    using CharacterSet = std::bitset<characterCount>;
    static constexpr size_t cacheCapacity = 64;

    struct FontFile {
        std::string compressed; // zlib (FlateDecode)
        size_t length = 0;      // decoded, as FontFile2's /Length1
        std::string cidSet;     // a bit per glyph id, set for those present (a CIDSet's data)
    };

    // template: must outlive the subsetter.
    explicit PayslipFontSubsetter(const PayslipPageTemplate& pageTemplate);
    ~PayslipFontSubsetter();
    PayslipFontSubsetter(const PayslipFontSubsetter&) = delete;
    PayslipFontSubsetter& operator=(const PayslipFontSubsetter&) = delete;

    // The printable ASCII characters of the text; anything else is ignored.
    static CharacterSet charactersOf(const QString& text);

    // The font program holding the glyphs of the characters, or nothing when HarfBuzz cannot cut this
    // font: the document then embeds the template's whole program.
    std::shared_ptr<const FontFile> fontFile(const CharacterSet& characters);

private:
    std::shared_ptr<const FontFile> subset(const CharacterSet& characters) const;

    struct Entry {
        CharacterSet characters;
        std::shared_ptr<const FontFile> fontFile;
    };

    const PayslipPageTemplate& m_template;
    hb_blob_t* m_blob = nullptr;
    hb_face_t* m_face = nullptr;
    std::list<Entry> m_recent; // most recently used first
    std::unordered_map<CharacterSet, std::list<Entry>::iterator> m_index;
};

} // namespace quorvel::dispatch
