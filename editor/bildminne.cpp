/*
 * Keeps a component's drawing as a picture and copies it on later paints. Komponentbild::paint
 * reads the scale from the Graphics, gets the pixel fraction from fas and hands both to
 * Bild::rita, which redraws only when something it compares differs. The invalidate calls draw
 * nothing: they set ogiltig, which holds until rita has redrawn.
 */
#include "editor/bildminne.h"

#include <cmath>

using namespace juce;

Point<float> bildminne::fas(const Component& c, float s)
{
    // The top-level parent is drawn at its own origin, so its position does not count.
    AffineTransform t;
    for (const Component* k = &c; k->getParentComponent() != nullptr; k = k->getParentComponent()) {
        t = t.translated(k->getPosition().toFloat());
        if (k->isTransformed())
            t = t.followedBy(k->getTransform());
    }
    const float a = std::sqrt(std::abs(t.getDeterminant()));
    if (!(a > 0.0f))
        return {};
    // s and the translation both hold the ancestors' scaling a, so it is divided out once: at
    // display scale 1, a child at 3 in a parent scaled 1.5 gives 4.5 * 1.5 / 1.5 = 4.5, fraction
    // 0.5.
    const float x = t.getTranslationX() * s / a, y = t.getTranslationY() * s / a;
    return {x - std::floor(x), y - std::floor(y)};
}

void bildminne::Bild::rita(Graphics& g, Point<float> f, int w, int h, float alfa, const String& nyckel,
                           const std::function<void(Graphics&)>& r)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (w <= 0 || h <= 0 || !(s > 0.0f))
        return;
    // The fraction can spill into one more pixel: 100 wide at scale 1 with f.x 0.5 takes 101.
    const int bw = int(std::ceil(float(w) * s + f.x)), bh = int(std::ceil(float(h) * s + f.y));
    if (bild.isNull() || bild.getWidth() != bw || bild.getHeight() != bh) {
        bild = Image(Image::ARGB, bw, bh, true);
        ogiltig = true;
    }
    if (ogiltig || s != skala || f != bildFas || nyckel != senast) {
        bild.clear(bild.getBounds());
        Graphics ig(bild);
        ig.addTransform(AffineTransform::scale(s).translated(f.x, f.y));
        r(ig);
        skala = s;
        bildFas = f;
        senast = nyckel;
        ogiltig = false;
    }
    // Device pixel onto device pixel: no resampling, so nothing blurs.
    Graphics::ScopedSaveState spara(g);
    g.setImageResamplingQuality(Graphics::lowResamplingQuality);
    g.setColour(Colours::black.withAlpha(alfa));
    g.drawImageTransformed(bild, AffineTransform::translation(-f.x, -f.y).scaled(1.0f / s), false);
}

bildminne::Komponentbild::Komponentbild(Component& c, std::function<String()> n) : agare(c), nyckel(std::move(n)) {}

void bildminne::Komponentbild::paint(Graphics& g)
{
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    // The copy applies the opacity, so paintEntireComponent is told to ignore it; otherwise it
    // would count twice.
    bild.rita(g, fas(agare, s), agare.getWidth(), agare.getHeight(), agare.getAlpha(), nyckel ? nyckel() : String(),
              [this](Graphics& ig) { agare.paintEntireComponent(ig, true); });
}

bool bildminne::Komponentbild::invalidateAll()
{
    bild.ogiltig = true;
    // true lets the repaint go on to the parent.
    return true;
}

bool bildminne::Komponentbild::invalidate(const Rectangle<int>&)
{
    bild.ogiltig = true;
    return true;
}

void bildminne::Komponentbild::releaseResources() { bild.slapp(); }

bool bildminne::Komponentbild::inaktuell() const { return nyckel && nyckel() != bild.nyckel(); }
