/*
 * Paints the editor's buttons, combo boxes and rotary knobs and supplies their fonts. The
 * constructor loads the palette into the look-and-feel's colour table, which the button and knob
 * code reads through findColour, while outlines and combo boxes take VrenColours directly. Each
 * drawing method works from its arguments and the component's current state, painting back to
 * front, so the order of the fills matters.
 */
#include "editor/vrenlnf.h"

#include <cmath>

#include "editor/palett.h"

using namespace juce;
namespace C = VrenColours;

VrenLnF::VrenLnF()
{
    for (const auto& f : tvinne::palett::kFarger)
        setColour(f.id, f.colour);
}

void VrenLnF::drawButtonBackground(Graphics& g, Button& button, const Colour& backgroundColour, bool highlighted,
                                   bool down)
{
    // The half-pixel inset keeps the 1 px outline inside the component: a width of 80 gives edges
    // at 0.5 and 79.5, so the stroke covers 0 to 80.
    const Rectangle<float> r(0.5f, 0.5f, float(jmax(button.getWidth() - 1, 0)),
                             float(jmax(button.getHeight() - 1, 0)));
    const bool pa = button.getToggleState();
    const Colour bas = pa ? button.findColour(TextButton::buttonOnColourId) : backgroundColour;
    const Colour fyll = down ? bas.brighter(0.15f) : highlighted ? bas.brighter(0.06f) : bas;

    g.setColour(fyll);
    g.fillRoundedRectangle(r, 2.0f);

    // A button that is on takes its fill as outline, so hovering shows there only through the
    // brighter fill.
    g.setColour(pa ? fyll : highlighted ? C::sodium.withAlpha(0.6f) : C::line2);
    g.drawRoundedRectangle(r, 2.0f, 1.0f);
}

Font VrenLnF::getTextButtonFont(TextButton&, int buttonHeight)
{
    // Half the height, capped at 13: a 20 px button gets 10, and from 26 px up the size stays put.
    return tvinne::typsnitt::fet(jmin(float(buttonHeight) * 0.5f, 13.0f));
}

Font VrenLnF::getPopupMenuFont() { return tvinne::typsnitt::vanlig(14.0f); }

Font VrenLnF::getComboBoxFont(ComboBox&) { return tvinne::typsnitt::fet(13.0f); }

void VrenLnF::positionComboBoxText(ComboBox& box, Label& label)
{
    // A box narrower than its arrow leaves the label empty rather than negative.
    label.setBounds(6, 1, jmax(box.getWidth() - 24, 0), jmax(box.getHeight() - 2, 0));
    label.setFont(getComboBoxFont(box));
}

void VrenLnF::drawComboBox(Graphics& g, int width, int height, bool, int, int, int, int, ComboBox& box)
{
    const Rectangle<float> r(0.5f, 0.5f, float(jmax(width - 1, 0)), float(jmax(height - 1, 0)));
    g.setColour(C::raised);
    g.fillRoundedRectangle(r, 4.0f);

    // The focus may sit on the box's own label editor, not only on the box; and a box leaves the
    // keyboard with the host, so its open popup lights it as the focus did.
    g.setColour(box.hasKeyboardFocus(true) || box.isPopupActive() ? C::sodium : C::line2);
    g.drawRoundedRectangle(r, 4.0f, 1.0f);

    const float w = float(width), h2 = float(height) / 2.0f;
    Path pil;
    // The left edge at w - 18 is where positionComboBoxText ends the label (6 + w - 24); move one
    // and the text can run under the arrow.
    pil.addTriangle(w - 18.0f, h2 - 2.0f, w - 10.0f, h2 - 2.0f, w - 14.0f, h2 + 3.0f);
    g.setColour(C::sodium);
    g.fillPath(pil);
}

namespace {

// The point at angle a (clockwise from twelve o'clock) and radius r around (cx, cy).
Point<float> pa(float cx, float cy, float r, float a)
{
    // Screen y grows downwards, hence the minus: a = 0 gives (cx, cy - r), a quarter turn gives
    // (cx + r, cy).
    return {cx + r * std::sin(a), cy - r * std::cos(a)};
}

// A disc of radius r at the centre, lit from the upper left.
void skiva(Graphics& g, float cx, float cy, float r, Colour ljus, Colour mork)
{
    g.setGradientFill(ColourGradient(ljus, cx - 0.47f * r, cy - 0.72f * r, mork, cx + 0.5f * r, cy + 0.72f * r, false));
    g.fillEllipse(cx - r, cy - r, 2.0f * r, 2.0f * r);
}

} // namespace

void VrenLnF::drawRotarySlider(Graphics& g, int x, int y, int width, int height, float sliderPos,
                               float rotaryStartAngle, float rotaryEndAngle, Slider& slider)
{
    const float R = 0.47f * float(jmin(width, height));
    const float cx = float(x) + float(width) / 2.0f;
    const float cy = float(y) + float(height) / 2.0f;
    const float spann = rotaryEndAngle - rotaryStartAngle;
    const float A = rotaryStartAngle + sliderPos * spann;

    g.setColour(slider.findColour(Slider::rotarySliderFillColourId));
    // 21 ticks span both ends of the sweep; every fifth is long, so i = 10 marks the middle.
    for (int i = 0; i <= 20; ++i) {
        const float a = rotaryStartAngle + float(i) * spann / 20.0f;
        const bool stor = i % 5 == 0;
        g.drawLine(Line<float>(pa(cx, cy, 0.84f * R, a), pa(cx, cy, stor ? R : 0.91f * R, a)), stor ? 1.55f : 0.85f);
    }

    const float B = 0.79f * R;
    g.setColour(Colour(0x80000000));
    g.fillEllipse(cx + 1.0f - B, cy + 3.0f - B, 2.0f * B, 2.0f * B);

    skiva(g, cx, cy, B, Colour(0xffc7af84), Colour(0xff16130f));
    skiva(g, cx, cy, 0.93f * B, Colour(0xff615b51), Colour(0xff100f0e));

    Path ring;
    for (int j = 0; j < 80; ++j) {
        const float t = float(j) * MathConstants<float>::twoPi / 80.0f;
        // Ten ridges of eight points each: the radius swings between 0.865 B at j = 0 and 0.775 B
        // at j = 4.
        const Point<float> p = pa(cx, cy, B * (0.82f + 0.045f * std::cos(10.0f * t)), t);
        if (j == 0)
            ring.startNewSubPath(p);
        else
            ring.lineTo(p);
    }
    ring.closeSubPath();
    g.setColour(Colour(0xff201d18));
    g.fillPath(ring);
    g.setColour(Colour(0xff796d5d));
    g.strokePath(ring, PathStrokeType(0.9f, PathStrokeType::mitered, PathStrokeType::butt));

    // Its radius stays below the ring's 0.775 B valleys, otherwise the cap would cover the
    // knurling.
    skiva(g, cx, cy, 0.69f * B, Colour(0xff554f46), Colour(0xff161411));

    g.setColour(Colour(0xfff6e8c6));
    g.drawLine(Line<float>(pa(cx, cy, 0.23f * B, A), pa(cx, cy, 0.95f * B, A)), jlimit(1.3f, 3.5f, 0.11f * B));
}
