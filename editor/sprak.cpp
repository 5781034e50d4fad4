#include "editor/sprak.h"

#include <cstdlib>

#include "plugin/filer.h"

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

// Whether the framework may open the file: missing, or a regular one within the bound that
// reads whole. Anything else (a FIFO, a device, a huge file) would hold or flood it.
bool tillganglig(const File& f)
{
    using namespace tvinne::filer;
    MemoryBlock data;
    return f != File() && las(f, kStorstaInstallning, data) != Lasning::Vagrad;
}

void laddaInstallning()
{
    String varde;
    if (const File f = installningsFil(); tillganglig(f)) {
        PropertiesFile fil(f, installningar());
        varde = fil.getValue("sprak");
    }
    bool& en = lage();
    en = varde.isEmpty() ? standardEngelska() : varde == "en";
    laddat() = true;
}

void sattEngelska(bool english)
{
    bool& en = lage();
    en = english;
    laddat() = true;

    const File f = installningsFil();
    if (!tillganglig(f))
        return;
    PropertiesFile fil(f, installningar());
    // A file the framework could not parse would be written back with only this key.
    if (!fil.isValidFile())
        return;
    fil.setValue("sprak", english ? "en" : "sv");
    fil.saveIfNeeded();
}

const std::unordered_map<std::string, const char*>& karta()
{
    static const std::unordered_map<std::string, const char*> k = [] {
        std::unordered_map<std::string, const char*> m;
        m.reserve(kOrdAntal);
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
    const int fore = text.indexOf(t);
    return text.substring(0, fore) + String::fromUTF8(it->second) + text.substring(fore + t.length());
}

String trU(const char* text) { return text == nullptr ? String() : tr(String::fromUTF8(text)); }

} // namespace sprak
