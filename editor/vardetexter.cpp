#include "editor/vardetexter.h"

#include <cmath>

#include "editor/sprak.h"
#include "engine/panel.h"
#include "plugin/avrundning.h"

using namespace juce;

namespace vardetext {

namespace {

using tvinne::jamn;

// The value within the knob's range before anything converts it: a text is defined for every
// double, and one that is no number reads as the range's lowest value, as the framework's
// whole-number parameters take it.
double inom(double v, double lo, double hi) { return v >= lo ? (v <= hi ? v : hi) : lo; }

} // namespace

String spanning(double v, bool bipolar, bool range5)
{
    v = inom(v, 0.0, 1.0);
    if (!bipolar)
        return String(jlimit(0.0f, 5.0f, 5.0f * float(v)), 1) + " V";
    float f = jlimit(-1.0f, 1.0f, 2.0f * float(v) - 1.0f);
    if (range5)
        f *= 5.0f;
    return String(f > 0.004f ? "+" : "") + String(f, range5 ? 1 : 2) + " V";
}

String slap(double v)
{
    v = inom(v, 0.0, 1.0);
    if (v < 0.005)
        return "-";
    return String(int(jamn(45.0 * v))) + " %";
}

String tid(double v)
{
    v = inom(v, 0.0, 1.0);
    if (std::abs(v - 0.5) < 0.004)
        return "1x";
    return String(std::pow(2.0, (v - 0.5) * 2.0), 2) + "x";
}

String speed(double v, bool synk)
{
    v = inom(v, 0.0, 1.0);
    if (synk)
        return tvinne::kSynkNamn[int(jlimit(0.0, 7.0, std::floor(8.0 * v)))];
    return String(0.25 * std::pow(120.0, v), 2) + " Hz";
}

String mode(double v) { return String::charToString(juce_wchar('a' + int(inom(jamn(v), 0.0, 5.0)))); }

String cv(double v) { return String(inom(v, 0.0, 5.0), 1) + " V"; }

String ton(double v)
{
    const double n = jamn(v);
    // Written as a negation so that NaN, which fails both comparisons, is turned away before the
    // cast.
    if (!(n >= 0.0 && n <= 127.0))
        return {};
    return MidiMessage::getMidiNoteName(int(n), true, true, 3);
}

String vaxel(double v) { return sprak::trU(tvinne::kVaxelNamn[int(inom(jamn(v), 0.0, 8.0))]); }

bool pa(AudioProcessorValueTreeState& tree, const String& id)
{
    auto* p = tree.getRawParameterValue(id);
    return p != nullptr && p->load() > 0.5f;
}

} // namespace vardetext
