// The pinned font: the framework's default sans must be DejaVu Sans in both styles, and every
// character the editor writes must have a glyph of its own there (the framework has no fallback).

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/about.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"
#include "engine/panel.h"
#include "plugin/processor.h"
#include "tests/editor/bild.h"

using juce::String;

namespace {

// The characters of a text that the typeface draws as its missing-glyph box: the framework
// loads that box for any character the font lacks.
String saknade(juce::Typeface& tf, const String& text)
{
    juce::Path lada;
    tf.getOutlineForGlyph(0x4e2d, lada);
    String ut;
    for (auto p = text.getCharPointer(); !p.isEmpty();) {
        const juce::juce_wchar c = p.getAndAdvance();
        if (c == '\n' || c == '\t')
            continue;
        juce::Path form;
        tf.getOutlineForGlyph(int(c), form);
        if (form.toString() == lada.toString())
            ut << String::charToString(c);
    }
    return ut;
}

} // namespace

TEST(Typsnitt, DefaultSansIsDejaVuInBothStyles)
{
    const auto fet = tvinne::typsnitt::fet(13.0f).getTypefacePtr();
    const auto vanlig = tvinne::typsnitt::vanlig(13.0f).getTypefacePtr();
    ASSERT_NE(fet, nullptr);
    ASSERT_NE(vanlig, nullptr);
    EXPECT_EQ(fet->getName(), "DejaVu Sans")
        << "the default sans is not DejaVu Sans: install fonts-dejavu-core (scripts/deps.sh); the pictures "
           "and probes of these tests are made with it";
    EXPECT_EQ(vanlig->getName(), "DejaVu Sans");
    EXPECT_EQ(fet->getStyle(), "Bold");
    EXPECT_EQ(vanlig->getStyle(), "Book");
    EXPECT_EQ(tvinne::typsnitt::fet(13.0f).getTypefaceStyle(), "Bold");
    EXPECT_EQ(tvinne::typsnitt::vanlig(13.0f).getTypefaceStyle(), "Regular");
}

TEST(Typsnitt, EveryTextOfTheEditorHasItsOwnGlyphs)
{
    juce::StringArray texter{String::fromUTF8("→ × ÷ ± · – ÅÄÖ åäö é"), "0123456789 +-.:/%# V Hz x",
                             "ABCDEFGHIJKLMNOPQRSTUVWXYZ abcdefghijklmnopqrstuvwxyz ()[]!?,;'\"&",
                             AboutOverlay::kKlubb, "QUARNVIK AUDIO", "RX-21 STYLE ANALOG SEQUENCER", "SV EN"};
    for (const auto& p : sprak::kOrdlista) {
        texter.add(String::fromUTF8(p.sv));
        texter.add(String::fromUTF8(p.en));
    }
    for (const char* n : tvinne::kVaxelNamn)
        texter.add(String::fromUTF8(n));
    for (const auto& f : {tvinne::typsnitt::fet(13.0f), tvinne::typsnitt::vanlig(13.0f)}) {
        auto tf = f.getTypefacePtr();
        for (const auto& t : texter)
            EXPECT_EQ(saknade(*tf, t), String()) << t << " in " << tf->getStyle();
        // The probe itself sees a character DejaVu Sans lacks.
        EXPECT_EQ(saknade(*tf, String::fromUTF8("aあ")), String::fromUTF8("あ"));
    }
}

TEST(Typsnitt, NoSplashScreenOverAFreshEditor)
{
    TvinneProcessor p;
    std::unique_ptr<juce::AudioProcessorEditor> e(p.createEditor());
    ASSERT_NE(e, nullptr);
    std::function<bool(juce::Component&)> harSplash = [&](juce::Component& c) {
        for (auto* barn : c.getChildren())
            if (dynamic_cast<juce::JUCESplashScreen*>(barn) != nullptr || harSplash(*barn))
                return true;
        return false;
    };
    EXPECT_FALSE(harSplash(*e));
    bild::pumpa(50);
    EXPECT_FALSE(harSplash(*e));
}
