// The modulation pass of a row-A trigger: the eleven inputs, the fifteen kinds, which modules
// are patched and what they draw, the clamp after each module, the per-slot state, and the
// outputs as the notes and the step motor hear them (Pitch, Clock).

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "engine/expansion.h"
#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

namespace {

enum { OFF, A, B, C, AB, LFO1, LFO2, NOISE, GATE, ODD, RAMP };
enum { ATTENUATE, MIXER, INVERT, SLEW, COMPARE, AND, OR, XOR, SH, SWITCH, QUANTIZE, DIVIDE, MULTIPLY, PROB, RANDOM };
enum { PITCH = 1, VELOCITY, CHANCE, RATCHET, CLOCK, DUTY, CCA, CCB };

struct Patch { int in1, in2, kind, out, depth; };

void patch(int32_t* deep, int module, const Patch& p)
{
    int32_t* s = deep + 148 + 5 * module;
    s[0] = p.in1;
    s[1] = p.in2;
    s[2] = p.kind;
    s[3] = p.out;
    s[4] = p.depth;
}

// What one module adds to an empty output: (Depth x w) / 100 in single precision.
float added(int depth, float w) { return ((float) depth * w) / 100.0f; }

// The module pass alone, on a motor and panel set up by the case.
struct Pass {
    tvinne::Expansion e;
    tvinne::Motor m;
    tvinne::Panel p = tvtest::defaultPanel();

    void run(int64_t n)
    {
        e.stepCount = n;
        e.moduler(m, p);
    }
};

std::vector<int> noteOnsOf(const EngineRig& rig, int64_t from, int64_t to)
{
    std::vector<int> out;
    for (const Msg& m : rig.between(from, to))
        if (m.status == 0x90) out.push_back(m.data1);
    return out;
}

} // namespace

TEST(ModuleInputs, EachSourceAtOneTrigger)
{
    struct Case { const char* what; int input; int64_t n; float expected; };
    // Row A knob 0.75 is +0.5 V of 1 V; B at its gear position 7 is 0.9 + 0.3 of creep, above
    // the top; C at 3.5 V; the gate open.
    const float lfo6at1 = (float) (0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * 1.0 / 6.0));
    const Case cases[] = {
        {"OFF", OFF, 0, 0.0f},
        {"A", A, 0, 0.75f},
        {"B, geared and crept past the top", B, 0, 1.0f},
        {"C", C, 0, 0.7f},
        {"A+B", AB, 0, (0.75f + 1.0f) * 0.5f},
        {"LFO 1 of 6 steps at its second step", LFO1, 1, lfo6at1},
        {"LFO 1 of 6 steps one cycle on", LFO1, 7, lfo6at1},
        {"LFO 2 of one step", LFO2, 5, 0.5f},
        {"Noise, the first draw from state 1", NOISE, 0, 1056.0f * 0x1p-24f},
        {"Gate", GATE, 0, 1.0f},
        {"Odd at an odd count", ODD, 7, 1.0f},
        {"Odd at an even count", ODD, 8, 0.0f},
        {"Ramp", RAMP, 15, 3.0f / 11.0f},
        {"Ramp at its top", RAMP, 11, 1.0f},
    };
    for (const Case& c : cases) {
        Pass t;
        t.m.step = 3;
        t.p.a[3] = 0.75f;
        t.p.vaxelB = 2;
        t.m.gearIdxB = 19; // taken modulo 12
        t.p.b[7] = 0.9f;
        t.m.creepB[7] = 0.3f;
        t.m.voltsC = 3.5f;
        t.m.gateRemaining = 40;
        t.e.deep[21] = 6;
        t.e.deep[22] = 1;
        patch(t.e.deep, 0, {c.input, OFF, ATTENUATE, CCA, 100});
        t.run(c.n);
        EXPECT_EQ(t.e.modOut[CCA], added(100, c.expected)) << c.what;
    }
}

TEST(ModuleInputs, RowBFollowsItsLayoutRangeAndGate)
{
    struct Case { const char* what; int mode; bool range5; int vaxel; int64_t gate; int input; float expected; };
    // Step 3: A knob 0.75, B knob 0.25 at the step and 0.9 at gear position 7.
    const Case cases[] = {
        {"B at the step when locked", 1, false, 0, 1, B, 0.25f},
        {"B at its gear position", 1, false, 2, 1, B, 0.9f},
        {"B is A in the long row", 4, false, 2, 1, B, 0.75f},
        {"A with RANGE 5V", 1, true, 0, 1, A, 0.75f},
        {"B with RANGE 5V", 1, true, 0, 1, B, 0.25f},
        {"gate closed", 1, false, 0, 0, GATE, 0.0f},
    };
    for (const Case& c : cases) {
        Pass t;
        t.p.mode = c.mode;
        t.p.range5 = c.range5;
        t.p.vaxelB = c.vaxel;
        t.m.step = 3;
        t.m.gearIdxB = 7;
        t.m.gateRemaining = c.gate;
        t.p.a[3] = 0.75f;
        t.p.b[3] = 0.25f;
        t.p.b[7] = 0.9f;
        patch(t.e.deep, 0, {c.input, OFF, ATTENUATE, PITCH, 100});
        t.run(0);
        // Knob v is (2v - 1) x range volts and comes back as v.
        const float range = c.range5 ? 5.0f : 1.0f;
        const float volts = (2.0f * c.expected - 1.0f) * range;
        const float w = c.input == GATE ? c.expected : volts / (2.0f * range) + 0.5f;
        EXPECT_EQ(t.e.modOut[PITCH], added(100, w)) << c.what;
    }
}

TEST(ModuleKinds, EachKindOnOneTrigger)
{
    // In 1 = A at 0.75, In 2 = B at 0.25, so k = trunc(6 x 0.25) + 2 = 3.
    const float l3 = (float) std::log2(3.0);
    struct Case { const char* what; int kind; int out; int64_t n; float w; };
    const Case cases[] = {
        {"Attenuate", ATTENUATE, PITCH, 0, 0.75f},
        {"Mixer", MIXER, PITCH, 0, 0.5f},
        {"Invert", INVERT, PITCH, 0, 0.25f},
        {"Slew from 0 by 0.8 x 0.25 + 0.05", SLEW, PITCH, 0, 0.1875f},
        {"Compare", COMPARE, PITCH, 0, 1.0f},
        {"AND", AND, PITCH, 0, 0.0f},
        {"OR", OR, PITCH, 0, 1.0f},
        {"XOR", XOR, PITCH, 0, 1.0f},
        {"S+H samples when n mod k is 0", SH, PITCH, 6, 0.75f},
        {"S+H holds in between", SH, PITCH, 7, 0.0f},
        {"Switch takes In 1 at even counts", SWITCH, PITCH, 4, 0.75f},
        {"Switch takes In 2 at odd counts", SWITCH, PITCH, 5, 0.25f},
        {"Quantize", QUANTIZE, PITCH, 0, 0.75f},
        {"Divide passes every k-th trigger", DIVIDE, PITCH, 3, 0.75f},
        {"Divide is 0 in between", DIVIDE, PITCH, 4, 0.0f},
        {"Multiply wraps k x w", MULTIPLY, PITCH, 0, 0.25f},
        {"Divide into Clock", DIVIDE, CLOCK, 4, -0.75f * l3 * 0.5f},
        {"Multiply into Clock", MULTIPLY, CLOCK, 4, 0.75f * l3 * 0.5f},
    };
    for (const Case& c : cases) {
        for (int depth : {100, -37}) {
            Pass t;
            t.p.a[0] = 0.75f;
            t.p.b[0] = 0.25f;
            patch(t.e.deep, 0, {A, B, c.kind, c.out, depth});
            t.run(c.n);
            EXPECT_EQ(t.e.modOut[c.out], added(depth, c.w)) << c.what << ", depth " << depth;
            for (int o = 0; o < 9; ++o) {
                if (o == c.out) continue;
                EXPECT_EQ(t.e.modOut[o], 0.0f) << c.what << ", out " << o;
            }
        }
    }
}

TEST(ModuleKinds, QuantizeAndSecondInputSteps)
{
    // roundf(12 x w) / 12 with halves away from zero; k = trunc(6F) + 2 runs 2..8.
    struct Case { int kind; float a; float b; int64_t n; float w; };
    const Case cases[] = {
        {QUANTIZE, 0.54f, 0.5f, 0, 0.5f},           // 6.48 -> 6
        {QUANTIZE, 0.625f, 0.5f, 0, 8.0f / 12.0f},  // 7.5 -> 8
        {QUANTIZE, 0.375f, 0.5f, 0, 5.0f / 12.0f},  // 4.5 -> 5
        {QUANTIZE, 0.0f, 0.5f, 0, 0.0f},
        {MULTIPLY, 0.75f, 1.0f, 0, 0.0f},           // k 8: 6.0 wraps to 0
        {MULTIPLY, 0.3f, 0.0f, 0, std::fmod(2.0f * 0.3f, 1.0f)},
        {SH, 0.75f, 1.0f, 8, 0.75f},                // k 8
        {SH, 0.75f, 1.0f, 4, 0.0f},
        {DIVIDE, 0.75f, 0.0f, 2, 0.75f},            // In 2 at 0: k 2
        {DIVIDE, 0.75f, 0.0f, 1, 0.0f},
    };
    for (const Case& c : cases) {
        Pass t;
        t.p.a[0] = c.a;
        t.p.b[0] = c.b;
        patch(t.e.deep, 0, {A, B, c.kind, PITCH, 100});
        t.run(c.n);
        EXPECT_EQ(t.e.modOut[PITCH], added(100, c.w)) << "kind " << c.kind << " a " << c.a;
    }
}

TEST(Modules, OnlyPatchedModulesActAndDrawInModuleOrder)
{
    // Every case leaves the outputs at 0: Depth 0, or a module that is not patched.
    struct Case { const char* what; std::vector<std::pair<int, Patch>> patches; int draws; };
    const Case cases[] = {
        {"defaults: the Noise draw alone", {}, 1},
        {"Probability at Depth 0 still draws", {{0, {A, OFF, PROB, PITCH, 0}}}, 2},
        {"no In 1, no draw", {{0, {OFF, A, PROB, PITCH, 100}}}, 1},
        {"no Out, no draw", {{0, {A, OFF, RANDOM, OFF, 100}}}, 1},
        {"Random and Probability in slots 2 and 6", {{1, {A, OFF, RANDOM, VELOCITY, 0}}, {5, {C, OFF, PROB, DUTY, 0}}}, 3},
        {"the other kinds draw nothing", {{0, {NOISE, A, SLEW, PITCH, 0}}, {3, {A, C, MIXER, CCB, 0}}}, 1},
    };
    for (const Case& c : cases) {
        Pass t;
        t.e.rng = 777;
        for (const auto& mp : c.patches) patch(t.e.deep, mp.first, mp.second);
        t.run(0);
        tvtest::XorShift32 ref;
        ref.x = 777;
        for (int i = 0; i < c.draws; ++i) ref.next();
        EXPECT_EQ(t.e.rng, ref.x) << c.what;
        for (int o = 0; o < 9; ++o) EXPECT_EQ(t.e.modOut[o], 0.0f) << c.what << ", out " << o;
    }
}

TEST(Modules, ProbabilityAndRandomUseTheirOwnDrawsAfterNoise)
{
    // Module 1: Noise against a fresh draw; module 4: A (0.75) times the draw after that.
    Pass t;
    t.e.rng = 4321;
    t.p.a[0] = 0.75f;
    patch(t.e.deep, 0, {NOISE, OFF, PROB, CHANCE, -60});
    patch(t.e.deep, 3, {A, OFF, RANDOM, PITCH, 50});
    tvtest::XorShift32 ref;
    ref.x = 4321;
    for (int n = 0; n < 40; ++n) {
        t.run(n);
        const float noise = ref.next();
        const float u1 = ref.next();
        const float u2 = ref.next();
        ASSERT_EQ(t.e.modOut[CHANCE], added(-60, noise > u1 ? 1.0f : 0.0f)) << n;
        ASSERT_EQ(t.e.modOut[PITCH], added(50, 0.75f * u2)) << n;
    }
}

TEST(Modules, EachSumIsClampedAtOnceInModuleOrder)
{
    struct Case { const char* what; std::vector<Patch> mods; float expected; };
    // A at 1, the gate open: every input below is 1.
    const Case cases[] = {
        {"two full modules saturate at 1", {{A, OFF, ATTENUATE, PITCH, 100}, {GATE, OFF, ATTENUATE, PITCH, 100}}, 1.0f},
        {"then a full negative one brings it to 0, not 1",
         {{A, OFF, ATTENUATE, PITCH, 100}, {GATE, OFF, ATTENUATE, PITCH, 100}, {A, OFF, ATTENUATE, PITCH, -100}},
         0.0f},
        {"saturation below -1", {{A, OFF, INVERT, PITCH, 100}, {A, OFF, ATTENUATE, PITCH, -80}, {A, OFF, ATTENUATE, PITCH, -80}, {A, OFF, ATTENUATE, PITCH, 70}},
         -1.0f + 0.7f},
        {"halves add up", {{A, OFF, ATTENUATE, PITCH, 50}, {A, OFF, ATTENUATE, PITCH, 25}}, 0.75f},
    };
    for (const Case& c : cases) {
        Pass t;
        t.p.a[0] = 1.0f;
        t.m.gateRemaining = 10;
        for (size_t i = 0; i < c.mods.size(); ++i) patch(t.e.deep, (int) i, c.mods[i]);
        t.run(0);
        EXPECT_EQ(t.e.modOut[PITCH], c.expected) << c.what;
    }
}

TEST(Modules, SlewAndSampleHoldKeepTheirSlotsState)
{
    // Slew towards A at 1: 5 % of the way per trigger with In 2 OFF, 85 % with In 2 at 1.
    for (int in2 : {OFF, GATE}) {
        Pass t;
        t.p.a[0] = 1.0f;
        t.m.gateRemaining = 10;
        patch(t.e.deep, 2, {A, in2, SLEW, VELOCITY, 100});
        const float rate = in2 == OFF ? 0.05f : 0.8f * 1.0f + 0.05f;
        float s = 0.0f;
        for (int n = 0; n < 20; ++n) {
            t.run(n);
            s = s + (1.0f - s) * rate;
            ASSERT_EQ(t.e.modState[2], s) << "In 2 " << in2 << ", trigger " << n;
            ASSERT_EQ(t.e.modOut[VELOCITY], added(100, s));
        }
        EXPECT_EQ(t.e.modState[2], s);
    }
    {
        // S+H with In 2 OFF samples at n = 0, 2, 4 ... and holds in between.
        Pass t;
        patch(t.e.deep, 4, {RAMP, OFF, SH, CCB, 100});
        const float expected[8] = {0.0f, 0.0f, 2.0f / 11.0f, 2.0f / 11.0f, 4.0f / 11.0f, 4.0f / 11.0f, 6.0f / 11.0f, 6.0f / 11.0f};
        for (int n = 0; n < 8; ++n) {
            t.run(n);
            EXPECT_EQ(t.e.modOut[CCB], added(100, expected[n])) << n;
        }
        // The memory belongs to the slot: a Slew patched there next starts from the held value,
        // and an S+H moved to another slot starts from that slot's 0.
        patch(t.e.deep, 4, {RAMP, OFF, SLEW, CCB, 100});
        t.run(9);
        const float held = 6.0f / 11.0f;
        EXPECT_EQ(t.e.modState[4], held + (9.0f / 11.0f - held) * 0.05f);
        patch(t.e.deep, 4, {OFF, OFF, SH, OFF, 100});
        patch(t.e.deep, 1, {RAMP, OFF, SH, CCB, 100});
        t.run(11);
        EXPECT_EQ(t.e.modOut[CCB], 0.0f);
        // A reset clears every slot's memory and the outputs.
        t.e.reset();
        for (float v : t.e.modState) EXPECT_EQ(v, 0.0f);
        for (float v : t.e.modOut) EXPECT_EQ(v, 0.0f);
    }
}

TEST(Modules, OutputsStartFromZeroAtEveryTrigger)
{
    Pass t;
    t.p.a[0] = 1.0f;
    patch(t.e.deep, 0, {A, OFF, ATTENUATE, DUTY, 30});
    for (float& v : t.e.modOut) v = 0.9f;
    t.run(0);
    t.run(1);
    for (int o = 0; o < 9; ++o) EXPECT_EQ(t.e.modOut[o], o == DUTY ? added(30, 1.0f) : 0.0f) << o;
}

// ---- the outputs as the rest of the engine hears them ----

TEST(ModulesInPlay, LfoOnPitchOverAWholeCycle)
{
    // LFO 1 of 6 steps into Pitch at Depth 100, row A at 0 V: 48 + round(12 x LFO). The count
    // is the one before the trigger advances it, so the first note is at phase 0.
    EngineRig rig;
    rig.deep[21] = 6;
    patch(rig.deep.v, 0, {LFO1, OFF, ATTENUATE, PITCH, 100});
    rig.start();
    std::vector<float> out;
    rig.runTriggers(12 * 6000 + 1, [&] { out.push_back(rig.engine.modOut[PITCH]); });
    EXPECT_EQ(noteOnsOf(rig, 0, 12 * 6000 + 1),
              (std::vector<int>{54, 59, 59, 54, 49, 49, 54, 59, 59, 54, 49, 49, 54}));
    ASSERT_EQ(out.size(), 13u);
    for (int n = 0; n < 13; ++n) {
        const float lfo = (float) (0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * (double) (n % 6) / 6.0));
        EXPECT_EQ(out[n], added(100, lfo)) << n;
    }
}

TEST(ModulesInPlay, QuantizedRowAAddsExactlySixSemitones)
{
    // Knob 0.54 is 0.08 V (one semitone up) and input A 0.54, quantised to 6/12.
    for (bool on : {false, true}) {
        EngineRig rig;
        for (float& a : rig.panel.a) a = 0.54f;
        if (on) patch(rig.deep.v, 2, {A, OFF, QUANTIZE, PITCH, 100});
        rig.start();
        rig.run(2 * 6000 + 1);
        EXPECT_EQ(noteOnsOf(rig, 0, 12001), std::vector<int>(3, on ? 55 : 49));
        EXPECT_EQ(rig.engine.modOut[PITCH], on ? 0.5f : 0.0f);
    }
}

TEST(ModulesInPlay, TwoFullModulesOnPitchGiveOneOctave)
{
    EngineRig rig;
    for (float& a : rig.panel.a) a = 0.5f;
    patch(rig.deep.v, 0, {GATE, OFF, ATTENUATE, PITCH, 100});
    patch(rig.deep.v, 5, {C, OFF, COMPARE, PITCH, 100}); // C at 0.7 above In 2 OFF: 1
    rig.start();
    rig.run(1);
    EXPECT_EQ(noteOnsOf(rig, 0, 1), std::vector<int>{60});
}

TEST(ModulesInPlay, ClockOutputScalesTheStepAndTheNoteGateButNotTheMotorGate)
{
    // Row A at 1 V: input A is 1. In 2 OFF gives k 2, In 2 = C (0.7) gives k 6, whose
    // log2 6 x 0.5 passes 1 and is held there. The tempo target is 2 to the power 2 x Clock.
    struct Case { const char* what; int kind; int in2; double factor; int64_t step; };
    const Case cases[] = {
        {"Multiply, k 2", MULTIPLY, OFF, 2.0, 3000},
        {"Divide, k 2", DIVIDE, OFF, 0.5, 12000},
        {"Multiply, k 6, held at 4", MULTIPLY, C, 4.0, 1500},
        {"Divide, k 6, held at 1/4", DIVIDE, C, 0.25, 24000},
    };
    const int64_t motorGate = tvtest::motorGate(120.0, 0.7f, 48000.0, 0.5f);
    EXPECT_EQ(motorGate, 2970);
    for (const Case& c : cases) {
        EngineRig rig;
        for (float& a : rig.panel.a) a = 1.0f;
        patch(rig.deep.v, 1, {A, c.in2, c.kind, CLOCK, 100});
        rig.start();
        std::vector<int64_t> at;
        std::vector<int64_t> gates;
        rig.runTriggers(3 * c.step + 1, [&] {
            at.push_back(rig.now - 1);
            gates.push_back(rig.motor.gateLength);
            EXPECT_EQ(rig.motor.tempoFactor, c.factor) << c.what;
        });
        EXPECT_EQ(at, (std::vector<int64_t>{0, c.step, 2 * c.step, 3 * c.step})) << c.what;
        EXPECT_EQ(gates, std::vector<int64_t>(4, motorGate)) << c.what;
        // The note lasts its share of the step at the new rate: 8 x factor steps a second.
        const int64_t gate = tvtest::noteGate(1.0 / (8.0 * c.factor / 48000.0), 0.5f, 1);
        const std::vector<Msg> first = {{0, 0x90, 60, 89}, {gate, 0x80, 60, 0}, {c.step, 0x90, 60, 89}};
        std::vector<Msg> notes = rig.only({0x80, 0x90});
        notes.resize(std::min<size_t>(notes.size(), 3));
        EXPECT_EQ(notes, first) << c.what;
    }
}

TEST(ModulesInPlay, LfoStepsWrittenBelowOnePlayAsOneStep)
{
    // Straight into the engine, past the setting's range: no division by zero, a steady 0.5.
    auto play = [](int l1, int l2) {
        EngineRig rig;
        rig.deep[21] = l1;
        rig.deep[22] = l2;
        patch(rig.deep.v, 0, {LFO1, OFF, ATTENUATE, PITCH, 100});
        patch(rig.deep.v, 1, {LFO2, OFF, ATTENUATE, VELOCITY, 100});
        rig.start();
        rig.runTriggers(8 * 6000, [&] {
            EXPECT_EQ(rig.engine.modOut[PITCH], 0.5f);
            EXPECT_EQ(rig.engine.modOut[VELOCITY], 0.5f);
        });
        return rig.stream;
    };
    const auto reference = play(1, 1);
    ASSERT_FALSE(reference.empty());
    EXPECT_EQ(play(0, 0), reference);
    EXPECT_EQ(play(0, -7), reference);
}
