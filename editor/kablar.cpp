// The patch field: cables drawn from the "reset" and "k" parameters, and the clicks and the
// menu on the jacks that change them. A cable is only those values, so it is saved, recalled
// and automated with the rest of the patch.

#include <cmath>

#include "editor/palett.h"
#include "editor/panel.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// The three input jacks at the left of the patch field, top to bottom; the index of STEP IN and
// START/STOP IN is also the "k" value of a cable to them.
enum Ingang { kResetIn = 0, kStepIn = 1, kStartStopIn = 2 };

// Menu item ids; 0 is a dismissed menu.
enum Val { kTillReset = 1, kTillStep = 2, kTillStartStop = 3, kDraUr = 4 };

constexpr float kSkuggaNed = 3.0f, kPlugg = 11.0f;
const PathStrokeType kSkugga(5.0f, PathStrokeType::curved, PathStrokeType::rounded);

Path bana(Point<float> a, Point<float> b)
{
    // A longer cable hangs lower.
    const float sag = std::abs(a.x - b.x) * 0.025f + 10.0f;
    Path p;
    p.startNewSubPath(a);
    p.cubicTo(a.x, a.y + sag, b.x, b.y + sag, b.x, b.y);
    return p;
}

void kabel(Graphics& g, Point<float> a, Point<float> b, Colour c)
{
    const Path p = bana(a, b);
    g.setColour(Colours::black.withAlpha(0.35f));
    g.strokePath(p, kSkugga, AffineTransform::translation(0.0f, kSkuggaNed));
    g.setColour(c);
    g.strokePath(p, PathStrokeType(3.4f, PathStrokeType::curved, PathStrokeType::rounded));
    for (const auto ande : {a, b}) {
        g.setColour(c.darker(0.35f));
        g.fillEllipse(ande.x - kPlugg / 2.0f, ande.y - kPlugg / 2.0f, kPlugg, kPlugg);
        g.setColour(Colour(0xff111213));
        g.fillEllipse(ande.x - 2.0f, ande.y - 2.0f, 4.0f, 4.0f);
    }
}

} // namespace

void TvinnePanel::satt(const String& id, int value) { sattParam(proc.apvts, id, float(value)); }

Rectangle<float> TvinnePanel::ingang(int i) const
{
    return {float(sequencerPlate.getX() + 40), float(sequencerPlate.getY() + 436 + 23 * i), 16.0f, 16.0f};
}

Rectangle<int> TvinnePanel::kabelRuta(int n, int i) const
{
    // The curve lies within its control points; the plugs reach further from it than the
    // shadow's stroke, which lies lower.
    const auto r = bana(jack(n).getCentre(), ingang(i).getCentre()).getBounds().expanded(kPlugg / 2.0f);
    return r.withBottom(r.getBottom() + kSkuggaNed).getSmallestIntegerContainer();
}

void TvinnePanel::ritaKablar(Graphics& g)
{
    // A cable outside this paint is not stroked, and one inside is drawn with the clip narrowed
    // to it: the framework rasterises a stroke over the bounds of the whole clip.
    const auto dra = [&](int n, int i, Colour c) {
        const auto r = kabelRuta(n, i);
        if (!g.clipRegionIntersects(r))
            return;
        const Graphics::ScopedSaveState spara(g);
        g.reduceClipRegion(r.expanded(1));
        kabel(g, jack(n).getCentre(), ingang(i).getCentre(), c);
    };
    for (int n = 0; n < kSteg; ++n) {
        const int k = int(yp.las(yp.k[size_t(n)]));
        if (k == kStepIn || k == kStartStopIn)
            dra(n, k, k == kStepIn ? VrenColours::cold : VrenColours::concrete);
    }
    // Last, so the reset cable lies over a cable from the same jack.
    const int reset = int(yp.las(yp.reset));
    if (reset > 0 && reset <= kSteg)
        dra(reset - 1, kResetIn, VrenColours::sodium);
}

void TvinnePanel::mouseDown(const MouseEvent& e)
{
    if (deepPanel.isVisible())
        return;
    if (aboutArea.contains(e.getPosition())) {
        aboutOverlay.setVisible(true);
        aboutOverlay.toFront(false);
        return;
    }
    const int r = int(varde("reset"));
    const Point<float> p = e.position;
    if (ingang(kResetIn).expanded(5.0f).contains(p)) {
        satt("reset", 0);
        return;
    }
    for (const int i : {kStepIn, kStartStopIn}) {
        if (ingang(i).expanded(5.0f).contains(p)) {
            for (int steg = 1; steg <= kSteg; ++steg)
                if (int(varde(("k" + String(steg)).toRawUTF8())) == i)
                    satt("k" + String(steg), 0);
            return;
        }
    }
    for (int n = 0; n < kSteg; ++n) {
        if (!jack(n).expanded(6.0f).contains(p))
            continue;
        if (e.mods.isRightButtonDown()) {
            kabelMeny(n, r).showMenuAsync(PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                                          [panel = SafePointer<TvinnePanel>(this), n, r](int resultat) {
                                              kabelVal(panel, n, r, resultat);
                                          });
            return;
        }
        satt("k" + String(n + 1), 0);
        satt("reset", r == n + 1 ? 0 : n + 1);
        return;
    }
}

PopupMenu TvinnePanel::kabelMeny(int n, int r)
{
    const int k = int(varde(("k" + String(n + 1)).toRawUTF8()));
    PopupMenu m;
    m.addSectionHeader(sprak::trU("TRIG OUT ") + String(n + 1));
    m.addItem(kTillReset, sprak::trU("Till RESET IN (kortare slinga)"), true, r == n + 1);
    m.addItem(kTillStep, sprak::trU("Till STEP IN (hoppa över steget)"), true, k == 1);
    m.addItem(kTillStartStop, sprak::trU("Till START/STOP IN (stanna här)"), true, k == 2);
    m.addSeparator();
    m.addItem(kDraUr, sprak::trU("Dra ur kabeln"), true, false);
    return m;
}

void TvinnePanel::kabelVal(SafePointer<TvinnePanel> panel, int n, int r, int resultat)
{
    // The host may have closed the editor while the menu was open.
    if (panel == nullptr)
        return;
    const String k = "k" + String(n + 1);
    const bool harReset = r == n + 1;
    switch (resultat) {
    case kTillReset:
        panel->satt("reset", n + 1);
        panel->satt(k, 0);
        break;
    case kTillStep:
    case kTillStartStop:
    case kDraUr:
        panel->satt(k, resultat == kDraUr ? 0 : resultat - 1);
        if (harReset)
            panel->satt("reset", 0);
        break;
    default:
        break;
    }
    if (panel != nullptr)
        panel->repaint();
}
