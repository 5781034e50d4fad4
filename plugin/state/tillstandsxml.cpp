#include "plugin/state/tillstandsxml.h"

#include "plugin/state/tillstandstext.h"

#include <array>
#include <string_view>

namespace tvinne::tillstand {

namespace {

using juce::MemoryInputStream;
using juce::MemoryOutputStream;

// The characters the framework's writer puts in a value as they are; the rest it escapes.
constexpr std::array<bool, 128> kSomDet = [] {
    std::array<bool, 128> t{};
    for (int c = 0; c < 128; ++c)
        t[size_t(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    for (const char c : std::string_view(" .,;:-()_+=?!$#@[]/|*%~{}'\\"))
        t[size_t(c)] = true;
    return t;
}();

void skrivVarde(MemoryOutputStream& ut, const juce::String& text)
{
    const char* p = text.toRawUTF8();
    for (;;) {
        // A run of characters written as they are, in one write.
        const char* const start = p;
        while (uint8_t(*p) < 0x80 && kSomDet[size_t(*p)])
            ++p;
        if (p != start)
            ut.write(start, size_t(p - start));
        if (*p == 0)
            return;
        juce::CharPointer_UTF8 t(p);
        const auto c = uint32_t(t.getAndAdvance());
        p = t.getAddress();
        switch (c) {
        case '&': ut << "&amp;"; break;
        case '"': ut << "&quot;"; break;
        case '>': ut << "&gt;"; break;
        case '<': ut << "&lt;"; break;
        default: ut << "&#" << int(c) << ";"; break; // line breaks too: the chunk is one line
        }
    }
}

// One element from the tree's own stream form, which lists every property with its value in
// order: the tree gives a property's value only by a search for its name.
void skrivElement(MemoryOutputStream& ut, MemoryInputStream& in)
{
    const juce::String typ = in.readString();
    ut.writeByte('<');
    ut << typ;
    const int n = in.readCompressedInt();
    for (int i = 0; i < n; ++i) {
        const juce::String namn = in.readString();
        const juce::var v = juce::var::readFromStream(in);
        ut.writeByte(' ');
        if (const auto* mb = v.getBinaryData()) {
            ut << "base64:" << namn << "=\"";
            skrivVarde(ut, mb->toBase64Encoding());
        } else {
            ut << namn << "=\"";
            skrivVarde(ut, v.toString());
        }
        ut.writeByte('"');
    }
    const int barn = in.readCompressedInt();
    if (barn <= 0) {
        ut << "/>";
        return;
    }
    ut.writeByte('>');
    for (int i = 0; i < barn; ++i)
        skrivElement(ut, in);
    ut << "</" << typ << ">";
}

} // namespace

juce::ValueTree tradFranXml(const juce::XmlElement& rot, const juce::Identifier& typ)
{
    juce::ValueTree las = juce::ValueTree::fromXml(rot);
    if (las.getType() == typ)
        return las;
    // A root tag in another case still gives a tree of our own type, so that the next save
    // writes "TVINNE" again.
    juce::ValueTree ny(typ);
    ny.copyPropertiesAndChildrenFrom(las, nullptr);
    return ny;
}

void skrivChunk(const juce::ValueTree& trad, juce::MemoryBlock& dest)
{
    MemoryOutputStream strom;
    trad.writeToStream(strom);
    MemoryInputStream in(strom.getData(), strom.getDataSize(), false);
    {
        MemoryOutputStream ut(dest, false);
        ut.writeInt(0x21324356); // "VC2!"
        ut.writeInt(0);
        ut << "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
        skrivElement(ut, in);
        ut.writeByte(0);
    }
    static_cast<uint32_t*>(dest.getData())[1] = juce::ByteOrder::swapIfBigEndian(uint32_t(dest.getSize() - 9));
}

KontrolleratXml lasKontrollerat(const juce::String& text, int maxDjup, size_t maxDelar)
{
    KontrolleratXml ut;
    std::vector<std::string_view> namn;
    if (!xmlGodkand(text.toRawUTF8(), maxDjup, &namn, maxDelar))
        return ut;
    ut.namn.reserve(namn.size());
    for (const std::string_view n : namn)
        ut.namn.emplace_back(juce::CharPointer_UTF8(n.data()), juce::CharPointer_UTF8(n.data() + n.size()));
    ut.rot = juce::parseXML(text);
    return ut;
}

} // namespace tvinne::tillstand
