/*
 * Rewrites a PDF so that each embedded TrueType font carries a subset-tagged name. Each font
 * descriptor's /FontName and each font's /BaseFont are set from subsetNameOf(), which keeps an
 * existing tag or makes one from a hash of the name. The tag depends only on the untagged name, so
 * a descriptor and the font that points to it end up with the same name. Anything qpdf cannot read
 * or write surfaces as a QuorvelError.
 */
#include "dispatch/documents/SubsetFontNames.h"

#include "common/QuorvelError.h"

#include <QHash>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

namespace quorvel::dispatch {

namespace {

bool isTagged(const std::string& name)
{
    // A tag is six capital letters and a plus sign: "ABCDEF+Mono" passes, while "AbCDEF+Mono" and
    // any name under seven characters do not.
    if (name.size() < 7 || name[6] != '+') {
        return false;
    }
    for (std::size_t i = 0; i < 6; ++i) {
        if (name[i] < 'A' || name[i] > 'Z') {
            return false;
        }
    }
    return true;
}

// The same font always gets the same tag, so the output does not change from run to run; different fonts
// in one document get different tags.
std::string taggedName(const std::string& name)
{
    std::string tag(6, 'A');
    quint32 hash = static_cast<quint32>(qHash(QByteArray::fromStdString(name), 0x51u));
    // Six base-26 digits of the hash, lowest first: a hash of 27 gives B, then B, then A four
    // times, so the tag is BBAAAA.
    for (char& letter : tag) {
        letter = static_cast<char>('A' + hash % 26);
        hash /= 26;
    }
    return tag + '+' + name;
}

bool isNamed(QPDFObjectHandle dictionary, const char* key, const char* value)
{
    QPDFObjectHandle entry = dictionary.getKey(key);
    return entry.isName() && entry.getName() == value;
}

// The tagged name of an embedded TrueType font's descriptor (Qt tags some descriptors already), or an empty
// text for anything else.
std::string subsetNameOf(QPDFObjectHandle descriptor)
{
    if (!descriptor.isDictionary() || !isNamed(descriptor, "/Type", "/FontDescriptor") ||
        !descriptor.hasKey("/FontFile2")) {
        return {};
    }
    QPDFObjectHandle fontName = descriptor.getKey("/FontName");
    if (!fontName.isName()) {
        return {};
    }
    // Names keep their leading slash in qpdf; the tag goes after it.
    const std::string name = fontName.getName().substr(1);
    // For "/LiberationMono" the result is "/" plus the tag plus "+LiberationMono"; an already
    // tagged name comes back unchanged.
    return "/" + (isTagged(name) ? name : taggedName(name));
}

void setName(QPDFObjectHandle dictionary, const char* key, const std::string& name)
{
    QPDFObjectHandle current = dictionary.getKey(key);
    // An empty name, meaning no embedded TrueType descriptor, leaves the key as it is, and an
    // equal name is not written again.
    if (!name.empty() && !(current.isName() && current.getName() == name)) {
        dictionary.replaceKey(key, QPDFObjectHandle::newName(name));
    }
}

} // namespace

QByteArray SubsetFontNames::tag(const QByteArray& pdf)
{
    try {
        QPDF document;
        document.setSuppressWarnings(true);
        document.processMemoryFile("payslip", pdf.constData(), static_cast<std::size_t>(pdf.size()));

        for (QPDFObjectHandle object : document.getAllObjects()) {
            if (!object.isDictionary()) {
                continue;
            }
            if (isNamed(object, "/Type", "/FontDescriptor")) {
                setName(object, "/FontName", subsetNameOf(object));
                continue;
            }
            if (!isNamed(object, "/Type", "/Font")) {
                continue;
            }
            QPDFObjectHandle descriptor = object.getKey("/FontDescriptor");
            // A Type0 font's descriptor sits on its descendant font. With anything but exactly one
            // descendant, the font's own /FontDescriptor key is used instead; a missing key yields
            // no name, so the BaseFont stays.
            if (isNamed(object, "/Subtype", "/Type0")) {
                QPDFObjectHandle descendants = object.getKey("/DescendantFonts");
                if (descendants.isArray() && descendants.getArrayNItems() == 1) {
                    descriptor = descendants.getArrayItem(0).getKey("/FontDescriptor");
                }
            }
            setName(object, "/BaseFont", subsetNameOf(descriptor));
        }

        QPDFWriter writer(document);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> output = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char*>(output->getBuffer()),
                          static_cast<qsizetype>(output->getSize()));
    } catch (const std::exception& e) {
        throw QuorvelError(QStringLiteral("The payslip document could not be finished: %1")
                               .arg(QString::fromStdString(e.what())));
    }
}

} // namespace quorvel::dispatch
