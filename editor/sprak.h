#pragma once
// The language layer: every visible text is written in Swedish and shown in English through
// the word list once the setting is loaded and English is on. The two flags are shared by every
// instance in the process.

#include <string>
#include <unordered_map>

#include <juce_data_structures/juce_data_structures.h>
#include <juce_gui_basics/juce_gui_basics.h>

namespace sprak {

// One Swedish text and its English form, both UTF-8.
struct Par {
    const char* sv;
    const char* en;
};

inline constexpr int kOrdAntal = 63;
// ordlista.cpp
extern const Par kOrdlista[kOrdAntal];
// The about story's four rows from here on: opening, middle, the three products, closing.
inline constexpr int kBerattelse = 29;

// True when English is on; set from the environment's language on first use.
bool& lage();
// True once the setting has been loaded or set; never goes back.
bool& laddat();

// The language code of the environment (LC_ALL, LC_MESSAGES, then LANG, the first that is set
// and not empty, cut at "_", "." or "@"); empty for none, "C" or "POSIX".
juce::String miljoSprak();
// English unless the environment's language is Swedish.
bool standardEngelska();

// The maker-wide settings file shared by every product of the maker, in the framework's XML
// form. It is read here, not by the framework's loader, and reaches the parser only once it
// has passed the check that guards the saved state.
juce::PropertiesFile::Options installningar();
// Reads "sprak" from the settings file (never writing it) and sets both flags; a missing or
// empty value, or a file that did not pass, leaves the environment's default.
void laddaInstallning();
// Sets the language and writes it to the settings file at once, keeping every other key as it
// was read; a file there that could not be read whole or did not pass is never written.
void sattEngelska(bool english);

// The Swedish text as shown: exact hit first, then the text without its surrounding blanks.
juce::String tr(const juce::String& text);
juce::String trU(const char* text);

const std::unordered_map<std::string, const char*>& karta();

// The small "SV | EN" switch; the active language is drawn in onColour.
class Knapp : public juce::Button {
public:
    explicit Knapp(const juce::String& text = {});
    ~Knapp() override;

    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;

    juce::Colour onColour{0xffff8a1f};
    juce::Colour offColour{0xff8b8e91};
    juce::Colour frameColour{0xff34383b};
};

} // namespace sprak
