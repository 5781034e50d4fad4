#include "editor/sprak.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "plugin/files/filer.h"
#include "plugin/state/tillstandsxml.h"

using namespace juce;

namespace sprak {

juce::String miljoSprak()
{
    // Straight from the environment: the framework's language query answers with names such as
    // "Swedish" and leaves the whole host switched to the user's number locale.
    const char* varde = nullptr;
    for (const char* namn : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* v = std::getenv(namn);
        if (v != nullptr && *v != 0) {
            varde = v;
            break;
        }
    }
    if (varde == nullptr)
        return {};
    // A value that is not UTF-8 names no language we know.
    const auto namn = tvinne::filer::namn(varde);
    if (!namn)
        return {};
    String kod = *namn;
    const int slut = kod.indexOfAnyOf("_.@");
    if (slut >= 0)
        kod = kod.substring(0, slut);
    if (kod == "C" || kod == "POSIX")
        return {};
    return kod;
}

bool standardEngelska() { return !miljoSprak().startsWithIgnoreCase("sv"); }

bool& lage()
{
    // The environment is read only on the first call; after that the value changes only through
    // the returned reference.
    static bool en = standardEngelska();
    return en;
}

bool& laddat()
{
    static bool l = false;
    return l;
}

PropertiesFile::Options installningar()
{
    PropertiesFile::Options o;
    o.applicationName = "ORMSLINGAN";
    o.filenameSuffix = ".settings";
    o.folderName = ".config/Quarnvik";
    o.osxLibrarySubFolder = "Application Support";
    return o;
}

// The settings file in the home the file layer accepts, File() without one. The framework's
// own default would take HOME unchecked.
File installningsFil()
{
    const File hem = tvinne::filer::hemMapp();
    if (hem == File())
        return {};
    const auto o = installningar();
    return hem.getChildFile(o.folderName).getChildFile(o.applicationName).withFileExtension(o.filenameSuffix);
}

namespace {

using tvinne::filer::Lasning;

// The framework's XML form of a properties file: one "VALUE" element a key under the root.
constexpr const char* kRot = "PROPERTIES";
constexpr const char* kPost = "VALUE";
constexpr const char* kNamn = "name";
constexpr const char* kVal = "val";
constexpr const char* kSprak = "sprak";

// The file is shared by the maker's products, each with a few keys, a device setup or a small
// tree kept as XML at the most: a few hundred parts, a few levels. Well beyond that, yet small
// enough that the parser's recursion and the work for each key stay small.
constexpr int kDjup = 32;
constexpr size_t kDelar = 16384;

// The settings file as read: Lasning::Hel only when it was read whole and passed the check.
struct Installning {
    Lasning lasning = Lasning::Vagrad;
    std::unique_ptr<XmlElement> dokument;
    // Each key's last element, in the order of its first one: the framework's property set
    // keeps a key where it first came and gives it the last value.
    std::vector<const XmlElement*> poster;

    const XmlElement* post(const String& namn) const
    {
        for (const XmlElement* e : poster)
            if (e->getStringAttribute(kNamn) == namn)
                return e;
        return nullptr;
    }
};

// A key's value as the framework's loader takes it: its first child written out, else "val".
String varde(const XmlElement& post)
{
    if (const XmlElement* barn = post.getFirstChildElement())
        return barn->toString(XmlElement::TextFormat().singleLine().withoutHeader());
    return post.getStringAttribute(kVal);
}

// Reads the file once, with the bound, and hands the parser those same bytes only when they
// pass the check that keeps the saved state from it. The framework's own loader would take a
// binary or compressed form (which it inflates without a bound), a DTD (whose entities it reads
// from any path, a FIFO too) and any nesting (one level of recursion each). Any of those, like
// anything else that fails, is a file that did not parse.
Installning lasInstallning(const File& f)
{
    Installning ut;
    MemoryBlock data;
    if (f == File() || (ut.lasning = tvinne::filer::las(f, tvinne::filer::kStorstaInstallning, data)) != Lasning::Hel)
        return ut;
    ut.lasning = Lasning::Vagrad;
    // No writer of the file puts a NUL in it; the check and the parser would both stop there.
    const auto* b = static_cast<const char*>(data.getData());
    if (data.getSize() == 0 || std::memchr(b, 0, data.getSize()) != nullptr)
        return ut;
    auto dok = tvinne::tillstand::lasKontrollerat(String::fromUTF8(b, int(data.getSize())), kDjup, kDelar);
    ut.dokument = std::move(dok.rot);
    if (ut.dokument == nullptr || !ut.dokument->hasTagName(kRot))
        return ut;

    std::map<String, size_t> plats;
    for (const XmlElement* e : ut.dokument->getChildWithTagNameIterator(kPost)) {
        const String nyckel = e->getStringAttribute(kNamn);
        if (nyckel.isEmpty())
            continue;
        const auto [it, ny] = plats.emplace(nyckel, ut.poster.size());
        if (ny)
            ut.poster.push_back(e);
        else
            ut.poster[it->second] = e;
    }
    ut.lasning = Lasning::Hel;
    return ut;
}

} // namespace

void laddaInstallning()
{
    String v;
    const Installning fil = lasInstallning(installningsFil());
    if (fil.lasning == Lasning::Hel)
        if (const XmlElement* e = fil.post(kSprak))
            v = varde(*e);
    bool& en = lage();
    en = v.isEmpty() ? standardEngelska() : v == "en";
    laddat() = true;
}

void sattEngelska(bool english)
{
    bool& en = lage();
    en = english;
    laddat() = true;

    const File f = installningsFil();
    const Installning fil = lasInstallning(f);
    // Only a missing file or one read whole and checked is written: anything else would lose
    // the other products' keys.
    if (fil.lasning == Lasning::Vagrad)
        return;
    const String ny = english ? "en" : "sv";
    const XmlElement* forra = fil.post(kSprak);
    if (forra != nullptr && varde(*forra) == ny)
        return; // as the framework, which saves only a change

    // The framework's save, with each key in the form it was read in: an element as the
    // element, a text as "val". The framework would run every text through its parser to see
    // whether it is XML, unchecked; a text kept as text reads back the same.
    XmlElement dokument(kRot);
    const auto post = [](const String& nyckel) {
        auto* e = new XmlElement(kPost);
        e->setAttribute(kNamn, nyckel);
        return e;
    };
    bool satt = false;
    // Put in front from the last, so each key costs the same however many there are.
    for (auto it = fil.poster.rbegin(); it != fil.poster.rend(); ++it) {
        const XmlElement& gammal = **it;
        const String nyckel = gammal.getStringAttribute(kNamn);
        XmlElement* e = post(nyckel);
        const XmlElement* barn = gammal.getFirstChildElement();
        if (nyckel == kSprak) {
            e->setAttribute(kVal, ny);
            satt = true;
        } else if (barn != nullptr && !barn->isTextElement()) {
            e->addChildElement(new XmlElement(*barn));
        } else {
            e->setAttribute(kVal, varde(gammal));
        }
        dokument.prependChildElement(e);
    }
    if (!satt) {
        XmlElement* e = post(kSprak);
        e->setAttribute(kVal, ny);
        dokument.addChildElement(e);
    }
    const String text = dokument.toString();
    // A failed write is the framework's too: ignored, the language holds for the session.
    if (f.getParentDirectory().createDirectory().wasOk())
        tvinne::filer::ersatt(f, text.toRawUTF8(), text.getNumBytesAsUTF8());
}

const std::unordered_map<std::string, const char*>& karta()
{
    static const std::unordered_map<std::string, const char*> k = [] {
        std::unordered_map<std::string, const char*> m;
        m.reserve(kOrdAntal);
        // emplace keeps the first entry when a Swedish text occurs twice. Keys are copied, while
        // values point at the table's own strings.
        for (const auto& p : kOrdlista)
            m.emplace(p.sv, p.en);
        return m;
    }();
    return k;
}

String tr(const String& text)
{
    if (!laddat() || !lage() || text.isEmpty())
        return text;

    const auto& k = karta();
    if (auto it = k.find(text.toStdString()); it != k.end())
        return String::fromUTF8(it->second);

    const String t = text.trim();
    if (t.isEmpty() || t == text)
        return text;

    const auto it = k.find(t.toStdString());
    if (it == k.end())
        return text;
    // t starts with a non-blank, so its first occurrence is right after the leading blanks. With
    // two blanks before a one-letter word, fore is 2 and the tail starts at 3, so the blanks on
    // both sides survive.
    const int fore = text.indexOf(t);
    return text.substring(0, fore) + String::fromUTF8(it->second) + text.substring(fore + t.length());
}

String trU(const char* text) { return text == nullptr ? String() : tr(String::fromUTF8(text)); }

} // namespace sprak
