// A seeded performance with all six modules patched, the Noise input and the Probability and
// Random modules drawing, run through the whole block order: the parameters' snapshot, base
// and deep settings into the performance layer, render (a memory in play morphing towards
// another, row A shifted), the output settings, one refresh, then one tick per sample.
// A reference of the trigger stage written out on its own follows it trigger by trigger;
// the first trigger's messages are worked out by hand; the whole stream is pinned by digest.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "engine/performance.h"
#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

namespace {

enum { OFF, A, B, C, AB, LFO1, LFO2, NOISE, GATE, ODD, RAMP };
enum { SLEW = 3, SH = 8, DIVIDE = 11, MULTIPLY = 12, PROB = 13, RANDOM = 14 };
enum { PITCH = 1, VELOCITY, CHANCE, RATCHET, CLOCK, DUTY, CCA, CCB };

struct Patch { int in1, in2, kind, out, depth; };

// Module order matters for the draws: Probability in slot 1 and Random in slot 2.
const Patch kPatch[6] = {
    {NOISE, OFF, PROB, CHANCE, -60},
    {A, LFO1, RANDOM, PITCH, 50},
    {LFO2, RAMP, SLEW, VELOCITY, -40},
    {NOISE, C, SH, CCB, 40},
    {RAMP, B, MULTIPLY, RATCHET, 30},
    {AB, GATE, DIVIDE, CLOCK, 20},
};

struct Setting { int index; int value; };
const Setting kDeep[] = {
    {15, 4321}, // Seed
    {5, 40},    // Mutation
    {13, 20},   // Recall
    {14, 3},    // Rebirth
    {6, 20},    // Contact
    {11, 30},   // Fracture
    {12, 40},   // Flywheel
    {21, 5},    // LFO 1 steps
    {22, 7},    // LFO 2 steps
    {2, 1},     // Shift A
    {26, 1},    // Memory A in play
    {27, 2},    // towards memory B
    {28, 50},   // Morph
    {31, 10},   // Variation, every bar (Bars 1)
};

// The ten values of step i of memories A and B: a, b, c, slap, tid, on, chance, ratchet, every N, channel.
void memoryA(int i, float* v)
{
    const float f = (float) i;
    const float vals[10] = {0.3f + 0.04f * f, 0.8f - 0.05f * f, 0.4f + 0.03f * f, 0.0f, 0.5f, 1.0f,
                            i % 3 == 0 ? 60.0f : 100.0f, i % 4 == 0 ? 2.0f : 1.0f, 1.0f, 0.0f};
    std::copy(vals, vals + 10, v);
}

void memoryB(int i, float* v)
{
    const float f = (float) i;
    const float vals[10] = {0.7f - 0.03f * f, 0.2f + 0.06f * f, 0.9f - 0.04f * f, 0.0f, 0.5f, 1.0f,
                            100.0f - 5.0f * f, 1.0f + (float) (i % 3), 1.0f, 0.0f};
    std::copy(vals, vals + 10, v);
}

// The knobs and per-step settings the morph at 50 % and Shift A 1 give, worked out here.
struct Steps {
    float a[12], b[12], c[12];
    int chance[12], ratchet[12];
};

Steps rendered()
{
    Steps s;
    float am[12];
    for (int i = 0; i < 12; ++i) {
        float x[10], y[10], v[10];
        memoryA(i, x);
        memoryB(i, y);
        for (int k = 0; k < 10; ++k) v[k] = x[k] + (y[k] - x[k]) * 0.5f;
        am[i] = v[0];
        s.b[i] = v[1];
        s.c[i] = v[2];
        s.chance[i] = (int) std::round(v[6]);
        s.ratchet[i] = (int) std::round(v[7]);
    }
    for (int i = 0; i < 12; ++i) s.a[i] = am[(i + 11) % 12]; // step 2 plays step 1's value
    return s;
}

// The block driver's order, with the performance layer in it.
struct BlockRig {
    EngineRig rig;                 // motor, engine, output settings and the emitted stream
    tvinne::Panel params = tvtest::defaultPanel(); // the panel as the parameters give it
    std::unique_ptr<tvinne::Performance> perf = std::make_unique<tvinne::Performance>();
    int refreshes = 0;

    BlockRig()
    {
        float v[tvinne::kSlotValues];
        for (int i = 0; i < 12; ++i) memoryA(i, v + 10 * i);
        perf->memory[0].write(v, 12);
        for (int i = 0; i < 12; ++i) memoryB(i, v + 10 * i);
        perf->memory[1].write(v, 12);
    }

    void block()
    {
        tvinne::Panel& panel = rig.panel;
        tvinne::MidiEngine& e = rig.engine;
        // Snapshot of the parameters (bpm and gridMode as the host leaves them).
        const double bpm = panel.bpm;
        panel = params;
        panel.bpm = bpm;
        panel.gridMode = false;
        // Base and deep settings; the memory in play as Memory names it (Chain off).
        perf->base = panel;
        std::copy(rig.deep.v, rig.deep.v + 181, perf->deep);
        perf->active = rig.deep[26];
        perf->render(panel, e);
        // Output settings.
        const tvtest::Outputs& o = rig.out;
        std::copy(o.dest, o.dest + 4, e.dest);
        std::copy(o.cc, o.cc + 4, e.cc);
        std::copy(o.trig, o.trig + 12, e.trig);
        e.channel = o.channel;
        e.baseNote = o.baseNote;
        e.trigChannel = o.trigChannel;
        e.trigNote = o.trigNote;
        e.velocityScale = o.velocityScale;
        e.navMute = o.navMute;
        e.navBehaviour = o.navBehaviour;
        e.multi = o.multi;
        e.gateC = o.gateC;
        e.pulseNote = o.pulseNote;
        rig.motor.refresh(panel);
        ++refreshes;
    }

    void start()
    {
        block();
        rig.engine.reset();
        rig.motor.startStop(rig.panel);
    }

    // f(sample) after every sample in which row A triggered.
    template <class F>
    void run(int64_t samples, F f)
    {
        for (int64_t n = 0; n < samples; ++n, ++rig.now) {
            if (rig.now % rig.blockSize == 0) block();
            const int64_t before = rig.engine.stepCount;
            rig.engine.tick(rig.motor, rig.panel, rig.sampleRate, (int) (rig.now % rig.blockSize), rig.emitter());
            if (rig.engine.stepCount != before) f(rig.now);
        }
    }
};

void setUp(BlockRig& b)
{
    for (int m = 0; m < 6; ++m) {
        const Patch& p = kPatch[m];
        int32_t* s = b.rig.deep.v + 148 + 5 * m;
        s[0] = p.in1;
        s[1] = p.in2;
        s[2] = p.kind;
        s[3] = p.out;
        s[4] = p.depth;
    }
    for (const Setting& s : kDeep) b.rig.deep[s.index] = s.value;
}

float unit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// The trigger stage with the module pass, written out from its description.
struct Reference {
    tvtest::XorShift32 g;
    const int32_t* d;
    Steps st = rendered();
    int64_t n = 0;
    int64_t cycle = 0;
    int mutation[12] = {};
    int saved[12] = {};
    bool allowed[12] = {};
    int ratchets = 1;
    float tempo = 1.0f;
    float out[9] = {};
    float state[6] = {};
    int note = 0;
    int velocity = 0;

    explicit Reference(const int32_t* deep) : d(deep) { g.x = (uint32_t) deep[15]; }

    static float lfo(int64_t n, int steps)
    {
        return (float) (0.5 + 0.5 * std::sin(2.0 * 3.14159265358979323846 * (double) (n % steps) / (double) steps));
    }

    void trigger(int s, bool gateOpen)
    {
        if (n % 12 == 0) {
            cycle = n / 12;
            bool recalled = false;
            if (d[13] != 0 && (float) d[13] > g.next() * 100.0f) {
                std::copy(saved, saved + 12, mutation);
                recalled = true;
            }
            if (!recalled) {
                std::copy(mutation, mutation + 12, saved);
                for (int i = 0; i < 12; ++i) {
                    if ((float) d[5] + (float) d[31] > g.next() * 100.0f)
                        mutation[i] = std::max(-12, std::min(12, mutation[i] + (g.next() < 0.5f ? -2 : 2)));
                }
            }
            if (cycle > 0 && cycle % d[14] == 0) std::fill(mutation, mutation + 12, 0);
        }

        // The inputs; knobs 0..1 map to volts 2v - 1 and back, C to 5c volts.
        const float av = st.a[s] + st.a[s] - 1.0f;
        const float bv = 2.0f * st.b[s] - 1.0f;
        const float cv = 5.0f * st.c[s];
        float in[11];
        in[OFF] = 0.0f;
        in[A] = unit(av / 2.0f + 0.5f);
        in[B] = unit(bv / 2.0f + 0.5f);
        in[C] = unit(cv / 5.0f);
        in[AB] = (in[A] + in[B]) * 0.5f;
        in[LFO1] = lfo(n, d[21]);
        in[LFO2] = lfo(n, d[22]);
        in[NOISE] = g.next();
        in[GATE] = gateOpen ? 1.0f : 0.0f;
        in[ODD] = (float) (n % 2);
        in[RAMP] = (float) (n % 12) / 11.0f;

        std::fill(out, out + 9, 0.0f);
        for (int m = 0; m < 6; ++m) {
            const Patch& p = kPatch[m];
            float w = in[p.in1];
            const float f = in[p.in2];
            const int k = (int) (6.0f * f) + 2;
            switch (p.kind) {
                case PROB: w = w > g.next() ? 1.0f : 0.0f; break;
                case RANDOM: w = w * g.next(); break;
                case SLEW: w = state[m] = state[m] + (w - state[m]) * (0.8f * f + 0.05f); break;
                case SH: w = n % k == 0 ? (state[m] = w) : state[m]; break;
                case MULTIPLY: w = std::fmod((float) k * w, 1.0f); break;          // not into Clock
                case DIVIDE: w = -w * (float) std::log2((double) k) * 0.5f; break; // into Clock
            }
            out[p.out] = std::max(-1.0f, std::min(1.0f, out[p.out] + ((float) p.depth * w) / 100.0f));
        }

        const float fr = g.next() * 400.0f;
        const float ct = g.next() * 200.0f;
        for (int i = 0; i < 12; ++i) {
            const float p = std::max(0.0f, std::min(100.0f, (float) st.chance[i] + out[CHANCE] * 100.0f));
            allowed[i] = p > g.next() * 100.0f;
        }
        if ((float) d[6] * 0.5f > ct) std::fill(allowed, allowed + 12, false);
        ratchets = std::max(1, std::min(8, st.ratchet[s] + (int) std::lroundf(7.0f * out[RATCHET]) +
                                               ((float) d[6] > ct ? 1 : 0)));
        float target = exp2f(2.0f * out[CLOCK]);
        if ((float) d[11] > fr) target = g.next() < 0.5f ? target * 0.5f : target * 2.0f;
        const float prev = n == 0 ? 0.25f : tempo;
        ++n;
        tempo = prev + (target - prev) * (1.0f - ((float) d[12] * 0.95f) / 100.0f);

        // Output A's note and the velocity row C gives it.
        const float pitch = (float) ((int) std::lroundf(av * 12.0f) + 48 + mutation[s]);
        note = std::max(0, std::min(127, (int) std::lroundf(12.0f * out[PITCH] + pitch)));
        const float t = 1.0f + (float) std::lroundf(126.0f * unit(cv / 5.0f));
        velocity = std::max(1, std::min(127, (int) std::lroundf(out[VELOCITY] * 100.0f + t)));
    }
};

uint64_t digest(const std::vector<Msg>& stream)
{
    uint64_t h = 1469598103934665603ull;
    auto mix = [&](uint64_t v) {
        for (int i = 0; i < 8; ++i) {
            h ^= (v >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
    };
    for (const Msg& m : stream) {
        mix((uint64_t) m.sample);
        mix((uint64_t) (m.status << 16 | m.data1 << 8 | m.data2));
    }
    return h;
}

constexpr int64_t kForty = 40 * 48000;

} // namespace

TEST(GoldenTrace, SeededModulesFollowTheReferenceTriggerByTrigger)
{
    BlockRig b;
    setUp(b);
    b.start();
    Reference ref(b.rig.deep.v);
    int triggers = 0, sounded = 0, silent = 0;
    b.run(kForty, [&](int64_t at) {
        tvinne::MidiEngine& e = b.rig.engine;
        const int s = b.rig.motor.step % 12;
        ASSERT_EQ(b.rig.motor.voltsC, 5.0f * ref.st.c[s]);
        ref.trigger(s, b.rig.motor.gateRemaining > 0);
        SCOPED_TRACE(testing::Message() << "trigger " << triggers << " at sample " << at);
        ASSERT_EQ(e.rng, ref.g.x);
        for (int o = 0; o < 9; ++o) ASSERT_EQ(e.modOut[o], ref.out[o]) << "out " << o;
        for (int m = 0; m < 6; ++m) ASSERT_EQ(e.modState[m], ref.state[m]) << "slot " << m;
        for (int i = 0; i < 12; ++i) {
            ASSERT_EQ(e.allowed[i], ref.allowed[i]) << "step " << i;
            ASSERT_EQ(e.mutation[i], ref.mutation[i]) << "step " << i;
        }
        ASSERT_EQ(e.ratchets, ref.ratchets);
        ASSERT_EQ(e.tempoFactor, ref.tempo);
        std::vector<Msg> ons;
        for (const Msg& m : b.rig.between(at, at + 1))
            if ((m.status & 0xF0) == 0x90) ons.push_back(m);
        std::vector<Msg> expected;
        if (ref.allowed[s]) expected.push_back({at, 0x90, ref.note, ref.velocity});
        ASSERT_EQ(ons, expected);
        ++triggers;
        (ref.allowed[s] ? sounded : silent) += 1;
    });
    // The patch reaches every branch: silenced and sounding steps, a busy tempo path.
    EXPECT_GT(triggers, 200);
    EXPECT_GT(sounded, 50);
    EXPECT_GT(silent, 20);
}

TEST(GoldenTrace, OpeningTriggersAsWorkedOutByHand)
{
    // Seed 4321. The first trigger starts cycle 0: the Recall draw (0.256, no recall), the
    // mutation draws, Noise (0.604), the Probability draw (0.938: Noise below it, Chance
    // untouched), the Random draw (0.630), f and c, then the chance draws: step 1 (chance 80)
    // fails, 36 draws in all. S+H holds Noise on CC B: 0.5 + 0.4 x 0.604 sends controller 74 = 94.
    // Divide on Clock aims the tempo at 0.803, and Flywheel 40 from 0.25 gives a factor of
    // 0.593, so the second step lasts 10121 samples. Contact silences the second trigger; the fourth plays
    // note 46 with two strikes.
    BlockRig b;
    setUp(b);
    b.start();
    std::vector<int64_t> at;
    std::vector<uint32_t> states;
    b.run(69466, [&](int64_t t) {
        at.push_back(t);
        states.push_back(b.rig.engine.rng);
    });
    EXPECT_EQ(at, (std::vector<int64_t>{0, 10121, 22704, 31486, 39374, 46979, 54491, 61978}));
    ASSERT_EQ(states.size(), 8u);
    EXPECT_EQ(states[0], 3738355153u);
    EXPECT_EQ(states[1], 1794004819u);
    EXPECT_EQ(states[7], 3881699455u);
    EXPECT_EQ(b.rig.engine.tempoFactor, 0.8013607263565063f);
    const std::vector<Msg> expected = {
        {0, 0xB0, 5, 0}, {0, 0xB0, 65, 0}, {0, 0xB0, 74, 94}, {10121, 0xB0, 74, 95},
        {31486, 0x90, 46, 65}, {31486, 0xB0, 74, 96}, {33438, 0x80, 46, 0}, {35431, 0x90, 46, 65},
        {37383, 0x80, 46, 0}, {39374, 0x90, 48, 65}, {39374, 0xB0, 74, 97}, {40315, 0x80, 48, 0},
        {41276, 0x90, 48, 65}, {42217, 0x80, 48, 0}, {43177, 0x90, 48, 65}, {44118, 0x80, 48, 0},
        {45078, 0x90, 48, 65}, {46019, 0x80, 48, 0}, {46979, 0xB0, 74, 114}, {61978, 0x90, 50, 64},
        {61978, 0xB0, 74, 115}, {63831, 0x80, 50, 0}, {65722, 0x90, 50, 64}, {67575, 0x80, 50, 0},
    };
    EXPECT_EQ(b.rig.stream, expected);
}

TEST(GoldenTrace, RecordedStreamOfFortySeconds)
{
    BlockRig b;
    setUp(b);
    b.start();
    b.run(kForty, [](int64_t) {});
    const std::vector<Msg>& s = b.rig.stream;
    EXPECT_EQ(b.refreshes, (int) (kForty / b.rig.blockSize) + 1);
    // Recorded once the reference and the opening above agreed with the engine.
    EXPECT_EQ(s.size(), 903u);
    EXPECT_EQ(digest(s), 7868407825937730193ull);
}

TEST(BlockOrder, RenderedPanelAndSettingsAreInPlaceBeforeTheFirstSample)
{
    // Before any tick the engine holds what render made of the block (not the parameters'
    // values), and the one refresh has seen the rendered panel: Inertia's glide floor and the
    // memory's step times.
    BlockRig b;
    setUp(b);
    b.rig.deep[7] = 40; // Inertia
    b.params.portA = 0.1f;
    b.block();
    const Steps st = rendered();
    const tvinne::MidiEngine& e = b.rig.engine;
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(b.rig.panel.a[i], st.a[i]) << i;
        EXPECT_EQ(b.rig.panel.c[i], st.c[i]) << i;
        EXPECT_EQ(e.deep[34 + i], st.chance[i]) << i;
        EXPECT_EQ(e.deep[46 + i], st.ratchet[i]) << i;
    }
    EXPECT_EQ(e.deep[21], 5);
    EXPECT_EQ(e.deep[148], NOISE);
    EXPECT_EQ(e.variationBoost, 10.0f);
    EXPECT_TRUE(b.rig.panel.tidPa);
    const float inertia = 40.0f * 0.01f;
    EXPECT_EQ(b.rig.panel.portA, inertia);
    const double t = (double) inertia;
    EXPECT_EQ(b.rig.motor.glideA, (float) -std::expm1(-1.0 / ((1.5 * t * t + 0.002) * 48000.0)));
    EXPECT_EQ(b.rig.motor.glideB, b.rig.motor.glideA);
    EXPECT_EQ(b.rig.motor.phaseInc, 8.0 / 48000.0); // step time 0.5 everywhere: factor 1
    EXPECT_EQ(b.refreshes, 1);
}
