/*
 * Flattens one preset record into the fixed list of identifier and value pairs that goes to the
 * front panel. The writer object appends entries in call order, so the sequence of calls in
 * presetVarden is itself the output order, and switches the record lacks are worked out from its
 * step values.
 */
#include "presets/apply.h"

namespace tvinne {
namespace {

class Skrivare {
public:
    explicit Skrivare(PresetVarden& ut) noexcept : ut_(ut) {}

    void operator()(const char* id, float v) noexcept { put(id, 0, v); }

    // A per-step identifier: the prefix followed by the step number 1..12.
    void operator()(const char* prefix, int steg, float v) noexcept { put(prefix, steg, v); }

private:
    void put(const char* prefix, int steg, float v) noexcept
    {
        // No bounds check: the calls in presetVarden must add up to exactly kPresetVarden, now 12
        // + 60 + 1 + 24 + 10 = 107.
        ParamVarde& pv = ut_[static_cast<size_t>(n_++)];
        int i = 0;
        // Thirteen prefix characters, two digits and the terminator just fill the 16 bytes of id.
        for (; prefix[i] != '\0' && i < 13; ++i)
            pv.id[i] = prefix[i];
        if (steg >= 10)
            pv.id[i++] = char('0' + steg / 10);
        if (steg > 0)
            pv.id[i++] = char('0' + steg % 10);
        pv.id[i] = '\0';
        pv.varde = v;
    }

    PresetVarden& ut_;
    int n_ = 0;
};

float bit(uint16_t mask, int n) noexcept { return ((mask >> n) & 1u) != 0 ? 1.0f : 0.0f; }

} // namespace

float radAKnopp(int32_t v) noexcept
{
    // Semitone 0 gives 0.5, 7 gives about 0.79, and beyond -12..12 the knob stays at its end.
    const float x = float(v) / 24.0f + 0.5f;
    return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
}

float speedKnopp(int32_t s) noexcept { return (float(s) + 0.5f) * 0.125f; }

PresetVarden presetVarden(const Preset& p) noexcept
{
    PresetVarden ut{};
    Skrivare w(ut);

    w("range5", 0.0f);
    w("mode", float(p.mode));
    w("reset", float(p.reset));
    w("speed", speedKnopp(p.speed));
    w("synk", 1.0f);
    w("duty", p.duty);
    w("portA", p.portA);
    w("portB", p.portB);
    w("vaxelB", float(p.vaxelB));
    w("langdB", float(p.langdB));
    w("vaxelC", float(p.vaxelC));
    w("langdC", float(p.langdC));

    bool slapPa = false;
    for (int n = 1; n <= 12; ++n) {
        w("a", n, radAKnopp(p.radA[n - 1]));
        w("b", n, p.radB[n - 1]);
        w("c", n, p.radC[n - 1]);
        w("slap", n, p.slap[n - 1]);
        // At most one step gets a 1; a kabel outside 1..12 leaves all twelve at 0.
        w("k", n, p.kabel == n ? 1.0f : 0.0f);
        slapPa = slapPa || p.slap[n - 1] > 0.001f;
    }
    w("slapPa", slapPa ? 1.0f : 0.0f);

    bool tidPa = false;
    for (int n = 1; n <= 12; ++n) {
        w("on", n, bit(p.on, n - 1));
        w("tid", n, p.tid[n - 1]);
        // Exact comparison works because 0.5, the neutral factor 1.00x, has an exact float
        // representation.
        tidPa = tidPa || p.tid[n - 1] != 0.5f;
    }
    w("tidPa", tidPa ? 1.0f : 0.0f);
    w("tidLas", 1.0f);
    w("kryp", p.kryp);
    w("kall", p.kall);
    w("clockDepth", p.ctill != 0 ? 0.2f : 1.0f);
    // kHemPosition: the processor raises HEM here.
    w("lin", 0.0f);
    // Inserting or removing a call above "lin" shifts its index 102, so kHemPosition must follow.
    w("x2", 0.0f);
    w("d2", 0.0f);
    w("ctill", float(p.ctill));
    w("clockSource", 0.0f);
    return ut;
}

bool presetAterstallerDeep(int d) noexcept
{
    if (d < 0 || d > 177)
        return false;
    if (d == 23 || d == 24 || d == 32 || d == 33)
        return false;
    if (d >= 118 && d <= 133)
        return false;
    if (d >= 142 && d <= 147)
        return false;
    return true;
}

} // namespace tvinne
