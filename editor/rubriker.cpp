#include "editor/rubriker.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "editor/bildminne.h"

using namespace juce;

namespace {

constexpr juce_wchar kDelat = 0x00F7; // "÷"

// The outline's pieces, top to bottom.
std::vector<Path> delar(const Path& p)
{
    std::vector<Path> ut;
    for (Path::Iterator i(p); i.next();) {
        if (i.elementType == Path::Iterator::startNewSubPath || ut.empty()) {
            ut.emplace_back();
            ut.back().startNewSubPath(i.x1, i.y1);
        }
        if (i.elementType == Path::Iterator::lineTo)
            ut.back().lineTo(i.x1, i.y1);
        else if (i.elementType == Path::Iterator::quadraticTo)
            ut.back().quadraticTo(i.x1, i.y1, i.x2, i.y2);
        else if (i.elementType == Path::Iterator::cubicTo)
            ut.back().cubicTo(i.x1, i.y1, i.x2, i.y2, i.x3, i.y3);
        else if (i.elementType == Path::Iterator::closePath)
            ut.back().closeSubPath();
    }
    std::sort(ut.begin(), ut.end(),
              [](const Path& a, const Path& b) { return a.getBounds().getCentreY() < b.getBounds().getCentreY(); });
    return ut;
}

// "÷" at a caption's size: its dots lie less than a pixel from the bar, and the framework,
// which draws unhinted outlines with the baseline on a whole pixel, shows the sign as "+". The
// same outline is drawn here with the bar and each dot on whole pixel rows of the screen, at
// least one clear row apart, and the dots on whole columns.
void ritaDelat(Graphics& g, const Component& c, const Path& glyf)
{
    const auto d = delar(glyf);
    const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
    if (d.size() != 3 || !(s > 0.0f)) {
        g.fillPath(glyf);
        return;
    }
    const auto fas = bildminne::fas(c, s);
    const auto skarm = [&](const Path& p) {
        const auto m = p.getBounds().getCentre();
        return Point<float>(m.x * s + fas.x, m.y * s + fas.y);
    };
    const auto streck = skarm(d[1]);
    const float rad = std::floor(streck.y) + 0.5f;
    Point<float> flytt[3] = {{}, {0.0f, rad - streck.y}, {}};
    for (const size_t i : {size_t(0), size_t(2)}) {
        const auto prick = skarm(d[i]);
        const float avstand = std::abs(prick.y - streck.y);
        const float steg = jmax(2.0f, std::round(avstand));
        // So small that a dot would move a pixel or more: the outline as it is.
        if (steg - avstand >= 1.0f) {
            g.fillPath(glyf);
            return;
        }
        flytt[i] = {std::floor(prick.x) + 0.5f - prick.x, rad + (i == 0 ? -steg : steg) - prick.y};
    }
    for (size_t i = 0; i < 3; ++i)
        g.fillPath(d[i], AffineTransform::translation(flytt[i].x / s, flytt[i].y / s));
}

} // namespace

void rubriker::rita(Graphics& g, const Component& c, const String& text, Rectangle<int> ruta)
{
    if (!text.containsChar(kDelat)) {
        g.drawText(text, ruta, Justification::centred, true);
        return;
    }
    GlyphArrangement ga;
    ga.addCurtailedLineOfText(g.getCurrentFont(), text, 0.0f, 0.0f, float(ruta.getWidth()), true);
    ga.justifyGlyphs(0, ga.getNumGlyphs(), float(ruta.getX()), float(ruta.getY()), float(ruta.getWidth()),
                     float(ruta.getHeight()), Justification::centred);
    std::vector<Path> tecken;
    for (int i = ga.getNumGlyphs(); --i >= 0;)
        if (ga.getGlyph(i).getCharacter() == kDelat) {
            tecken.emplace_back();
            ga.getGlyph(i).createPath(tecken.back());
            ga.removeRangeOfGlyphs(i, 1);
        }
    ga.draw(g);
    for (const auto& p : tecken)
        ritaDelat(g, c, p);
}
