// How a preset record becomes the parameter values the preset application writes.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/panel.h"
#include "presets/apply.h"
#include "presets/preset.h"

namespace tvinne {
namespace {

// Looks a value up by identifier, so most tests don't depend on the write order. A missing
// identifier records a failure without stopping the test, and the -1 returned matches none of the
// values expected here.
float varde(const PresetVarden& v, const std::string& id)
{
    for (const ParamVarde& pv : v)
        if (id == pv.id) return pv.varde;
    ADD_FAILURE() << "no value for " << id;
    return -1.0f;
}

// A default Preset has length 0 for rows B and C and no category. This fills those in and leaves
// the other fields at their defaults, so each test changes only what it examines.
Preset spelbar()
{
    Preset p;
    p.kategori = "T";
    p.namn = "t";
    p.langdB = 12;
    p.langdC = 12;
    return p;
}

TEST(PresetEncoding, WritesEveryParameterOnceInTheApplicationOrder)
{
    // The order is spelled out by hand because the sequence itself is under test: 12 + 60 + 1 + 24
    // + 10 = 107 entries.
    std::vector<std::string> want = {"range5", "mode", "reset", "speed", "synk", "duty", "portA",
                                     "portB", "vaxelB", "langdB", "vaxelC", "langdC"};
    // Values are interleaved by step, not by row: a1, b1, c1, slap1, k1, then a2.
    for (int n = 1; n <= 12; ++n)
        for (const char* prefix : {"a", "b", "c", "slap", "k"}) want.push_back(prefix + std::to_string(n));
    want.push_back("slapPa");
    for (int n = 1; n <= 12; ++n)
        for (const char* prefix : {"on", "tid"}) want.push_back(prefix + std::to_string(n));
    for (const char* id : {"tidPa", "tidLas", "kryp", "kall", "clockDepth", "lin", "x2", "d2", "ctill", "clockSource"})
        want.push_back(id);

    const PresetVarden v = presetVarden(presets()[0]);
    // A size mismatch must end the test here, since the loop would otherwise index past the end of
    // v.
    ASSERT_EQ(want.size(), v.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_EQ(want[i], v[i].id) << "position " << i;
    // Creep is cleared after CLOCK DEPTH and before the clock inputs are zeroed.
    EXPECT_STREQ(v[kHemPosition - 1].id, "clockDepth");
    // Counting from zero, the first 97 entries run through tid12 and clockDepth is number 101, so
    // kHemPosition has to be 102. Inserting a parameter earlier in the order moves it.
    EXPECT_STREQ(v[kHemPosition].id, "lin");
}

TEST(PresetEncoding, FirstFactoryPresetBecomesThesePanelValues)
{
    const PresetVarden v = presetVarden(presets()[0]);
    struct Fall {
        const char* id;
        float varde;
    };
    // Comparisons are exact, so fractions are written as the float expression that yields them: a3
    // is seven semitones up, 7/24 + 0.5. Speed 0.6875 is (5 + 0.5) / 8, the centre of division 5.
    const Fall fall[] = {
        {"range5", 0}, {"mode", 1}, {"reset", 9}, {"speed", 0.6875f}, {"synk", 1}, {"duty", 0.35f},
        {"portA", 0}, {"portB", 0.2f}, {"vaxelB", 2}, {"langdB", 5}, {"vaxelC", 0}, {"langdC", 12},
        {"a1", 0.5f}, {"a3", 7.0f / 24.0f + 0.5f}, {"a8", 10.0f / 24.0f + 0.5f}, {"b1", 0.3f},
        {"b12", 0.5f}, {"c2", 0.45f}, {"slap2", 0.25f}, {"slap12", 0.4f}, {"k1", 0}, {"k12", 0},
        {"slapPa", 1}, {"on1", 1}, {"on12", 1}, {"tid1", 0.5f}, {"tid12", 0.5f}, {"tidPa", 0},
        {"tidLas", 1}, {"kryp", 0}, {"kall", 0}, {"clockDepth", 1}, {"lin", 0}, {"x2", 0}, {"d2", 0},
        {"ctill", 0}, {"clockSource", 0},
    };
    for (const Fall& f : fall) EXPECT_EQ(varde(v, f.id), f.varde) << f.id;
}

TEST(PresetEncoding, RowAKnobSpansTwoOctavesAndStopsAtItsEnds)
{
    struct Fall {
        int semitoner;
        float knopp;
    };
    // The knob is semitones / 24 + 0.5, held to 0 to 1: -6 gives 0.25, 12 gives exactly 1, and 13
    // or more stays there.
    const Fall fall[] = {{-24, 0.0f}, {-13, 0.0f}, {-12, 0.0f}, {-6, 0.25f}, {0, 0.5f}, {6, 0.75f},
                         {7, 7.0f / 24.0f + 0.5f}, {12, 1.0f}, {13, 1.0f}, {15, 1.0f}, {24, 1.0f}};
    for (const Fall& f : fall) {
        Preset p = spelbar();
        // Array index 4 is step 5, hence "a5" below. The value is checked both through the whole
        // record and directly from radAKnopp, so the two can't drift apart.
        p.radA[4] = f.semitoner;
        EXPECT_EQ(varde(presetVarden(p), "a5"), f.knopp) << f.semitoner;
        EXPECT_EQ(radAKnopp(f.semitoner), f.knopp) << f.semitoner;
    }
    // The 15s of factory preset 20 sit where its 12s do.
    const PresetVarden v = presetVarden(presets()[20]);
    for (const char* id : {"a2", "a4", "a6", "a8", "a10", "a12"}) EXPECT_EQ(varde(v, id), 1.0f) << id;
}

TEST(PresetEncoding, SpeedSitsInTheMiddleOfItsSyncDivision)
{
    for (int s = 0; s < 8; ++s) {
        Preset p = spelbar();
        p.speed = s;
        const float knopp = varde(presetVarden(p), "speed");
        EXPECT_EQ(knopp, (float(s) + 0.5f) / 8.0f) << s;
        // The round trip matters as much as the value: the half keeps the knob a sixteenth away
        // from either edge of its eighth, so it reads back as the same division.
        EXPECT_EQ(synkIndex(knopp), s) << "with SYNK on the knob selects division " << kSynkNamn[s];
    }
}

TEST(PresetEncoding, DerivedSwitchesFollowTheRecord)
{
    struct Fall {
        const char* vad;
        float slap, tid;
        int ctill;
        float slapPa, tidPa, clockDepth;
    };
    // The slap switch needs a value above 0.001, so 0.001 itself leaves it off. The time switch
    // reacts to any difference from 0.5, and 0.49999997f is the float just below it. A non-zero
    // ctill lowers clockDepth from 1 to 0.2.
    const Fall fall[] = {
        {"neutral", 0.0f, 0.5f, 0, 0, 0, 1.0f},
        {"slap at the threshold", 0.001f, 0.5f, 0, 0, 0, 1.0f},
        {"slap above it", 0.002f, 0.5f, 0, 1, 0, 1.0f},
        {"step time a hair short", 0.0f, 0.49999997f, 0, 0, 1, 1.0f},
        {"step time long", 0.0f, 0.6f, 0, 0, 1, 1.0f},
        {"C out to LIN IN", 0.0f, 0.5f, 1, 0, 0, 0.2f},
        {"C out to x2", 0.0f, 0.5f, 2, 0, 0, 0.2f},
        {"C out to /2", 0.0f, 0.5f, 3, 0, 0, 0.2f},
    };
    for (const Fall& f : fall) {
        Preset p = spelbar();
        // One late step is changed, not the first, so a derived switch that looked only at step 1
        // would fail.
        p.slap[11] = f.slap;
        p.tid[7] = f.tid;
        p.ctill = f.ctill;
        const PresetVarden v = presetVarden(p);
        EXPECT_EQ(varde(v, "slapPa"), f.slapPa) << f.vad;
        EXPECT_EQ(varde(v, "tidPa"), f.tidPa) << f.vad;
        EXPECT_EQ(varde(v, "clockDepth"), f.clockDepth) << f.vad;
        EXPECT_EQ(varde(v, "ctill"), float(f.ctill)) << f.vad;
        EXPECT_EQ(varde(v, "slap12"), f.slap) << f.vad;
        EXPECT_EQ(varde(v, "tid8"), f.tid) << f.vad;
    }
}

TEST(PresetEncoding, PatchesAtMostOneStepInCable)
{
    // kabel counts steps from 1. 0, 13 and -1 name no step and leave all twelve cables out; 5 sets
    // k5 alone.
    for (int kabel : {0, 1, 5, 12, 13, -1}) {
        Preset p = spelbar();
        p.kabel = kabel;
        const PresetVarden v = presetVarden(p);
        for (int n = 1; n <= 12; ++n)
            EXPECT_EQ(varde(v, "k" + std::to_string(n)), n == kabel ? 1.0f : 0.0f) << "kabel " << kabel << " step " << n;
    }
}

TEST(PresetEncoding, StepSwitchesFollowTheMask)
{
    Preset p = spelbar();
    // Bit n - 1 belongs to step n. The lowest digit D is 1101, so steps 1, 3 and 4 are on and step
    // 2 is off.
    p.on = 0x0B6D; // steps 1 3 4 6 7 9 10 12
    const PresetVarden v = presetVarden(p);
    const float want[12] = {1, 0, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1};
    for (int n = 1; n <= 12; ++n) EXPECT_EQ(varde(v, "on" + std::to_string(n)), want[n - 1]) << n;
}

TEST(PresetEncoding, AppliesToGeneratedEntriesToo)
{
    // CLOCK CV / Skugga: C out routed, slap and step times shaped, a reduced step mask.
    const PresetVarden v = presetVarden(presets()[32 + 16 * 11 + 5]);
    EXPECT_EQ(varde(v, "ctill"), 3.0f);
    EXPECT_EQ(varde(v, "clockDepth"), 0.2f);
    EXPECT_EQ(varde(v, "slapPa"), 1.0f);
    EXPECT_EQ(varde(v, "tidPa"), 1.0f);
    EXPECT_EQ(varde(v, "slap2"), 0.31f);
    // Written as a sum so that it rounds as float arithmetic does; the literal 0.58f need not be
    // the same float.
    EXPECT_EQ(varde(v, "tid1"), 0.5f + 0.08f);
    EXPECT_EQ(varde(v, "on2"), 1.0f); // 0x0993
    // The lowest digit of the mask, 3, is 0011: steps 1 and 2 on, 3 and 4 off.
    EXPECT_EQ(varde(v, "on3"), 0.0f);
    EXPECT_EQ(varde(v, "mode"), 1.0f);
    EXPECT_EQ(varde(v, "langdB"), 9.0f);
    // Spiral / Omväg carries a STEP IN cable on step 10.
    EXPECT_EQ(varde(presetVarden(presets()[40]), "k10"), 1.0f);
}

TEST(PresetEncoding, ResetsTheDeepSettingsExceptTheOnesItLeavesAlone)
{
    struct Fall {
        int d;
        bool aterstalls;
    };
    // The cases sit on both sides of each change, such as 22 and 23 or 117 and 118, so a range
    // shifted by one is caught. A negative index is not reset.
    const Fall fall[] = {
        {-1, false}, {0, true}, {22, true}, {23, false}, {24, false}, {25, true}, {31, true},
        {32, false}, {33, false}, {34, true}, {117, true}, {118, false}, {125, false}, {133, false},
        {134, true}, {141, true}, {142, false}, {147, false}, {148, true}, {177, true}, {178, false},
        {179, false}, {180, false}, {181, false},
    };
    for (const Fall& f : fall) EXPECT_EQ(presetAterstallerDeep(f.d), f.aterstalls) << f.d;
}

} // namespace
} // namespace tvinne
