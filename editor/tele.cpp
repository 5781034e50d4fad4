/*
 * Paints plates, screws and sockets in layers from back to front, so the order of the fills is
 * part of the result. drawPanel builds on metal and screw and then adds its translated texts. The
 * functions leave their last colour, gradient or font set in the Graphics, so a caller must choose
 * its own before drawing on.
 */
#include "editor/tele.h"

#include <cmath>

#include "editor/palett.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"

using namespace juce;

namespace {

// The outline box one pixel in from the bounds, never of negative size.
Rectangle<float> inre(Rectangle<float> b)
{
    // The half-pixel shift puts a one-pixel line on whole pixels when the bounds are whole,
    // keeping it sharp.
    return {b.getX() + 0.5f, b.getY() + 0.5f, jmax(b.getWidth() - 1.0f, 0.0f), jmax(b.getHeight() - 1.0f, 0.0f)};
}

} // namespace

void tele::metal(Graphics& g, Rectangle<float> b, Colour colour, float r)
{
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    ColourGradient grad(colour.brighter(0.11f), x, y, colour.darker(0.24f), x + w, y + h, false);
    // The plain colour sits at 46 % of the diagonal between the lighter upper left and the darker
    // lower right.
    grad.addColour(0.46, colour);
    g.setGradientFill(grad);
    g.fillRoundedRectangle(b, r);

    g.setColour(Colours::black.withAlpha(0.82f));
    g.drawRoundedRectangle(inre(b), r, 1.0f);

    if (x + w - r > x + r) {
        g.setColour(Colour(0x66ede0bb));
        g.fillRect(Rectangle<float>(x + r, float(int(y + 1.0f)), w - 2.0f * r, 1.0f));
    }
}

void tele::screw(Graphics& g, float cx, float cy, float a)
{
    // The shadow is the head's own disc moved one pixel down; drawn first, it shows only as a rim
    // below.
    g.setColour(Colour(0x90000000));
    g.fillEllipse(cx - 4.0f, cy + 1.0f - 4.0f, 8.0f, 8.0f);

    g.setGradientFill(ColourGradient(Colour(0xfffce7b4), cx - 2.0f, cy - 3.0f, Colour(0xff55412b), cx + 2.0f, cy + 3.0f,
                                     false));
    g.fillEllipse(cx - 4.0f, cy - 4.0f, 8.0f, 8.0f);

    const float dx = 3.0f * std::cos(a), dy = 3.0f * std::sin(a);
    g.setColour(Colour(0xff362719));
    g.drawLine(cx - dx, cy - dy, cx + dx, cy + dy, 1.2f);
}

void drawJack(Graphics& g, Rectangle<float> b, bool lit)
{
    g.setColour(Colour(0xff0b0c0d));
    g.fillEllipse(b);

    g.setColour(lit ? VrenColours::sodium : VrenColours::line2);
    g.drawEllipse(inre(b), 1.6f);

    g.setColour(Colour(0xff2a2d30));
    // The hole is inset 6 pixels all round: a 24-pixel socket gets a 12-pixel hole, and one of 12
    // or less gets a hole of no size.
    g.fillEllipse(b.getX() + 6.0f, b.getY() + 6.0f, jmax(b.getWidth() - 12.0f, 0.0f), jmax(b.getHeight() - 12.0f, 0.0f));
}

void drawPanel(Graphics& g, Rectangle<int> b, const String& title, const String& subtitle)
{
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    tele::metal(g, b.toFloat(), VrenColours::panel, 5.0f);
    tele::screw(g, float(x + 9), float(y + 9), 0.8f);
    tele::screw(g, float(x + w - 9), float(y + 9), -0.6f);

    if (title.isEmpty())
        return;

    // Both texts share this box, one from each end. The 22-pixel margins clear the screws, whose
    // heads end 13 pixels in.
    const Rectangle<int> text(x + 22, y + 8, jmax(w - 44, 0), jmin(jmax(h - 16, 0), 16));
    g.setColour(VrenColours::sodium);
    g.setFont(tvinne::typsnitt::fet(13.0f));
    g.drawText(sprak::tr(title), text, Justification::centredLeft, true);

    if (subtitle.isNotEmpty()) {
        g.setColour(VrenColours::muted);
        g.setFont(tvinne::typsnitt::vanlig(10.0f));
        g.drawText(sprak::tr(subtitle), text, Justification::centredRight, true);
    }
}
