// The six SLUMP buttons: new random rows, drawn from one generator per press, step by step,
// leaving locked steps alone without spending draws on them.

#include <cmath>

#include "editor/panel.h"
#include "editor/slump.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// Lock of step 1; steps 2 to 12 follow it.
constexpr int kLasForsta = tvinne::djupnr::sparr;

float radA(tvinne::Slump& s, bool range5)
{
    int ton = 0;
    if (s.draw() >= 0.35f) {
        s.draw();
        ton = tvinne::slumpTon[s.state % 13u];
    }
    // The knob spans 120 semitones with RANGE 5V, 24 without.
    return float(ton) / (range5 ? 120.0f : 24.0f) + 0.5f;
}

float radB(tvinne::Slump& s, int i)
{
    const float u1 = s.draw();
    const float u2 = s.draw();
    const float v = (u2 - 0.5f) * 0.3f + (std::sin(6.0f * u1 + 0.6f * float(i)) * 0.3f + 0.5f);
    return jlimit(0.1f, 0.9f, v);
}

float radC(tvinne::Slump& s, int i)
{
    // The downbeats always sound full.
    if (i % 4 == 0)
        return 1.0f;
    if (s.draw() < 0.25f)
        return 0.8f;
    return 0.25f + 0.3f * s.draw();
}

float radSlap(tvinne::Slump& s, int i)
{
    // Only the off-beats drag.
    if (i % 2 == 0)
        return 0.0f;
    if (s.draw() < 0.5f)
        return 0.15f + 0.5f * s.draw();
    return 0.0f;
}

float radTid(tvinne::Slump& s)
{
    if (s.draw() < 0.6f)
        return 0.5f;
    const float g = s.draw();
    const float h = s.draw();
    return g < 0.5f ? 0.2f + 0.2f * h : 0.65f + 0.3f * h;
}

} // namespace

void TvinnePanel::slumpa(SlumpRad rad, uint32_t fro)
{
    tvinne::Slump s(fro);
    auto& tree = proc.apvts;
    const bool range5 = varde("range5") > 0.5f;
    const bool tidPa = varde("tidPa") > 0.5f;
    const bool allt = rad == SlumpRad::Allt;
    for (int i = 0; i < kSteg; ++i) {
        if (int(proc.rawDeep[size_t(kLasForsta + i)]->load()) != 0)
            continue;
        const String steg(i + 1);
        if (allt || rad == SlumpRad::A)
            sattParam(tree, "a" + steg, radA(s, range5));
        if (allt || rad == SlumpRad::B)
            sattParam(tree, "b" + steg, radB(s, i));
        if (allt || rad == SlumpRad::C)
            sattParam(tree, "c" + steg, radC(s, i));
        if (allt || rad == SlumpRad::Slap)
            sattParam(tree, "slap" + steg, radSlap(s, i));
        if ((allt && tidPa) || rad == SlumpRad::Tid)
            sattParam(tree, "tid" + steg, radTid(s));
    }
    // New drag or time rows are meant to be heard.
    if (allt || rad == SlumpRad::Slap)
        sattParam(tree, "slapPa", 1.0f);
    if (rad == SlumpRad::Tid)
        sattParam(tree, "tidPa", 1.0f);
}
