#include "dispatch/documents/PayslipFontSubsetter.h"

#include <QByteArray>
#include <QString>
#include <hb-subset.h>
#include <hb.h>

namespace quorvel::dispatch {

PayslipFontSubsetter::PayslipFontSubsetter(const PayslipPageTemplate& pageTemplate) : m_template(pageTemplate)
{
    const std::string& program = m_template.fontProgram();
    // The template keeps the program's bytes for as long as the subsetter: HarfBuzz reads them in place.
    m_blob = hb_blob_create_or_fail(program.data(), unsigned(program.size()), HB_MEMORY_MODE_READONLY,
                                    nullptr, nullptr);
    if (m_blob)
        m_face = hb_face_create(m_blob, 0);
}

PayslipFontSubsetter::~PayslipFontSubsetter()
{
    hb_face_destroy(m_face);
    hb_blob_destroy(m_blob);
}

PayslipFontSubsetter::CharacterSet PayslipFontSubsetter::charactersOf(const QString& text)
{
    CharacterSet characters;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= PayslipPageTemplate::firstCharacter && u <= PayslipPageTemplate::lastCharacter)
            characters.set(u - PayslipPageTemplate::firstCharacter);
    }
    return characters;
}

std::shared_ptr<const PayslipFontSubsetter::FontFile>
PayslipFontSubsetter::fontFile(const CharacterSet& characters)
{
    const auto found = m_index.find(characters);
    if (found != m_index.end()) {
        m_recent.splice(m_recent.begin(), m_recent, found->second);
        return found->second->fontFile;
    }
    if (m_recent.size() >= cacheCapacity) {
        m_index.erase(m_recent.back().characters);
        m_recent.pop_back();
    }
    m_recent.push_front({characters, subset(characters)});
    m_index.emplace(characters, m_recent.begin());
    return m_recent.front().fontFile;
}

std::shared_ptr<const PayslipFontSubsetter::FontFile>
PayslipFontSubsetter::subset(const CharacterSet& characters) const
{
    if (!m_face || hb_face_get_glyph_count(m_face) == 0)
        return nullptr;
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return nullptr;
    // Glyph ids kept: the pages name glyphs by the template's ids. Hinting is kept too, so that the text
    // is rasterised exactly as from the whole program.
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS);
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    // The CIDSet names the glyphs present: a bit for each id, the first glyph in the first byte's highest.
    std::string cidSet((hb_face_get_glyph_count(m_face) + 7) / 8, '\0');
    const auto keep = [&](unsigned glyph) {
        hb_set_add(glyphs, glyph);
        if (glyph / 8 < cidSet.size())
            cidSet[glyph / 8] = char(cidSet[glyph / 8] | (0x80 >> (glyph % 8)));
    };
    keep(0); // .notdef
    for (size_t i = 0; i < characters.size(); ++i) {
        if (characters.test(i))
            keep(m_template.glyphId(char16_t(PayslipPageTemplate::firstCharacter + i)));
    }
    hb_face_t* cut = hb_subset_or_fail(m_face, input);
    hb_subset_input_destroy(input);
    if (!cut)
        return nullptr;
    hb_blob_t* blob = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    std::shared_ptr<FontFile> file;
    if (length > 0) {
        file = std::make_shared<FontFile>();
        QByteArray compressed = qCompress(reinterpret_cast<const uchar*>(data), qsizetype(length));
        compressed.remove(0, 4); // qCompress's length prefix: the rest is the zlib stream FlateDecode reads
        file->compressed = compressed.toStdString();
        file->length = length;
        file->cidSet = std::move(cidSet);
    }
    hb_blob_destroy(blob);
    hb_face_destroy(cut);
    return file;
}

} // namespace quorvel::dispatch
