// The header's two openers: ENKEL / DJUP shows the deep settings at the page shown last, BANK
// the user bank; each closes its own page and switches from the other's.

#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// A click as the framework delivers it: posted to the button, taken from the message loop.
void klicka(Button& b, DeepPanel& d)
{
    const int sida = d.page;
    const bool syns = d.isVisible();
    b.triggerClick();
    for (int i = 0; i < 200 && d.page == sida && d.isVisible() == syns; ++i)
        bild::pumpa(2);
}

} // namespace

TEST(PanelDjup, OpenersShowTheirPagesAndCloseThem)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    p.setVisible(true); // as the editor shows it
    // Both sit in the header where a click reaches them.
    EXPECT_EQ(p.getComponentAt(848, 25), &p.enkelDjupButton);
    EXPECT_EQ(p.getComponentAt(1090, 25), &p.bankButton);

    struct Steg {
        Button* knapp; // null: the deep panel's tab 3
        bool syns;
        int sida;
    };
    const Steg steg[] = {
        {&p.enkelDjupButton, true, 0}, // first time: page 0
        {&p.enkelDjupButton, false, 0}, // closing keeps the page
        {&p.bankButton, true, 7},
        {&p.enkelDjupButton, true, 0},  // from the bank to the settings page shown last
        {nullptr, true, 3},
        {&p.bankButton, true, 7},
        {&p.enkelDjupButton, true, 3},
        {&p.enkelDjupButton, false, 3},
        {&p.bankButton, true, 7},
        {&p.bankButton, false, 7},
        {&p.enkelDjupButton, true, 3},
    };
    for (const auto& s : steg) {
        if (s.knapp != nullptr)
            klicka(*s.knapp, d);
        else
            klicka(d.tabs[3], d);
        EXPECT_EQ(d.isVisible(), s.syns) << &s - steg;
        EXPECT_EQ(d.page, s.sida) << &s - steg;
        EXPECT_EQ(d.getBounds(), Rectangle<int>(0, 50, 1290, 730));
        if (s.syns) {
            // In front of the front panel's controls, its tabs lit for its page only.
            auto* mitt = p.getComponentAt(600, 400);
            EXPECT_TRUE(mitt == &d || d.isParentOf(mitt)) << (mitt ? mitt->getComponentID() : String("none"));
            for (int i = 0; i < 7; ++i)
                EXPECT_EQ(d.tabs[size_t(i)].getToggleState(), i == s.sida) << i;
        }
    }
}

TEST(PanelDjup, ALanguageChangeRebuildsThePageShownLastEvenWhenClosed)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    p.languageButton.onClick();
    EXPECT_EQ(d.page, -1) << "never shown: nothing built";
    EXPECT_TRUE(d.tabs[0].getButtonText().isEmpty());
    p.languageButton.onClick();

    p.enkelDjupButton.onClick();
    EXPECT_EQ(d.tabs[1].getButtonText(), "MEKANIK");
    p.enkelDjupButton.onClick();
    p.languageButton.onClick();
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.page, 0);
    const char* en[7] = {"STEPS", "MECHANICS", "PATCH", "SCALE", "MEMORY", "MIDI", "NAV"};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(d.tabs[size_t(i)].getButtonText(), en[i]);
    EXPECT_TRUE(d.tabs[0].getToggleState());
}

TEST(PanelDjup, PlateColourFollowsTheSkin)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto& d = p.deepPanel;
    for (const auto& [skin, farg] : {std::pair{0, 0xff35383au}, std::pair{1, 0xff514739u}, std::pair{2, 0xff203043u}}) {
        prov.satt("tv2_32", float(skin));
        const Image img = bild::rita(d);
        EXPECT_TRUE(bild::nara(img.getPixelAt(3, 3), Colour(0xff141619), 1)) << skin;
        // The plate's gradient passes through its colour 46 % of the way along its diagonal.
        const float x = 6.0f + 0.46f * 1278.0f, y = 54.0f + 0.46f * 670.0f;
        EXPECT_TRUE(bild::nara(img.getPixelAt(int(x), int(y)), Colour(farg), 8)) << skin;
    }
}
