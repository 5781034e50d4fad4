/*
 * Paints the language switch from the shared flags at each repaint. It keeps no language state of
 * its own, so a change of language shows only once the button is repainted.
 */
#include "editor/sprak.h"
#include "editor/vrenlnf.h"

using namespace juce;

namespace sprak {

Knapp::Knapp(const String& text) : Button(text) {}
Knapp::~Knapp() = default;

void Knapp::paintButton(Graphics& g, bool highlighted, bool)
{
    const Rectangle<float> r(0.5f, 0.5f, float(jmax(getWidth() - 1, 0)), float(jmax(getHeight() - 1, 0)));
    g.setColour(highlighted ? onColour.withAlpha(0.7f) : frameColour);
    g.drawRoundedRectangle(r, 3.0f, 1.0f);

    g.setFont(tvinne::typsnitt::fet(jmin(float(jmax(getHeight() - 1, 0)) * 0.72f, 11.0f)));
    // The same condition as in tr: before the setting is loaded, texts appear in Swedish, so SV is
    // lit whatever lage says.
    const bool engelska = laddat() && lage();
    const auto vanster = r.withWidth(r.getWidth() / 2.0f);
    const auto hoger = r.withTrimmedLeft(r.getWidth() / 2.0f);
    g.setColour(engelska ? offColour : onColour);
    g.drawText("SV", vanster, Justification::centred, false);
    g.setColour(engelska ? onColour : offColour);
    g.drawText("EN", hoger, Justification::centred, false);
}

} // namespace sprak
