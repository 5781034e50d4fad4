// The about card: where it sits, its stripes and outline, its texts in both languages, and
// that any click hides it.

#include "editor/about.h"
#include "editor/palett.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"
#include "tests/editor/bild.h"

using namespace juce;
namespace C = VrenColours;

namespace {

// The language object is named so that it lasts until the picture is drawn; as a temporary it
// would be gone before the card was even built.
Image kort(bool engelska, int w = 1290, int h = 780)
{
    const bild::Sprak sp(engelska);
    AboutOverlay a("TVINNE", "RX-21 STYLE ANALOG SEQUENCER");
    a.setSize(w, h);
    return bild::rita(a);
}

// One line of text drawn as the card draws it, on the card's colour.
Image rad(const String& text, Font f, Colour c, Rectangle<int> r, Justification j)
{
    // Fills the background with the card's colour, so the smoothed edges of the letters blend as
    // they do on the card. The final true lets text that is too wide end in dots.
    return bild::rita(1290, 780, 1.0f, [&](Graphics& g) {
        g.setColour(c);
        g.setFont(f);
        g.drawText(text, r, j, true);
    }, C::panel);
}

} // namespace

// The card is 680 by 520 in a component of 1290 by 780, hence its corner at (305, 130). Single
// pixels are checked against colours with a small tolerance for blending.
TEST(About, CardSitsCentredOnTheDimmedPanelWithOutlineAndStripes)
{
    const Image img = kort(false);
    EXPECT_TRUE(bild::nara(img.getPixelAt(10, 10), C::ground.withAlpha(0.9f), 1));
    EXPECT_TRUE(bild::nara(img.getPixelAt(1280, 770), C::ground.withAlpha(0.9f), 1));
    // Two pixels left of the card, so a card drawn too wide or too far left fails here.
    EXPECT_TRUE(bild::nara(img.getPixelAt(303, 400), C::ground.withAlpha(0.9f), 1));
    // Card at (305, 130, 680, 520): panel inside, sodium outline on its edge.
    EXPECT_TRUE(bild::nara(img.getPixelAt(315, 400), C::panel, 1));
    EXPECT_TRUE(bild::nara(img.getPixelAt(975, 400), C::panel, 1));
    EXPECT_TRUE(bild::nara(img.getPixelAt(305, 400), C::sodium, 2));
    // The card's last column is 305 + 680 - 1 = 984, and its last row in the next check is 130 +
    // 520 - 1 = 649.
    EXPECT_TRUE(bild::nara(img.getPixelAt(984, 400), C::sodium, 2));
    EXPECT_TRUE(bild::nara(img.getPixelAt(600, 649), C::sodium, 2));
    EXPECT_TRUE(bild::nara(img.getPixelAt(600, 645), C::panel, 1));
    // Stripes in the band y 130..140: across row y the stripe s covers x s + 140 − y to s + 150 − y,
    // s = 286 + 20k.
    for (int k = 1; k < 34; ++k) {
        // In row 135 the stripe covers s + 5 to s + 15, so s + 10 is its middle and s + 20 the
        // middle of the gap. The loop skips k = 0, whose sample at 296 lies left of the card, and
        // stops before k = 34, whose gap sample at 986 lies right of it.
        const int s = 286 + 20 * k;
        EXPECT_TRUE(bild::nara(img.getPixelAt(s + 10, 135), C::sodium, 2)) << k;
        EXPECT_TRUE(bild::nara(img.getPixelAt(s + 20, 135), C::panel, 2)) << k;
        // Each leans right going up.
        EXPECT_TRUE(bild::nara(img.getPixelAt(s + 16, 132), C::sodium, 2)) << k;
        // Three rows higher the stripe covers s + 8 to s + 18. The point s + 5 is now clear and s
        // + 16 covered, which an upright stripe would not give.
        EXPECT_TRUE(bild::nara(img.getPixelAt(s + 5, 132), C::panel, 2)) << k;
    }
    EXPECT_TRUE(bild::nara(img.getPixelAt(600, 141), C::panel, 1));
}

// Compares the two languages with each other where nothing may change, and with separately drawn
// text where it must.
TEST(About, EnglishChangesTheStoryHeadlineAndCloseTextOnly)
{
    const Image sv = kort(false), en = kort(true);
    const int x0 = 305, y0 = 130;
    // Title, maker line and the footer's left side stay as they are.
    EXPECT_EQ(bild::olika(sv, en, {x0 + 40, y0 + 30, 600, 75}), 0);
    EXPECT_EQ(bild::olika(sv, en, {x0 + 40, y0 + 478, 300, 22}), 0);
    EXPECT_GT(bild::olika(sv, en, {x0 + 40, y0 + 170, 600, 300}), 1000);

    const Rectangle<int> rubrik(x0 + 44, y0 + 128, 592, 30), fot(x0 + 44, y0 + 480, 592, 18);
    for (const auto& [img, text] : {std::pair{&sv, "Byggt i ett båtvarv."}, std::pair{&en, "Built in a boatyard."}}) {
        const Image facit = rad(String::fromUTF8(text), tvinne::typsnitt::fet(24.0f), C::text, rubrik,
                                Justification::centredLeft);
        // Leaves out the top and bottom pixel row of the headline's area. A wrong text, font, size
        // or position shows up as differing pixels.
        EXPECT_EQ(bild::olika(*img, facit, rubrik.expanded(0, -1), 2), 0) << text;
    }
    for (const auto& [img, text] : {std::pair{&sv, "Klicka för att stänga"}, std::pair{&en, "Click to close"}}) {
        const Image facit = rad(String::fromUTF8(text), tvinne::typsnitt::vanlig(10.5f), C::muted, fot,
                                Justification::centredRight);
        // Only the right 192 of the 592 pixels are compared, because the card also has its name at
        // the left of this line and the drawn answer does not.
        EXPECT_EQ(bild::olika(*img, facit, fot.withTrimmedLeft(400), 2), 0) << text;
    }
    const Image vanster = rad(String::fromUTF8("TVINNE  ·  RX-21 STYLE ANALOG SEQUENCER"), tvinne::typsnitt::vanlig(10.5f),
                              C::muted, fot, Justification::centredLeft);
    EXPECT_EQ(bild::olika(sv, vanster, fot.withWidth(300), 2), 0);

    EXPECT_TRUE(bild::somReferensen(sv, "om-sv"));
    EXPECT_TRUE(bild::somReferensen(en, "om-en"));
}

TEST(About, SmallerComponentCutsTheCardAtItsEdges)
{
    const Image img = kort(false, 600, 400);
    // x0 = −40, y0 = −60: the card covers the whole component.
    EXPECT_TRUE(bild::nara(img.getPixelAt(0, 200), C::panel, 1));
    // The card reaches to x = 640 and y = 460 here, beyond the component's last pixel, so this
    // corner shows the card and not the dimmed ground.
    EXPECT_TRUE(bild::nara(img.getPixelAt(599, 399), C::panel, 1));
    EXPECT_EQ(img.getWidth(), 600);
}

TEST(About, AnyClickHidesIt)
{
    // Left and right button, with and without shift, both on the card and beside it: (20, 20) and
    // (1200, 700) lie outside.
    struct {
        ModifierKeys mods;
        Point<float> var;
    } const fall[] = {
        {ModifierKeys(ModifierKeys::leftButtonModifier), {600.0f, 400.0f}},
        {ModifierKeys(ModifierKeys::rightButtonModifier), {600.0f, 400.0f}},
        {ModifierKeys(ModifierKeys::leftButtonModifier), {20.0f, 20.0f}},
        {ModifierKeys(ModifierKeys::rightButtonModifier | ModifierKeys::shiftModifier), {1200.0f, 700.0f}},
    };
    for (const auto& f : fall) {
        AboutOverlay a("TVINNE", "RX-21 STYLE ANALOG SEQUENCER");
        a.setSize(1290, 780);
        // A new component starts hidden in JUCE, so without this the check after the click would
        // pass even if the click did nothing.
        a.setVisible(true);
        a.mouseDown(bild::mus(a, f.var, f.mods));
        EXPECT_FALSE(a.isVisible()) << f.var.toString();
    }
    AboutOverlay a("TVINNE", "RX-21 STYLE ANALOG SEQUENCER");
    EXPECT_EQ(a.name, "TVINNE");
    EXPECT_EQ(a.tagline, "RX-21 STYLE ANALOG SEQUENCER");
    // A child component could take the click before the overlay saw it, so there must be none.
    EXPECT_EQ(a.getNumChildComponents(), 0);
}
