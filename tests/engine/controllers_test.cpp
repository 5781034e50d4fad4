// Controller and pitch-bend output, byte for byte: the 7-bit, 14-bit and NRPN forms with the
// extra controller, pitch bend, C DUTY, the 64-sample schedule, portamento and flush.

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

namespace {

float unit(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Share of a row-A or row-B knob at range 1, as the controller stage reads it.
float shareOfKnob(float knob)
{
    const float volts = 2.0f * knob - 1.0f;
    return unit(volts / 2.0f + 0.5f);
}

int to7(float h) { return (int) std::lroundf(127.0f * h); }
int to14(float h) { return (int) std::lroundf(16383.0f * h); }

// Controllers and bends, without the portamento pair.
std::vector<Msg> valuesOf(const EngineRig& rig)
{
    std::vector<Msg> r;
    for (const Msg& m : rig.only({0xB0, 0xE0}))
        if ((m.status & 0xF0) == 0xE0 || (m.data1 != 5 && m.data1 != 65)) r.push_back(m);
    return r;
}

} // namespace

TEST(Controllers, FormatsOfOutputBWithTheExtraController)
{
    const float h = shareOfKnob(0.8f);
    const int v7 = to7(h), v14 = to14(h);
    struct Case { int dest; int format; int extra; std::vector<Msg> sent; };
    const Case cases[] = {
        {2, 0, -1, {{0, 0xB0, 74, v7}}},
        {2, 0, 20, {{0, 0xB0, 74, v7}, {0, 0xB0, 20, v7}}},
        {2, 1, 20, {{0, 0xB0, 10, v14 >> 7}, {0, 0xB0, 42, v14 & 127}, {0, 0xB0, 20, v7}}},
        {2, 2, 20,
         {{0, 0xB0, 99, 2}, {0, 0xB0, 98, 44}, {0, 0xB0, 6, v14 >> 7}, {0, 0xB0, 38, v14 & 127}, {0, 0xB0, 20, v7}}},
        {3, 2, 20, {{0, 0xE0, v14 & 127, v14 >> 7}}}, // pitch bend takes neither form nor extra
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.out.dest[1] = c.dest;
        rig.panel.b[0] = 0.8f;
        rig.deep[127] = c.format;
        rig.deep[131] = 300;
        rig.deep[123] = c.extra;
        rig.start();
        rig.run(6000);
        EXPECT_EQ(valuesOf(rig), c.sent) << "dest " << c.dest << " format " << c.format;
    }
}

TEST(Controllers, AValueIsSentAgainOnlyWhenItOrItsChannelChanges)
{
    EngineRig rig;
    const float knobs[4] = {0.8f, 0.8f, 0.8f, 0.3f};
    for (int i = 0; i < 4; ++i) rig.panel.b[i] = knobs[i];
    rig.deep[83] = 2; // step 2 plays on channel 2
    rig.start();
    rig.run(18001);
    const int same = to7(shareOfKnob(0.8f));
    const std::vector<Msg> expected = {
        {0, 0xB0, 74, same}, {6000, 0xB1, 74, same}, {12000, 0xB0, 74, same}, {18000, 0xB0, 74, to7(shareOfKnob(0.3f))},
    };
    EXPECT_EQ(valuesOf(rig), expected);
}

TEST(Controllers, PitchBendOfRowAAndItsCentre)
{
    EngineRig rig;
    rig.out.dest[0] = 3;
    rig.out.dest[1] = 0;
    rig.deep[122] = 7; // no extra controller on a bend
    const float knobs[4] = {0.5f, 1.0f, 0.0f, 0.75f};
    for (int i = 0; i < 4; ++i) rig.panel.a[i] = knobs[i];
    rig.start();
    rig.run(18001);
    std::vector<Msg> expected;
    for (int i = 0; i < 4; ++i) {
        const int v = to14(shareOfKnob(knobs[i]));
        expected.push_back({6000 * i, 0xE0, v & 127, v >> 7});
    }
    EXPECT_EQ(expected[0], (Msg{0, 0xE0, 0x00, 0x40})); // 0 V is the centre, 8192
    EXPECT_EQ(expected[1], (Msg{6000, 0xE0, 0x7F, 0x7F}));
    EXPECT_EQ(rig.stream, expected); // no notes, no portamento: nothing plays notes
}

TEST(Controllers, CDutyDropsToZeroInTheSampleTheGateCloses)
{
    const int64_t gate = tvtest::motorGate(120.0, 0.7f, 48000.0, 0.5f);
    const int on = to7(unit(5.0f * 0.7f / 5.0f));
    struct Case { bool duty; std::vector<Msg> sent; };
    const Case cases[] = {
        {true, {{0, 0xB0, 71, on}, {gate, 0xB0, 71, 0}, {6000, 0xB0, 71, on}, {6000 + gate, 0xB0, 71, 0}}},
        {false, {{0, 0xB0, 71, on}}},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.out.dest[2] = 2;
        rig.out.gateC = c.duty;
        rig.start();
        rig.run(12000);
        std::vector<Msg> sent;
        for (const Msg& m : valuesOf(rig))
            if (m.data1 == 71) sent.push_back(m);
        EXPECT_EQ(sent, c.sent) << "C DUTY " << c.duty;
    }
}

TEST(Controllers, BetweenStepsTheScheduleRunsEvery64Samples)
{
    // A gliding row B changes its value between steps; it is sent only on the schedule.
    EngineRig rig;
    rig.panel.portB = 0.3f;
    for (int i = 0; i < 12; ++i) rig.panel.b[i] = (i % 2) ? 1.0f : 0.0f;
    rig.start();
    rig.run(12000);
    int between = 0;
    for (const Msg& m : valuesOf(rig)) {
        const int64_t sinceStep = m.sample % 6000;
        EXPECT_EQ(sinceStep % 64, 0) << m;
        between += sinceStep != 0;
    }
    EXPECT_GT(between, 20);
}

TEST(Controllers, PortamentoFollowsTheRowThatPlaysNotes)
{
    struct Case { int destA; int destB; float portA; float portB; int outputChannel; int stepChannel; std::vector<Msg> first; };
    const Case cases[] = {
        {1, 2, 0.5f, 0.0f, 0, 0, {{0, 0xB0, 5, 64}, {0, 0xB0, 65, 127}}},    // 63.5 rounds up
        {1, 1, 0.25f, 0.75f, 0, 0, {{0, 0xB0, 5, 32}, {0, 0xB0, 65, 127}}},  // PORT-A decides
        {0, 1, 0.25f, 0.75f, 0, 0, {{0, 0xB0, 5, 95}, {0, 0xB0, 65, 127}}},
        {1, 2, 0.5f, 0.0f, 5, 0, {{0, 0xB4, 5, 64}, {0, 0xB4, 65, 127}}},    // channel of output A
        {1, 2, 0.5f, 0.0f, 5, 3, {{0, 0xB2, 5, 64}, {0, 0xB2, 65, 127}}},    // channel of step 1
        {0, 2, 0.5f, 0.5f, 0, 0, {}},                                        // no notes, no portamento
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.out.dest[0] = c.destA;
        rig.out.dest[1] = c.destB;
        rig.panel.portA = c.portA;
        rig.panel.portB = c.portB;
        rig.deep[118] = c.outputChannel;
        rig.deep[82] = c.stepChannel;
        rig.start();
        rig.run(1);
        std::vector<Msg> porta;
        for (const Msg& m : rig.only({0xB0}))
            if (m.data1 == 5 || m.data1 == 65) porta.push_back(m);
        EXPECT_EQ(porta, c.first) << "case with PORT-A " << c.portA << " channel " << c.outputChannel << "/" << c.stepChannel;
    }
}

TEST(Controllers, PortamentoIsSentOncePerChangeAndTurnedOffOnAChannelItLeaves)
{
    EngineRig rig;
    rig.blockSize = 1000; // the knob moves between blocks
    rig.panel.portA = 0.5f;
    rig.deep[82] = 3; // step 1 on channel 3, step 2 back on MIDI-KANAL
    rig.start();
    rig.run(3000);
    rig.panel.portA = 0.0f;
    rig.run(1000);
    rig.panel.portA = 0.5f;
    rig.run(8000);
    std::vector<Msg> porta;
    for (const Msg& m : rig.only({0xB0}))
        if (m.data1 == 5 || m.data1 == 65) porta.push_back(m);
    const std::vector<Msg> expected = {
        {0, 0xB2, 5, 64},    {0, 0xB2, 65, 127},
        {3000, 0xB2, 5, 0},  {3000, 0xB2, 65, 0},
        {4000, 0xB2, 5, 64}, {4000, 0xB2, 65, 127},
        {6000, 0xB2, 65, 0}, {6000, 0xB0, 5, 64}, {6000, 0xB0, 65, 127},
    };
    EXPECT_EQ(porta, expected);
}

TEST(Controllers, PortamentoMovesToTheStepsChannelAtTheBoundaryNotAtALateTrigger)
{
    // Step 2 on channel 2 begins at 6000; swing or slap hold its trigger back, and the boundary
    // falls inside a block or on a block's first sample.
    struct Case { int swing; float slap2; int64_t trigger; };
    const Case cases[] = {
        {50, 0.0f, 6000 + 1320}, // 0.5 x 0.44 of the step
        {0, 0.4f, 6000 + 1081},  // 0.4f x 0.45, a hair over 1080 samples
        {100, 1.0f, 6000 + 5340}, // the sum held at 0.89
    };
    for (const Case& c : cases)
        for (const int block : {1, 4096}) {
            EngineRig rig;
            rig.blockSize = block;
            rig.panel.portA = 0.5f;
            rig.deep[1] = c.swing;
            rig.panel.slapPa = true;
            rig.panel.slap[1] = c.slap2;
            rig.deep[83] = 2;
            rig.start();
            rig.run(12000);
            std::vector<Msg> porta;
            for (const Msg& m : rig.only({0xB0}))
                if (m.data1 == 5 || m.data1 == 65) porta.push_back(m);
            const std::vector<Msg> expected = {
                {0, 0xB0, 5, 64},    {0, 0xB0, 65, 127},
                {6000, 0xB0, 65, 0}, {6000, 0xB1, 5, 64}, {6000, 0xB1, 65, 127},
            };
            EXPECT_EQ(porta, expected) << "swing " << c.swing << " slap " << c.slap2 << " block " << block;
            std::vector<int64_t> on;
            for (const Msg& m : rig.only({0x90}))
                if (m.status == 0x91) on.push_back(m.sample);
            EXPECT_EQ(on, std::vector<int64_t>{c.trigger}) << "swing " << c.swing << " slap " << c.slap2;
        }
}

TEST(Controllers, RandomPatchesSendTheSameInBlocksOfOneAsInLongBlocks)
{
    // In blocks of one every sample starts a block, so every stage runs in every sample.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        const int modes[] = {1, 2, 4, 5};
        std::vector<Msg> ref;
        for (const int block : {1, 997, 4096}) {
            std::mt19937 g(seed); // the same patch for every block length
            const auto tal = [&g](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(g); };
            const auto andel = [&g] { return std::uniform_real_distribution<float>(0.0f, 1.0f)(g); };
            EngineRig rig;
            rig.blockSize = block;
            tvinne::Panel& p = rig.panel;
            for (int i = 0; i < 12; ++i) {
                p.a[i] = andel();
                p.b[i] = andel();
                p.c[i] = andel();
                p.slap[i] = andel() < 0.5f ? 0.0f : andel();
                p.tid[i] = andel();
                p.on[i] = andel() < 0.85f;
                rig.deep[82 + i] = tal(0, 4);
                rig.deep[46 + i] = tal(1, 3);
            }
            p.slapPa = andel() < 0.6f;
            p.tidPa = andel() < 0.4f;
            p.synk = andel() < 0.5f;
            p.speed = 0.3f + 0.6f * andel();
            p.mode = modes[tal(0, 3)];
            p.vaxelB = tal(0, 8);
            p.vaxelC = tal(0, 8);
            p.langdB = tal(1, 12);
            p.langdC = tal(1, 12);
            p.portA = andel() < 0.3f ? 0.0f : andel();
            p.portB = andel();
            rig.deep[0] = tal(0, 4);
            rig.deep[1] = tal(0, 100);
            rig.deep[118] = tal(0, 3);
            rig.deep[119] = tal(0, 3);
            rig.out.dest[0] = tal(0, 2);
            rig.out.dest[1] = tal(0, 3);
            rig.out.dest[2] = tal(2, 3);
            rig.out.gateC = andel() < 0.5f;
            rig.start();
            rig.run(3 * 48000);
            if (block == 1) ref = rig.stream;
            else EXPECT_EQ(rig.stream, ref) << "seed " << seed << " block " << block;
        }
        EXPECT_FALSE(ref.empty()) << "seed " << seed;
    }
}

TEST(Controllers, FlushEndsNotesCentresBentChannelsOnceAndDisarms)
{
    EngineRig rig;
    rig.out.dest[0] = 3;               // bends channel 1
    rig.out.dest[2] = 3;               // bends channel 3
    rig.deep[120] = 3;
    rig.out.dest[3] = 1;               // AB plays note 48 on channel 1
    rig.panel.portA = 0.5f;            // no effect: A plays no notes
    rig.start();
    rig.run(100);
    const auto before = rig.stream.size();
    rig.flush();
    rig.flush();
    const std::vector<Msg> flushed(rig.stream.begin() + (long) before, rig.stream.end());
    EXPECT_EQ(flushed, (std::vector<Msg>{{100, 0x80, 48, 0}, {100, 0xE0, 0x00, 0x40}, {100, 0xE2, 0x00, 0x40}}));

    // Disarmed until the next step; then every value goes out again, unchanged or not.
    rig.run(6001 - 100);
    const auto again = rig.between(101, 6001);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front().sample, 6000);
    EXPECT_EQ(valuesOf(rig).back(), (Msg{6000, 0xE2, to14(unit(5.0f * 0.7f / 5.0f)) & 127, to14(unit(5.0f * 0.7f / 5.0f)) >> 7}));
}

TEST(Controllers, FlushTurnsPortamentoOffAndARunEndFlushesInItsSample)
{
    EngineRig rig;
    rig.panel.mode = 2; // one pass of twelve steps
    rig.panel.portA = 0.5f;
    rig.start();
    rig.run(12 * 6000 + 100);
    const auto end = rig.between(12 * 6000 - 1, 12 * 6000 + 100);
    EXPECT_EQ(end, (std::vector<Msg>{{72000, 0xB0, 65, 0}}));
    EXPECT_FALSE(rig.motor.running);
}

TEST(Controllers, NothingBeforeTheFirstStep)
{
    EngineRig rig;
    rig.out.dest[0] = 2;
    rig.out.dest[2] = 3;
    rig.block();
    rig.run(5000); // stopped: no step, nothing armed
    EXPECT_TRUE(rig.stream.empty());
    rig.motor.startStop(rig.panel);
    rig.run(1);
    EXPECT_EQ(rig.stream.size(), 3u); // A, B and C send their first values
}
