/*
 * Paints a dimmed backdrop over the whole component, then a fixed 680 by 520 card centred on it,
 * from back to front: panel and outline, striped top band, headings, story, footer. Every position
 * derives from the card's corner, so the layout moves as one piece but never scales. Texts are
 * looked up through sprak at each paint, and nothing is cached between paints.
 */
#include "editor/about.h"

#include "editor/palett.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"

using namespace juce;
namespace C = VrenColours;
using tvinne::typsnitt::fet;
using tvinne::typsnitt::vanlig;

AboutOverlay::AboutOverlay(const String& n, const String& t) : name(n), tagline(t) {}
AboutOverlay::~AboutOverlay() = default;

// Only hides the component; the object and its two strings stay, so it can be made visible again.
void AboutOverlay::mouseDown(const MouseEvent&) { setVisible(false); }

void AboutOverlay::paint(Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll(C::ground.withAlpha(0.9f));

    // A width of 1280 gives x0 = 300; below 680 it turns negative and the card overhangs both
    // sides.
    const int x0 = (w - 680) / 2, y0 = (h - 520) / 2;
    g.setColour(C::panel);
    g.fillRoundedRectangle(Rectangle<float>(float(x0), float(y0), 680.0f, 520.0f), 8.0f);
    g.setColour(C::sodium);
    g.drawRoundedRectangle(Rectangle<float>(float(x0) + 0.5f, float(y0) + 0.5f, 679.0f, 519.0f), 8.0f, 1.2f);

    {
        // Restores the clip at the end of this block; without it the texts below would be confined
        // to the 10 pixel band.
        Graphics::ScopedSaveState spara(g);
        g.reduceClipRegion(x0 + 1, y0, 678, 10);
        g.setColour(C::sodium);
        // Stripes 10 wide repeat every 20; the last starts at x0 + 661 and reaches x0 + 681, so
        // the clip trims it at x0 + 679.
        for (int s = x0 + 1 - 20; s < x0 + 1 + 678; s += 20) {
            Path rand;
            rand.startNewSubPath(float(s), float(y0 + 10));
            rand.lineTo(float(s + 10), float(y0));
            rand.lineTo(float(s + 20), float(y0));
            rand.lineTo(float(s + 10), float(y0 + 10));
            rand.closeSubPath();
            g.fillPath(rand);
        }
    }

    const int x = x0 + 44, bredd = 592;

    g.setColour(C::sodium);
    g.setFont(fet(46.0f).withHorizontalScale(0.8f));
    g.drawText(sprak::tr("ORMSLINGAN"), x, y0 + 38, bredd, 48, Justification::centredLeft, true);

    g.setColour(C::muted);
    g.setFont(vanlig(10.5f));
    g.drawText(sprak::tr("QUARNVIK AUDIO"), x, y0 + 86, bredd, 16, Justification::centredLeft, true);

    g.setColour(C::text);
    g.setFont(fet(24.0f));
    g.drawText(sprak::tr(String::fromUTF8("Byggt i ett båtvarv.")), x, y0 + 128, bredd, 30,
               Justification::centredLeft, true);

    AttributedString berattelse;
    berattelse.setJustification(Justification::left);
    berattelse.setWordWrap(AttributedString::byWord);
    berattelse.setLineSpacing(5.0f);
    // The story's four parts are consecutive word list entries, so their order there matters; the
    // club name goes between the first two.
    berattelse.append(sprak::trU(sprak::kOrdlista[sprak::kBerattelse].sv), vanlig(14.5f), C::text);
    berattelse.append(sprak::trU(kKlubb), fet(14.5f), C::sodium);
    berattelse.append(sprak::trU(sprak::kOrdlista[sprak::kBerattelse + 1].sv), vanlig(14.5f), C::text);
    berattelse.append(sprak::trU(sprak::kOrdlista[sprak::kBerattelse + 2].sv), fet(14.5f), C::sodium);
    berattelse.append(sprak::trU(sprak::kOrdlista[sprak::kBerattelse + 3].sv), vanlig(14.5f), C::text);

    TextLayout layout;
    layout.createLayout(berattelse, float(bredd));
    const int hojd = jmin(int(layout.getHeight()) + 4, 322);
    layout.draw(g, Rectangle<float>(float(x), float(y0 + 170), float(bredd), float(hojd)));

    g.setColour(C::muted);
    g.setFont(vanlig(10.5f));
    g.drawText(name + sprak::tr(String::fromUTF8("  ·  ")) + tagline, x, y0 + 480, bredd, 18,
               Justification::centredLeft, true);
    g.drawText(sprak::tr(String::fromUTF8("Klicka för att stänga")), x, y0 + 480, bredd, 18,
               Justification::centredRight, true);
}
