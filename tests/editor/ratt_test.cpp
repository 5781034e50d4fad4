// The rotary knob as the look-and-feel draws it: scale ticks, skirt, knurled ring, cap and
// pointer, probed at their radii and angles for several sizes and values.

#include <cmath>

#include "editor/knob.h"
#include "editor/palett.h"
#include "editor/vrenlnf.h"
#include "tests/editor/bild.h"

using namespace juce;

namespace {

constexpr float kStart = 1.25f * MathConstants<float>::pi, kSlut = 2.75f * MathConstants<float>::pi;
const Colour kTick(0xff00ff00), kPekare(0xfff6e8c6), kRing(0xff201d18);

struct Ratt {
    int x, y, w, h;
    float pos;
    float s;
    Image img;
    float R() const { return 0.47f * float(jmin(w, h)); }
    float B() const { return 0.79f * R(); }
    float cx() const { return float(x) + float(w) / 2.0f; }
    float cy() const { return float(y) + float(h) / 2.0f; }
    float A() const { return kStart + pos * (kSlut - kStart); }
    // The pixel at radius r and angle a, clockwise from twelve o'clock.
    Colour vid(float r, float a) const
    {
        return bild::px(img, cx() + r * std::sin(a), cy() - r * std::cos(a), s);
    }
};

Ratt rita(int x, int y, int w, int h, float pos, float s)
{
    VrenLnF lnf;
    Slider slider;
    slider.setColour(Slider::rotarySliderFillColourId, kTick);
    Ratt r{x, y, w, h, pos, s, {}};
    r.img = bild::rita(x + w + x, y + h + y, s, [&](Graphics& g) {
        lnf.drawRotarySlider(g, x, y, w, h, pos, kStart, kSlut, slider);
    });
    return r;
}

bool arTick(Colour c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; }

float tickVinkel(int i) { return kStart + float(i) * (kSlut - kStart) / 20.0f; }

} // namespace

TEST(Ratt, TwentyOneTicksLongEveryFifthAndAllInTheSliderColour)
{
    for (const auto& [w, h] : {std::pair{200, 200}, std::pair{300, 140}, std::pair{120, 260}}) {
        const auto r = rita(10, 6, w, h, 0.37f, 4.0f);
        const float R = r.R();
        for (int i = 0; i <= 20; ++i) {
            const float a = tickVinkel(i);
            EXPECT_TRUE(arTick(r.vid(0.875f * R, a))) << w << "x" << h << " tick " << i;
            EXPECT_EQ(arTick(r.vid(0.96f * R, a)), i % 5 == 0) << w << "x" << h << " tick " << i;
            EXPECT_FALSE(arTick(r.vid(1.03f * R, a))) << w << "x" << h << " tick " << i;
            EXPECT_FALSE(arTick(r.vid(0.82f * R, a))) << w << "x" << h << " tick " << i;
            if (i < 20)
                EXPECT_FALSE(arTick(r.vid(0.875f * R, a + (kSlut - kStart) / 40.0f))) << w << "x" << h << " gap " << i;
        }
        // Nothing of the scale in the bottom gap.
        EXPECT_FALSE(arTick(r.vid(0.9f * R, MathConstants<float>::pi)));
    }
}

TEST(Ratt, BodyLayersAtTheirRadii)
{
    const auto r = rita(0, 0, 200, 200, 0.5f, 2.0f);
    const float B = r.B(), cx = r.cx(), cy = r.cy();
    // Skirt between 0.93B and B, lit from the upper left: its gradient at the probe's projection.
    auto skirtAt = [&](float b, Colour c1, Colour c2, float px, float py) {
        const float x1 = cx - 0.47f * b, y1 = cy - 0.72f * b, x2 = cx + 0.5f * b, y2 = cy + 0.72f * b;
        const float dx = x2 - x1, dy = y2 - y1;
        const float t = jlimit(0.0f, 1.0f, ((px - x1) * dx + (py - y1) * dy) / (dx * dx + dy * dy));
        return bild::blanda(c1, c2, t);
    };
    for (float a : {0.4f, 1.9f, 3.6f, 5.0f}) {
        const float px = cx + 0.965f * B * std::sin(a), py = cy - 0.965f * B * std::cos(a);
        EXPECT_TRUE(bild::nara(r.vid(0.965f * B, a), skirtAt(B, Colour(0xffc7af84), Colour(0xff16130f), px, py), 4)) << a;
        const float qx = cx + 0.6f * B * std::sin(a), qy = cy - 0.6f * B * std::cos(a);
        EXPECT_TRUE(bild::nara(r.vid(0.6f * B, a), skirtAt(0.69f * B, Colour(0xff554f46), Colour(0xff161411), qx, qy), 4))
            << a;
        // Between the cap and the valleys of the knurl the ring's fill shows all round.
        EXPECT_TRUE(bild::nara(r.vid(0.735f * B, a), kRing, 4)) << a;
    }
    // Ten lobes: out to 0.865B at every 36°, in to 0.775B halfway between.
    for (int k = 0; k < 10; ++k) {
        const float topp = float(k) * MathConstants<float>::twoPi / 10.0f;
        const float dal = topp + MathConstants<float>::pi / 10.0f;
        if (std::abs(std::remainder(topp - r.A(), MathConstants<float>::twoPi)) < 0.3f)
            continue;
        EXPECT_TRUE(bild::nara(r.vid(0.835f * B, topp), kRing, 4)) << k;
        const float vx = cx + 0.835f * B * std::sin(dal), vy = cy - 0.835f * B * std::cos(dal);
        EXPECT_TRUE(bild::nara(r.vid(0.835f * B, dal),
                               skirtAt(0.93f * B, Colour(0xff615b51), Colour(0xff100f0e), vx, vy), 4)) << k;
    }
    // Shadow: 1 right and 3 down, beyond the skirt at the bottom.
    EXPECT_TRUE(bild::nara(bild::px(r.img, cx + 1.0f, cy + B + 1.5f, 2.0f), Colour(0xff000000), 1));
    const Image utan = rita(0, 0, 200, 200, 0.5f, 2.0f).img;
    EXPECT_EQ(bild::olika(r.img, utan, r.img.getBounds()), 0);
}

TEST(Ratt, PointerRunsFromTickZeroToTickTwentyWithClampedThickness)
{
    for (float pos : {0.0f, 0.25f, 0.5f, 0.8f, 1.0f}) {
        const auto r = rita(4, 4, 160, 160, pos, 2.0f);
        const float B = r.B();
        for (float f : {0.3f, 0.6f, 0.9f})
            EXPECT_TRUE(bild::nara(r.vid(f * B, r.A()), kPekare, 6)) << pos << " at " << f;
        EXPECT_FALSE(bild::nara(r.vid(0.6f * B, r.A() + 0.3f), kPekare, 40)) << pos;
        EXPECT_FALSE(bild::nara(r.vid(0.15f * B, r.A()), kPekare, 40)) << pos;
        EXPECT_FALSE(bild::nara(r.vid(1.0f * B, r.A()), kPekare, 40)) << pos;
    }
    EXPECT_FLOAT_EQ(rita(0, 0, 50, 50, 0.0f, 1.0f).A(), tickVinkel(0));
    EXPECT_FLOAT_EQ(rita(0, 0, 50, 50, 1.0f, 1.0f).A(), tickVinkel(20));

    // Thickness across the vertical pointer at 0.6B: the coverage summed over a row.
    for (const auto& [storlek, tjocklek] : {std::pair{30, 1.3f}, std::pair{60, 0.11f * 0.79f * 0.47f * 60.0f},
                                            std::pair{400, 3.5f}}) {
        const float s = 16.0f;
        const auto r = rita(0, 0, storlek, storlek, 0.5f, s);
        const float B = r.B();
        const int y = int((r.cy() - 0.6f * B) * s);
        const int mitt = int(r.cx() * s);
        const int halva = int(6.0f * s);
        // The cap's gradient runs across the row: the colour under the pointer is taken as the
        // straight line between the two ends.
        const double va = r.img.getPixelAt(mitt - halva, y).getRed(), ho = r.img.getPixelAt(mitt + halva, y).getRed();
        double tackt = 0.0;
        for (int x = mitt - halva + 1; x < mitt + halva; ++x) {
            const double under = va + (ho - va) * double(x - mitt + halva) / double(2 * halva);
            const double c = r.img.getPixelAt(x, y).getRed();
            tackt += jlimit(0.0, 1.0, (c - under) / (double(kPekare.getRed()) - under));
        }
        EXPECT_NEAR(tackt / s, tjocklek, 0.05) << storlek;
    }
}

TEST(Ratt, WideOrTallRectangleUsesTheShorterSideAndStaysCentred)
{
    const auto bred = rita(0, 0, 300, 100, 0.5f, 2.0f);
    EXPECT_FLOAT_EQ(bred.R(), 47.0f);
    const float B = bred.B();
    for (float sida : {-1.0f, 1.0f}) {
        EXPECT_FALSE(bild::nara(bild::px(bred.img, 150.0f + sida * (B - 2.5f), 50.0f, 2.0f), Colours::black, 0));
        EXPECT_TRUE(bild::nara(bild::px(bred.img, 150.0f + sida * 49.0f, 50.0f, 2.0f), Colours::black, 0)) << sida;
    }
    // The same knob drawn in a square of the height is the same picture, moved.
    const auto kvadrat = rita(100, 0, 100, 100, 0.5f, 2.0f);
    EXPECT_EQ(bild::olika(bred.img, kvadrat.img, Rectangle<int>(200, 0, 200, 200), 0), 0);
}

TEST(Ratt, KnobsAtThreeValuesMatchTheirReviewedPictures)
{
    VrenLnF lnf;
    Slider slider;
    slider.setLookAndFeel(&lnf);
    Image img = bild::rita(360, 120, 2.0f, [&](Graphics& g) {
        int x = 0;
        for (float pos : {0.0f, 0.5f, 0.85f}) {
            lnf.drawRotarySlider(g, x, 0, 120, 120, pos, kStart, kSlut, slider);
            x += 120;
        }
    }, VrenColours::panel);
    slider.setLookAndFeel(nullptr);
    EXPECT_TRUE(bild::somReferensen(img, "rattar"));
}
