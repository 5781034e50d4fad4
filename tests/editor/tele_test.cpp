// The drawing helpers: metal plates, screws, jacks and titled section plates.

#include <cmath>

#include "editor/palett.h"
#include "editor/tele.h"
#include "tests/editor/bild.h"

using namespace juce;

namespace {

// The plate's gradient at a point: brighter at the top-left corner, darker at the bottom-right,
// the colour itself at 0.46 of the way.
Colour metallAt(Rectangle<float> b, Colour c, float x, float y)
{
    const float dx = b.getWidth(), dy = b.getHeight();
    const float t = jlimit(0.0f, 1.0f, ((x - b.getX()) * dx + (y - b.getY()) * dy) / (dx * dx + dy * dy));
    const Colour a = bild::ljusare(c, 0.11f), z = bild::morkare(c, 0.24f);
    return t < 0.46f ? bild::blanda(a, c, t / 0.46f) : bild::blanda(c, z, (t - 0.46f) / 0.54f);
}

} // namespace

TEST(Tele, MetalPlateGradientOutlineAndHighlight)
{
    const Colour c(0xff6a6455);
    const Rectangle<float> b(10.0f, 10.6f, 200.0f, 80.0f);
    const auto img = bild::rita(220, 100, 1.0f, [&](Graphics& g) { tele::metal(g, b, c, 4.0f); });
    for (const auto& [x, y] : {std::pair{30.5f, 40.5f}, std::pair{110.5f, 50.5f}, std::pair{190.5f, 80.5f}})
        EXPECT_TRUE(bild::nara(bild::px(img, x, y), metallAt(b, c, x, y), 3)) << x << "," << y;
    // The highlight: the row at the integer part of y + 1 (11), from x + r to x + w − r, over the
    // outline, which covers 0.6 of that row.
    const Colour ljus(0x66ede0bb), kant = Colours::black.withAlpha(0.82f * 0.6f);
    auto overst = [&](float x) { return metallAt(b, c, x, 11.5f).overlaidWith(kant); };
    EXPECT_TRUE(bild::nara(bild::px(img, 100.5f, 11.5f), overst(100.5f).overlaidWith(ljus), 3));
    EXPECT_TRUE(bild::nara(bild::px(img, 15.5f, 11.5f), overst(15.5f).overlaidWith(ljus), 3));
    EXPECT_TRUE(bild::nara(bild::px(img, 100.5f, 12.5f), metallAt(b, c, 100.5f, 12.5f), 3));
    EXPECT_TRUE(bild::nara(bild::px(img, 100.5f, 9.5f), Colours::black, 0));
    // The outline: black at 0.82 over the fill, one pixel in from the left edge.
    EXPECT_TRUE(bild::nara(bild::px(img, 10.5f, 50.5f), metallAt(b, c, 10.5f, 50.5f).overlaidWith(Colours::black.withAlpha(0.82f)), 3));
    EXPECT_TRUE(bild::nara(bild::px(img, 11.5f, 50.5f), metallAt(b, c, 11.5f, 50.5f), 3));

    // No highlight once the radius reaches half the width.
    for (float r : {100.0f, 130.0f}) {
        const auto rund = bild::rita(220, 100, 1.0f, [&](Graphics& g) { tele::metal(g, b, c, r); });
        EXPECT_TRUE(bild::nara(bild::px(rund, 110.5f, 11.5f), overst(110.5f), 3)) << r;
    }
}

TEST(Tele, ScrewHeadSlotAndShadow)
{
    const float s = 8.0f, cx = 10.0f, cy = 10.0f;
    for (float a : {0.8f, -0.6f, 0.0f}) {
        const auto img = bild::rita(20, 20, s, [&](Graphics& g) { tele::screw(g, cx, cy, a); });
        const Colour slits(0xff362719);
        for (float d : {-2.2f, -1.0f, 1.0f, 2.2f})
            EXPECT_TRUE(bild::nara(bild::px(img, cx + d * std::cos(a), cy + d * std::sin(a), s), slits, 6)) << a << " " << d;
        // Across the slot, the head's gradient.
        const float nx = cx - 2.0f * std::sin(a), ny = cy + 2.0f * std::cos(a);
        EXPECT_GT(bild::avstand(bild::px(img, nx, ny, s), slits), 40) << a;
        // Beyond the slot's ends, the head.
        EXPECT_GT(bild::avstand(bild::px(img, cx + 3.5f * std::cos(a), cy + 3.5f * std::sin(a), s), slits), 20) << a;
        // The shadow shows one pixel under the head.
        EXPECT_TRUE(bild::nara(bild::px(img, cx, cy + 4.6f, s), Colours::black, 1)) << a;
        EXPECT_TRUE(bild::nara(bild::px(img, cx, cy - 4.3f, s), Colours::black, 1)) << a;
        EXPECT_FALSE(bild::nara(bild::px(img, cx, cy + 4.5f, s), Colours::white.withAlpha(0.0f), 0));
    }
    const auto img = bild::rita(20, 20, s, [&](Graphics& g) { tele::screw(g, cx, cy, 1.5707963f); }, Colours::white);
    EXPECT_TRUE(bild::nara(bild::px(img, cx, cy + 4.6f, s), Colours::white.overlaidWith(Colour(0x90000000)), 2));
    EXPECT_TRUE(bild::nara(bild::px(img, cx - 1.5f, cy - 2.5f, s), Colour(0xfffce7b4), 30));
}

TEST(Tele, JackRingBodyAndHole)
{
    const float s = 4.0f;
    for (bool lit : {false, true}) {
        const auto img = bild::rita(40, 40, s, [&](Graphics& g) { drawJack(g, {4.0f, 4.0f, 30.0f, 30.0f}, lit); });
        const Colour ring = lit ? VrenColours::sodium : VrenColours::line2;
        EXPECT_TRUE(bild::nara(bild::px(img, 4.8f, 19.0f, s), ring, 3)) << lit;
        EXPECT_TRUE(bild::nara(bild::px(img, 33.2f, 19.0f, s), ring, 3)) << lit;
        EXPECT_TRUE(bild::nara(bild::px(img, 7.5f, 19.0f, s), Colour(0xff0b0c0d), 1)) << lit;
        EXPECT_TRUE(bild::nara(bild::px(img, 19.0f, 19.0f, s), Colour(0xff2a2d30), 1)) << lit;
        EXPECT_TRUE(bild::nara(bild::px(img, 10.5f, 19.0f, s), Colour(0xff2a2d30), 1)) << lit;
        EXPECT_TRUE(bild::nara(bild::px(img, 9.5f, 19.0f, s), Colour(0xff0b0c0d), 1)) << lit;
    }
    // Smaller than 12: the hole has no size and the body shows at the centre.
    const auto liten = bild::rita(20, 20, s, [&](Graphics& g) { drawJack(g, {4.0f, 4.0f, 10.0f, 10.0f}, false); });
    EXPECT_TRUE(bild::nara(bild::px(liten, 9.0f, 9.0f, s), Colour(0xff0b0c0d), 1));
    EXPECT_TRUE(bild::nara(bild::px(liten, 10.0f, 10.0f, s), Colour(0xff0b0c0d), 1));
}

TEST(Tele, SectionPlateWithScrewsTitleAndSubtitle)
{
    const bild::Sprak sv(false);
    const float s = 2.0f;
    const Rectangle<int> b(10, 10, 260, 80);
    auto plat = [&](const String& t, const String& u, Rectangle<int> r) {
        return bild::rita(280, 100, s, [&](Graphics& g) { drawPanel(g, r, t, u); });
    };
    const Image tom = plat({}, {}, b);
    // The plate is the metal plate in the panel colour with its two screws.
    const Image facit = bild::rita(280, 100, s, [&](Graphics& g) {
        tele::metal(g, b.toFloat(), VrenColours::panel, 5.0f);
        tele::screw(g, 19.0f, 19.0f, 0.8f);
        tele::screw(g, 261.0f, 19.0f, -0.6f);
    });
    EXPECT_EQ(bild::olika(tom, facit, tom.getBounds()), 0);
    EXPECT_EQ(bild::olika(plat({}, "UNDERTITEL", b), tom, tom.getBounds()), 0);

    // Title left in the text area (32, 18, 216, 16), subtitle right in the same area.
    const auto titel = bild::skillnad(tom, plat("KLOCKA", {}, b)).toFloat() / s;
    EXPECT_NEAR(titel.getX(), 32.0f, 1.5f);
    EXPECT_NEAR(titel.getCentreY(), 26.0f, 1.5f);
    const auto under = bild::skillnad(plat("KLOCKA", {}, b), plat("KLOCKA", "INTERN", b)).toFloat() / s;
    EXPECT_NEAR(under.getRight(), 248.0f, 1.5f);
    EXPECT_NEAR(under.getCentreY(), 26.0f, 1.5f);
    EXPECT_LT(under.getHeight(), titel.getHeight());

    // A plate 20 high gives a text area 4 high, centred at y + 10.
    const Rectangle<int> lag(10, 10, 260, 20);
    const auto t2 = bild::skillnad(plat({}, {}, lag), plat("KLOCKA", {}, lag)).toFloat() / s;
    EXPECT_NEAR(t2.getCentreY(), 20.0f, 1.5f);

    // With English on, a word-list title is drawn in English.
    Image en;
    {
        const bild::Sprak engelska(true);
        en = plat("KLOCKA", "MIDI UT", b);
    }
    EXPECT_EQ(bild::olika(en, plat("CLOCK", "MIDI OUT", b), en.getBounds()), 0);
    EXPECT_TRUE(bild::somReferensen(plat(String::fromUTF8("KLOCKA IN"), String::fromUTF8("SYNK · ±5 V"), b), "platta"));
}
