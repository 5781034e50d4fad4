// The knob: its slider and text strip, the binding to a parameter with its double-click
// return, and the caption translated at every paint.

#include "editor/fonster.h"
#include "editor/knob.h"
#include "editor/sprak.h"
#include "editor/palett.h"
#include "editor/vardetexter.h"
#include "editor/vrenlnf.h"
#include "plugin/processor.h"
#include "tests/editor/bild.h"

using namespace juce;

namespace {

// Reads the parameter in its own units, not normalised to 0..1. The id must exist, since the
// returned pointer is dereferenced at once.
float varde(TvinneProcessor& p, const char* id) { return p.apvts.getRawParameterValue(id)->load(); }

// The knob alone, without its slider, so the strip's texts can be told apart.
Image remsa(Knob& k, float s = 4.0f)
{
    k.slider.setVisible(false);
    // The picture has s pixels per component unit. The tests that measure boxes divide by 4 to get
    // back to component units, so a new default for s must be followed there.
    Image img = bild::rita(k.getWidth(), k.getHeight(), s, [&](Graphics& g) { k.paint(g); }, VrenColours::ground);
    k.slider.setVisible(true);
    return img;
}

} // namespace

TEST(Knob, RotarySliderWithoutTextBoxOverTheTextStrip)
{
    Knob k;
    EXPECT_EQ(k.slider.getComponentID(), "slider");
    EXPECT_EQ(k.slider.getParentComponent(), &k);
    EXPECT_TRUE(k.slider.isVisible());
    EXPECT_EQ(k.slider.getSliderStyle(), Slider::RotaryHorizontalVerticalDrag);
    EXPECT_EQ(k.slider.getTextBoxPosition(), Slider::NoTextBox);
    const auto rp = k.slider.getRotaryParameters();
    // In radians clockwise from twelve o'clock: 1.25 pi is the lower left and 2.75 pi the lower
    // right, a sweep of 1.5 pi or 270 degrees with the gap at the bottom.
    EXPECT_NEAR(rp.startAngleRadians, 3.9269909f, 1e-6f);
    EXPECT_NEAR(rp.endAngleRadians, 8.6393805f, 1e-6f);
    EXPECT_TRUE(rp.stopAtEnd);
    EXPECT_FALSE(k.slider.isDoubleClickReturnEnabled());
    EXPECT_EQ(k.attachment, nullptr);
    EXPECT_TRUE(k.label.isEmpty());

    // The strip takes the lowest 26 units and the slider gets what is left, never less than zero:
    // 80 - 26 = 54, while 26, 20 and 0 all leave 0.
    for (const auto& [w, h, sh] : {std::tuple{60, 80, 54}, std::tuple{60, 26, 0}, std::tuple{60, 20, 0}, std::tuple{40, 0, 0}}) {
        k.setSize(w, h);
        EXPECT_EQ(k.slider.getBounds(), Rectangle<int>(0, 0, w, sh)) << h;
    }
}

// The caption has the first 12 units of the strip and the value the rest. At height 80 the strip
// starts at 54, so the centres are 54 + 6 = 60 and 54 + 12 + 14 / 2 = 73. At height 20 the strip
// is the whole knob: 6 and 12 + 8 / 2 = 16.
TEST(Knob, CaptionAndValueLinesOfTheStrip)
{
    const bild::Sprak sv(false);
    // (height, caption line centre, value line centre)
    for (const auto& [h, rubrik, varde] : {std::tuple{80, 60.0f, 73.0f}, std::tuple{20, 6.0f, 16.0f}}) {
        Knob k;
        k.setSize(90, h);
        k.slider.textFromValueFunction = [](double) { return String(); };
        // Neither caption nor value is set here, so the difference between this picture and each
        // of the next two is one line of text alone.
        const Image tom = remsa(k);
        k.label = "KANAL";
        const Image medRubrik = remsa(k);
        // The caption is cleared again, otherwise the box measured for the value would take in
        // both lines.
        k.label = {};
        k.slider.textFromValueFunction = [](double) { return String("88"); };
        const Image medVarde = remsa(k);

        const auto r = bild::skillnad(tom, medRubrik).toFloat() / 4.0f;
        const auto v = bild::skillnad(tom, medVarde).toFloat() / 4.0f;
        EXPECT_NEAR(r.getCentreX(), 45.0f, 1.0f) << h;
        EXPECT_NEAR(v.getCentreX(), 45.0f, 1.0f) << h;
        EXPECT_NEAR(r.getCentreY(), rubrik, 1.5f) << h;
        EXPECT_NEAR(v.getCentreY(), varde, 1.5f) << h;
        // Regular 9.5 against bold 11: the value is the taller and wider of the two.
        EXPECT_GT(v.getHeight(), 6.0f);
        EXPECT_LT(r.getHeight(), v.getHeight() + 0.5f) << h;

        // Each in its colour: the brightest pixel of its box.
        auto ljusast = [](const Image& img, Rectangle<float> box) {
            // A default Colour is transparent black with brightness 0, so the first lit pixel
            // replaces it. Antialiased edges mix with the ground and are dimmer, which leaves the
            // brightest pixel as the text's own colour.
            Colour b;
            const auto d = (box * 4.0f).getSmallestIntegerContainer();
            for (int y = d.getY(); y < d.getBottom(); ++y)
                for (int x = d.getX(); x < d.getRight(); ++x)
                    if (img.getPixelAt(x, y).getBrightness() > b.getBrightness())
                        b = img.getPixelAt(x, y);
            return b;
        };
        EXPECT_TRUE(bild::nara(ljusast(medRubrik, r), VrenColours::muted, 3)) << h;
        EXPECT_TRUE(bild::nara(ljusast(medVarde, v), VrenColours::text, 3)) << h;
    }
}

TEST(Knob, CaptionIsTranslatedAtEveryPaint)
{
    Knob k;
    k.setSize(90, 60);
    k.label = "KANAL";
    Image en;
    {
        const bild::Sprak engelska(true);
        en = remsa(k);
    }
    // The knob is untouched since the English picture; only the language differs. A caption
    // translated once and then kept would give the same picture twice.
    const Image sv = remsa(k);
    k.label = "CHANNEL";
    const Image facit = remsa(k);
    EXPECT_EQ(bild::olika(en, facit, en.getBounds()), 0);
    // The lower bound proves that the two captions really look different, so the equality above
    // cannot hold merely because nothing was drawn.
    EXPECT_GT(bild::olika(sv, facit, sv.getBounds()), 20);
}

TEST(Knob, AttachBindsTheParameterWithItsDefaultOnDoubleClickAndAlt)
{
    TvinneProcessor p;
    Knob k;
    k.setSize(60, 80);
    k.attach(p.apvts, "speed", "SPEED");
    ASSERT_NE(k.attachment, nullptr);
    EXPECT_EQ(k.label, "SPEED");
    EXPECT_TRUE(k.slider.isDoubleClickReturnEnabled());
    EXPECT_NEAR(k.slider.getDoubleClickReturnValue(), 0.7, 1e-6);
    EXPECT_NEAR(k.slider.getValue(), 0.7, 1e-6);

    // Turning the knob moves the parameter, and the text is the parameter's own.
    k.slider.setValue(0.2, sendNotificationSync);
    EXPECT_NEAR(varde(p, "speed"), 0.2f, 1e-6f);
    auto* speed = p.apvts.getParameter("speed");
    // getText takes a normalised value, hence the conversion; the slider's function takes the
    // value in the parameter's units.
    EXPECT_EQ(k.slider.getTextFromValue(0.2), speed->getText(speed->convertTo0to1(0.2f), 0));

    const auto mitt = k.slider.getLocalBounds().getCentre().toFloat();
    // The knob stands at 0.2 here, so ending at 0.7 shows that a single click with alt held does
    // the same as a double-click.
    k.slider.mouseDown(bild::mus(k.slider, mitt, ModifierKeys(ModifierKeys::altModifier | ModifierKeys::leftButtonModifier)));
    k.slider.mouseUp(bild::mus(k.slider, mitt, ModifierKeys(ModifierKeys::altModifier)));
    EXPECT_NEAR(varde(p, "speed"), 0.7f, 1e-6f);

    // Moves off the default first; a double-click at 0.7 would pass without doing anything. The
    // synchronous notification lets the parameter follow before the next line runs.
    k.slider.setValue(0.4, sendNotificationSync);
    k.slider.mouseDoubleClick(bild::mus(k.slider, mitt, ModifierKeys(ModifierKeys::leftButtonModifier), 2));
    EXPECT_NEAR(varde(p, "speed"), 0.7f, 1e-6f);

    // Host automation moves the knob.
    sattParam(p.apvts, "speed", 0.9f);
    // The knob may follow only once messages are dispatched, so this pumps until it arrives. The
    // 20 rounds bound the wait, and a knob that never moves fails the check below.
    for (int i = 0; i < 20 && std::abs(k.slider.getValue() - 0.9) > 1e-6; ++i)
        bild::pumpa(5);
    EXPECT_NEAR(k.slider.getValue(), 0.9, 1e-6);
}

TEST(Knob, ReattachingKeepsOneBindingAndAnUnknownIdLeavesItUnbound)
{
    TvinneProcessor p;
    Knob k;
    k.setSize(60, 80);
    k.attach(p.apvts, "a1", "A");
    k.attach(p.apvts, "b1", "B");
    EXPECT_EQ(k.label, "B");
    const float a = varde(p, "a1"), b = varde(p, "b1");
    // Picks the far side of the current value, at least 0.4 away, so the write is a real change
    // whatever the default of b1 is.
    const double ny = b > 0.5f ? 0.1 : 0.9;
    k.slider.setValue(ny, sendNotificationSync);
    EXPECT_NEAR(varde(p, "b1"), float(ny), 1e-6f);
    // Had the first binding survived the second attach, a1 would have moved along with the slider.
    EXPECT_EQ(varde(p, "a1"), a);

    k.attach(p.apvts, "finnsinte", "KANAL");
    EXPECT_EQ(k.attachment, nullptr);
    EXPECT_EQ(k.label, "KANAL");
    // Again across from ny: 0.9 gives 0.2 and 0.1 gives 0.8. The parameter must stay at ny, since
    // no binding is left to carry the change.
    k.slider.setValue(ny > 0.5 ? 0.2 : 0.8, sendNotificationSync);
    EXPECT_NEAR(varde(p, "b1"), float(ny), 1e-6f);
    // The double-click return of the old binding does not survive it.
    k.slider.mouseDoubleClick(bild::mus(k.slider, {10.0f, 10.0f}, ModifierKeys(ModifierKeys::leftButtonModifier), 2));
    EXPECT_NEAR(k.slider.getValue(), ny > 0.5 ? 0.2 : 0.8, 1e-6);
}

TEST(Knob, RowOfKnobsMatchesItsReviewedPicture)
{
    TvinneProcessor p;
    // Declared before the components that use it, so it is destroyed after them; likewise the
    // processor outlives the knobs' attachments.
    VrenLnF lnf;
    Component rad;
    rad.setLookAndFeel(&lnf);
    rad.setSize(240, 80);
    Knob grund, slap, vaxel;
    grund.attach(p.apvts, "grund", String::fromUTF8("GRUNDTON"));
    // Set after attach, because a slider attachment installs the parameter's own text function and
    // would overwrite one set earlier.
    grund.slider.textFromValueFunction = [](double v) { return vardetext::ton(v); };
    slap.attach(p.apvts, "slap1", String::fromUTF8("SLÄP"));
    slap.slider.textFromValueFunction = [](double v) { return vardetext::slap(v); };
    slap.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::sodiumDk);
    vaxel.attach(p.apvts, "vaxelB", String::fromUTF8("VÄXEL B"));
    vaxel.slider.textFromValueFunction = [](double v) { return vardetext::vaxel(v); };
    vaxel.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::cold);
    int x = 0;
    for (auto* k : {&grund, &slap, &vaxel}) {
        rad.addAndMakeVisible(*k);
        k->setBounds(x, 0, 80, 80);
        x += 80;
    }
    slap.slider.setValue(0.5, sendNotificationSync);
    grund.setComponentID("grund");
    slap.setComponentID("slap");
    vaxel.setComponentID("vaxel");
    // Captions are translated when painted, so fixing the language just before the picture is
    // enough.
    const bild::Sprak sv(false);
    Image img = bild::rita(240, 80, 2.0f, [&](Graphics& g) { rad.paintEntireComponent(g, false); }, VrenColours::panel);
    EXPECT_TRUE(bild::somReferensen(img, "knoppar"));
    rad.setLookAndFeel(nullptr);
}

// "÷2 / V" in the editor's window at the scales a musician meets: in the column through the
// sign's dots, the dots and the bar are three lit runs with dark rows between, not the one
// stroke of a "+" (at the caption's size the outline's gaps are under a pixel).
TEST(Knob, TheDivisionSignsDotsStandApartFromItsBarInTheWindow)
{
    for (const bool engelska : {false, true}) {
        const bild::Sprak sprak(engelska);
        for (const float s : {0.85f, 1.0f, 1.25f, 1.5f}) {
            TvinneProcessor p;
            std::unique_ptr<TvinneEditor> e(dynamic_cast<TvinneEditor*>(p.createEditor()));
            ASSERT_NE(e, nullptr);
            // Rounds halves to even, as the opening size does: 1290 × 1.25 = 1612.5 becomes 1612.
            e->setSize(int(std::nearbyint(1290.0f * s)), int(std::nearbyint(780.0f * s)));
            Knob* knob = &e->frontPanel.d2Knob;
            // The pixel search below relies on the sign being the first glyph in both languages.
            ASSERT_EQ(sprak::tr(knob->label), String::fromUTF8("÷2 / V"));
            // One image pixel per window pixel; a larger snapshot would show gaps that are lost on
            // the screen.
            const Image img = e->createComponentSnapshot(e->getLocalBounds(), true, 1.0f);
            // The caption's line of the strip, in window pixels.
            const auto ruta = e->getLocalArea(knob, Rectangle<int>(0, knob->getHeight() - Knob::kRemsa, knob->getWidth(), 12))
                                  .getSmallestIntegerContainer();
            // Midway between ground and caption colour, then 20 lower, so a half-filled gap counts
            // as lit and only a clearly dark row separates two runs.
            const int troskel = (VrenColours::ground.getGreen() + VrenColours::muted.getGreen()) / 2 - 20;
            const auto tand = [&](int x, int y) { return img.getPixelAt(x, y).getGreen() > troskel; };
            // The sign is the caption's first glyph: its bar starts in the first lit column, its
            // dots lie in the middle of the bar's width.
            int forsta = -1;
            // Scans column by column from the left; the break leaves only the inner loop, and
            // forsta no longer being negative ends the outer one.
            for (int x = ruta.getX(); x < ruta.getRight() && forsta < 0; ++x)
                for (int y = ruta.getY(); y < ruta.getBottom(); ++y)
                    if (tand(x, y)) {
                        forsta = x;
                        break;
                    }
            ASSERT_GE(forsta, 0) << s;
            int basta = 0;
            // The exact column of the dots is not known, so a width of 5 units is searched,
            // rounded up: 5 columns at 0.85 and 8 at 1.5.
            for (int x = forsta; x < forsta + int(std::ceil(5.0f * s)); ++x) {
                int lopp = 0;
                bool forra = false;
                for (int y = ruta.getY(); y < ruta.getBottom(); ++y) {
                    const bool t = tand(x, y);
                    // Counts a run where a lit row follows a dark one: dot, gap, bar, gap, dot
                    // gives 3, while an unbroken stroke gives 1.
                    lopp += t && !forra;
                    forra = t;
                }
                // Columns beside the dots cross only the bar and give fewer runs, so the best
                // column decides.
                basta = jmax(basta, lopp);
            }
            EXPECT_EQ(basta, 3) << "scale " << s << (engelska ? " (English)" : " (Swedish)");
        }
    }
}
