// The step motor sample by sample: step timing, trigger delay, gate, glide, gears, drift.

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/driver.h"

using tvtest::Ev;
using tvtest::MotorRig;

namespace {

// First sample at or after a continuous time, with the motor's own wrap threshold as slack.
int64_t firstSampleAt(double t) { return (int64_t) std::ceil(t - 1e-6); }

} // namespace

TEST(MotorTiming, ContinuousStepsLandOnTheSampleTheRateGives)
{
    struct Case { double sampleRate; double bpm; float speed; };
    const Case cases[] = {{48000, 120, 0.7f}, {44100, 120, 0.7f}, {96000, 120, 0.7f}, {44100, 97, 0.55f}};
    for (const Case& c : cases) {
        MotorRig rig(c.sampleRate);
        rig.panel.bpm = c.bpm;
        rig.panel.speed = c.speed;
        rig.start();
        const double perStep = c.sampleRate / (c.bpm / 60.0 / tvinne::kSynkSlag[tvinne::synkIndex(c.speed)]);
        rig.run(firstSampleAt(40 * perStep) + 1);
        const auto triggers = rig.at(Ev::Trigger);
        ASSERT_EQ(triggers.size(), 41u) << c.sampleRate;
        for (int k = 0; k <= 40; ++k) EXPECT_EQ(triggers[k], firstSampleAt(k * perStep)) << c.sampleRate << " step " << k;
        // Steps run 1..12 and wrap.
        const auto steps = rig.triggeredSteps();
        for (int k = 0; k <= 40; ++k) EXPECT_EQ(steps[k], k % 12 + 1);
    }
}

TEST(MotorTiming, FirstStepsAt48kHzAndEveryStepTriggersOnItsChange)
{
    MotorRig rig;
    rig.start();
    rig.run(18001);
    EXPECT_EQ(rig.at(Ev::Trigger), (std::vector<int64_t>{0, 6000, 12000, 18000}));
    EXPECT_EQ(rig.at(Ev::Step), rig.at(Ev::Trigger));
}

TEST(MotorTiming, LeftoverPhaseFollowsTheNewStepsRate)
{
    // Alternating step times at 44.1 kHz: each step begins where the continuous time says,
    // because the part of a sample past a step's end is carried at the next step's rate.
    MotorRig rig(44100);
    rig.panel.tidPa = true;
    rig.panel.tidLas = false;
    const float knobs[4] = {1.0f, 0.0f, 0.8f, 0.3f};
    for (int i = 0; i < 12; ++i) rig.panel.tid[i] = knobs[i % 4];
    rig.start();
    std::vector<int64_t> expected;
    double t = 0.0;
    for (int k = 0; k < 24; ++k) {
        expected.push_back(firstSampleAt(t));
        const float v = knobs[k % 4];
        t += 5512.5 * std::exp2((double) (2.0f * (v - 0.5f)));
    }
    rig.run(expected.back() + 1);
    EXPECT_EQ(rig.at(Ev::Trigger), expected);
}

TEST(MotorTiming, ClockInputsChangeTheStepLength)
{
    struct Case { float lin, x2, d2; int64_t samplesPerStep; };
    const Case cases[] = {{5, 0, 0, 3000}, {2.5f, 0, 0, 4000}, {0, 1, 0, 3000}, {0, 0, 1, 12000}, {0, 2, 1, 3000}};
    for (const Case& c : cases) {
        MotorRig rig;
        rig.panel.lin = c.lin;
        rig.panel.x2 = c.x2;
        rig.panel.d2 = c.d2;
        rig.start();
        rig.run(3 * c.samplesPerStep + 1);
        EXPECT_EQ(rig.at(Ev::Trigger), (std::vector<int64_t>{0, c.samplesPerStep, 2 * c.samplesPerStep, 3 * c.samplesPerStep}))
            << c.lin << " " << c.x2 << " " << c.d2;
    }
}

TEST(MotorTiming, ClockFollowsChannelCAtEachNewValue)
{
    // Row C patched to LIN IN: step 1 at 0 V, step 2 at 5 V (rate x2), step 3 at 2.5 V (x1.5).
    MotorRig rig;
    for (float& c : rig.panel.c) c = 0.0f;
    rig.panel.c[1] = 1.0f;
    rig.panel.c[2] = 0.5f;
    rig.panel.ctill = 1;
    rig.start();
    rig.run(6000 + 3000 + 4000 + 1);
    EXPECT_EQ(rig.at(Ev::Trigger), (std::vector<int64_t>{0, 6000, 9000, 13000}));
}

TEST(MotorTrigger, SwingAndSlapDelayTheTrigger)
{
    struct Case { float swing; float slap1, slap2; bool slapPa; int64_t trig1, trig2; };
    const Case cases[] = {
        {0.5f, 0, 0, false, 0, 6000 + 1320},         // swing 50: even steps 0.22 late
        {0.0f, 1, 0, true, 2700, 6000},              // slap 1: 0.45 late
        {0.0f, 1, 0, false, 0, 6000},                // slap without SLAP PA does nothing
        {1.0f, 0, 1, true, 0, 6000 + 5340},          // 0.44 + 0.45 held at 0.89
    };
    for (const Case& c : cases) {
        MotorRig rig;
        rig.deep[1] = (int) (c.swing * 100);
        rig.panel.slap[0] = c.slap1;
        rig.panel.slap[1] = c.slap2;
        rig.panel.slapPa = c.slapPa;
        rig.start();
        rig.run(12000);
        const auto t = rig.at(Ev::Trigger);
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0], c.trig1);
        EXPECT_EQ(t[1], c.trig2);
        // The step itself changes on time.
        EXPECT_EQ(rig.at(Ev::Step), (std::vector<int64_t>{0, 6000}));
    }
}

TEST(MotorTrigger, StepRequestTriggersAtOnceWhateverTheDelay)
{
    for (bool grid : {false, true}) {
        MotorRig rig;
        rig.panel.mode = 0; // stepped
        rig.deep[1] = 100;
        rig.panel.slapPa = true;
        for (float& s : rig.panel.slap) s = 1.0f;
        rig.panel.gridMode = grid;
        rig.block();
        rig.run(10);
        rig.request();
        rig.run(100);
        rig.request();
        rig.run(100);
        EXPECT_EQ(rig.at(Ev::Trigger), (std::vector<int64_t>{10, 110}));
        EXPECT_EQ(rig.triggeredSteps(), (std::vector<int>{1, 2}));
    }
}

TEST(MotorGate, LengthIsTruncatedFromTheStepTimeAndDuty)
{
    struct Case { float duty; int64_t length; };
    const Case cases[] = {{0.5f, 2970}, {0.0f, 180}, {1.0f, 5760}, {-1.0f, 180}, {2.0f, 5760}, {0.123f, 0}};
    for (const Case& c : cases) {
        MotorRig rig;
        rig.panel.duty = c.duty;
        rig.start();
        rig.run(6001);
        const int64_t expect = c.length ? c.length : (int64_t) (0.125 * (0.03 + 0.93 * (double) c.duty) * 48000.0);
        EXPECT_EQ(rig.motor.gateLength, expect) << c.duty;
        const auto opens = rig.at(Ev::GateOpen);
        const auto closes = rig.at(Ev::GateClose);
        ASSERT_EQ(opens.size(), 2u);
        ASSERT_GE(closes.size(), 1u);
        EXPECT_EQ(opens[0], 0);
        EXPECT_EQ(closes[0], expect) << c.duty; // open for exactly gateLength samples
        EXPECT_EQ(opens[1], 6000);
    }
}

TEST(MotorGate, SwitchedOffStepTriggersWithClosedGate)
{
    MotorRig rig;
    rig.panel.on[1] = false;
    rig.start();
    rig.run(12001);
    EXPECT_EQ(rig.at(Ev::Trigger), (std::vector<int64_t>{0, 6000, 12000}));
    EXPECT_EQ(rig.at(Ev::GateOpen), (std::vector<int64_t>{0, 12000}));
}

TEST(MotorGate, GateFollowsTheStepTime)
{
    MotorRig rig;
    rig.panel.tidPa = true;
    rig.panel.tidLas = false;
    rig.panel.tid[0] = 1.0f; // twice as long
    rig.start();
    rig.run(1);
    EXPECT_EQ(rig.motor.gateLength, 5940);
}

TEST(MotorGlide, ChannelsGlideAndSnapToTheirTarget)
{
    MotorRig rig;
    rig.panel.a[0] = 1.0f; // +1 V
    rig.panel.portA = 1.0f;
    rig.start();
    rig.run(1);
    const float g = rig.motor.glideA;
    EXPECT_EQ(rig.motor.targetA, 1.0f);
    EXPECT_EQ(rig.motor.outA, (1.0f - 0.0f) * g + 0.0f);
    // A target a millivolt away is reached in one sample: the glide step is below float resolution.
    rig.motor.outA = 1.0f;
    rig.motor.targetA = 1.001f;
    rig.motor.tick(rig.panel);
    EXPECT_EQ(rig.motor.outA, 1.001f);
    // Without glide the channel follows at once.
    MotorRig plain;
    plain.panel.a[0] = 0.75f;
    plain.start();
    plain.run(1);
    EXPECT_EQ(plain.motor.outA, 0.5f);
}

TEST(MotorGlide, LongGlideEndsWithASnap)
{
    MotorRig rig;
    rig.panel.portA = 1.0f;
    rig.panel.a[0] = 1.0f;
    rig.block();
    rig.motor.refresh(rig.panel);
    rig.motor.targetA = 1.0f;
    int64_t n = 0;
    float before = 0.0f;
    while (rig.motor.outA != 1.0f && n < 48000 * 60) {
        before = rig.motor.outA;
        rig.motor.tick(rig.panel);
        ++n;
    }
    EXPECT_GT(n, 48000 * 5); // seconds
    EXPECT_LT(n, 48000 * 60);
    EXPECT_GT(1.0f - before, 0.0005f); // the last move jumps a few millivolts
    EXPECT_LT(1.0f - before, 0.01f);
}

TEST(MotorValues, RowValuesToVolts)
{
    MotorRig rig;
    tvinne::Panel& p = rig.panel;
    p.a[0] = 0.5f;
    p.a[1] = 0.0f;
    p.a[2] = 1.0f;
    p.a[3] = 0.75f;
    p.a[4] = -0.2f;
    p.a[5] = 1.3f;
    EXPECT_EQ(rig.motor.stegA(p, 0), 0.0f);
    EXPECT_EQ(rig.motor.stegA(p, 1), -1.0f);
    EXPECT_EQ(rig.motor.stegA(p, 2), 1.0f);
    EXPECT_EQ(rig.motor.stegA(p, 3), 0.5f);
    EXPECT_EQ(rig.motor.stegA(p, 4), -1.0f);
    EXPECT_EQ(rig.motor.stegA(p, 5), 1.0f);
    EXPECT_EQ(rig.motor.stegA(p, 15), 0.5f); // 3x12 reads step mod 12
    p.range5 = true;
    EXPECT_EQ(rig.motor.stegA(p, 3), 2.5f);
    p.mode = 4;
    p.b[3] = 0.25f;
    EXPECT_EQ(rig.motor.stegA(p, 15), -2.5f); // 1x24: steps 13..24 are row B
    rig.motor.creepA[3] = 0.25f;
    p.range5 = false;
    EXPECT_EQ(rig.motor.stegA(p, 3), 1.0f);
}

TEST(MotorValues, ChannelsBAndCFollowTheirRows)
{
    MotorRig rig;
    rig.panel.b[1] = 1.0f;
    rig.panel.c[1] = 0.2f;
    rig.start();
    rig.run(6001);
    EXPECT_EQ(rig.motor.targetB, 1.0f);
    EXPECT_EQ(rig.motor.voltsC, 5.0f * 0.2f);
    EXPECT_EQ(rig.at(Ev::BStep), rig.at(Ev::Trigger));
    EXPECT_EQ(rig.at(Ev::CStep), rig.at(Ev::Trigger));
}

TEST(MotorValues, OneByTwentyFourChannelBCarriesTheSeries)
{
    MotorRig rig;
    rig.panel.mode = 4;
    rig.panel.b[0] = 1.0f; // step 13
    rig.panel.vaxelB = 8;  // row B has no gear of its own here
    rig.start();
    rig.run(12 * 6000 + 1);
    EXPECT_EQ(rig.at(Ev::BStep), rig.at(Ev::Trigger));
    EXPECT_EQ(rig.triggeredSteps().back(), 13);
    EXPECT_EQ(rig.motor.targetA, 1.0f);
    EXPECT_EQ(rig.motor.targetB, 1.0f);
}

TEST(MotorGears, RowsMoveUnderTheirGear)
{
    struct Case { int vaxel; int langd; int64_t samples; std::vector<int64_t> at; std::vector<int> pos; };
    const Case cases[] = {
        // 2:1: at the trigger and again half way through the step.
        {8, 12, 12000, {0, 3000, 6000, 9000}, {0, 1, 2, 3}},
        // 1:2: every second trigger.
        {4, 12, 24001, {0, 12000, 24000}, {0, 1, 2}},
        // 3:2: one and two moves per step in turn, spread over the step.
        {7, 12, 12001, {0, 4000, 8000, 12000}, {0, 1, 2, 3}},
        // 2:1 on a row of five.
        {8, 5, 18000, {0, 3000, 6000, 9000, 12000, 15000}, {0, 1, 2, 3, 4, 0}},
    };
    for (const Case& c : cases) {
        MotorRig rig;
        rig.panel.vaxelB = c.vaxel;
        rig.panel.langdB = c.langd;
        rig.start();
        rig.run(c.samples);
        EXPECT_EQ(rig.at(Ev::BStep), c.at) << c.vaxel;
        EXPECT_EQ(rig.positions(Ev::BStep), c.pos) << c.vaxel;
    }
}

TEST(MotorGears, ShortenedLengthTakesEffectAtOnce)
{
    MotorRig rig;
    rig.panel.vaxelC = 1; // 1:1 geared, counts its own positions
    rig.start();
    rig.run(8 * 6000 + 10);
    EXPECT_EQ(rig.motor.gearIdxC, 8);
    rig.panel.langdC = 3;
    rig.run(1);
    EXPECT_EQ(rig.motor.gearIdxC, 8 % 3);
    rig.run(6000);
    EXPECT_LT(rig.motor.gearIdxC, 3);
}

TEST(MotorStartStop, SteppedModesIgnoreItAndRequestsPlayFromStepOne)
{
    MotorRig rig;
    rig.panel.mode = 3;
    rig.start();
    EXPECT_FALSE(rig.motor.running);
    rig.run(20000);
    EXPECT_TRUE(rig.events.empty());
    EXPECT_EQ(rig.stepThrough(3), (std::vector<int>{1, 2, 3}));
    EXPECT_FALSE(rig.motor.running);
}

TEST(MotorStartStop, ToggleStopsAndRewinds)
{
    MotorRig rig;
    rig.start();
    rig.run(15000);
    EXPECT_EQ(rig.motor.step, 2);
    rig.motor.startStop(rig.panel);
    EXPECT_FALSE(rig.motor.running);
    EXPECT_EQ(rig.motor.step, 0);
    rig.run(6000);
    EXPECT_EQ(rig.at(Ev::Trigger).size(), 3u);
    rig.motor.startStop(rig.panel);
    rig.run(1);
    EXPECT_EQ(rig.events.back().kind, Ev::GateOpen);
    EXPECT_EQ(rig.triggeredSteps().back(), 1);
}

TEST(MotorStartStop, ReverseRunStartsAtTheEndOfItsLoop)
{
    MotorRig rig;
    rig.deep[0] = 1;
    rig.panel.reset = 5;
    rig.start();
    rig.run(6000 * 5 + 1);
    EXPECT_EQ(rig.triggeredSteps(), (std::vector<int>{4, 3, 2, 1, 4, 3}));
}

TEST(MotorStartStop, FirstStepOnStartStopInStopsAtOnce)
{
    MotorRig rig;
    rig.panel.k[0] = 2;
    rig.start();
    rig.motor.targetA = 1.0f; // a glide would move outA
    EXPECT_FALSE(rig.motor.tick(rig.panel));
    EXPECT_FALSE(rig.motor.running);
    EXPECT_FALSE(rig.motor.started);
    EXPECT_EQ(rig.motor.outA, 0.0f);
}

TEST(MotorDrift, ColdStartFigures)
{
    MotorRig rig;
    rig.panel.kall = 1.0f;
    EXPECT_NEAR(rig.motor.drift(rig.panel, 0), 0.25 * (1 + 0.4 * std::sin(1.0)), 1e-6);
    EXPECT_NEAR(rig.motor.drift(rig.panel, 0), 0.334, 0.0005);
    EXPECT_NEAR(rig.motor.drift(rig.panel, 1), 0.341, 0.0005);
    rig.motor.elapsed = 600.0;
    EXPECT_LT(std::fabs(rig.motor.drift(rig.panel, 0)), 0.0001);
    rig.panel.kall = 0.0f;
    rig.motor.elapsed = 0.0;
    EXPECT_EQ(rig.motor.drift(rig.panel, 0), 0.0f);
    // The drift clock counts seconds of ticks.
    MotorRig clock;
    clock.run(48000);
    EXPECT_NEAR(clock.motor.elapsed, 1.0, 1e-9);
}

// The drift is the formula with the C library's sines, to the bit, at any time of the clock
// and any amount: early and late, past where the quick sines stop, at amounts that make the
// value tiny, and a fine walk through the stretch where the sum comes nearest to zero for its
// size (t about 369.9 s), where the float lies closest to its rounding edges.
TEST(MotorDrift, TheValueIsTheFormulaToTheBit)
{
    const auto formel = [](double t, int ch, float kall) {
        const double c = 1.37 * ch;
        const double e = std::exp(-t / 30.0);
        const double slow = 0.25 * e * (0.6 * std::sin(0.23 * t + c) + 0.4 * std::sin(0.071 * t + 2.0 * c + 1.0) + 1.0);
        const double fast = 0.015 * e * (0.5 * std::sin(1.9 * t + c) + 0.5 * std::sin(0.61 * t + 3.1 * c));
        return (float) ((slow + fast) * kall);
    };
    MotorRig rig;
    std::vector<double> tider;
    for (double t = 0.0; t < 600.0; t += 1.0 / 4800.0)
        tider.push_back(t);
    for (double t = 369.0; t < 371.0; t += 1.0 / 480000.0)
        tider.push_back(t);
    for (int i = 0; i < 200000; ++i)
        tider.push_back(std::ldexp(1.0 + (i % 997) / 997.0, i % 24)); // up to 16.7 million seconds
    int olika = 0;
    for (const float kall : {1.0f, 0.37f, 1e-3f, 1e-30f}) {
        rig.panel.kall = kall;
        for (size_t i = 0; i < tider.size(); i += (kall == 1.0f ? 1 : 7)) {
            rig.motor.elapsed = tider[i];
            for (const int ch : {0, 1}) {
                const float v = rig.motor.drift(rig.panel, ch);
                const float want = formel(tider[i], ch, kall);
                if (std::memcmp(&v, &want, sizeof v) != 0 && ++olika < 10)
                    ADD_FAILURE() << "t " << tider[i] << " channel " << ch << " amount " << kall << ": " << v << " not " << want;
            }
        }
    }
    EXPECT_EQ(olika, 0);
    // Asked again at the same moment with another amount, it answers for that amount.
    rig.motor.elapsed = 3.0;
    rig.panel.kall = 1.0f;
    const float hel = rig.motor.drift(rig.panel, 1);
    rig.panel.kall = 0.5f;
    EXPECT_EQ(rig.motor.drift(rig.panel, 1), formel(3.0, 1, 0.5f));
    EXPECT_NE(rig.motor.drift(rig.panel, 1), hel);
}

TEST(MotorResets, StopFullResetAndCreepClear)
{
    MotorRig rig;
    rig.panel.kryp = 1.0f;
    rig.start();
    rig.run(12 * 6000 + 10);
    ASSERT_NE(rig.motor.creepA[0], 0.0f);
    const uint64_t rngBefore = rig.motor.rng;
    rig.motor.stoppa();
    EXPECT_FALSE(rig.motor.running);
    EXPECT_NE(rig.motor.creepA[0], 0.0f);
    EXPECT_EQ(rig.motor.rng, rngBefore);
    rig.motor.hem();
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(rig.motor.creepA[i] == 0 && rig.motor.creepB[i] == 0 && rig.motor.creepC[i] == 0 && rig.motor.creepTid[i] == 0);
    rig.motor.elapsed = 5.0;
    rig.motor.outA = 1.0f;
    rig.motor.nollstall();
    EXPECT_EQ(rig.motor.elapsed, 0.0);
    EXPECT_EQ(rig.motor.outA, 0.0f);
    EXPECT_EQ(rig.motor.gateLength, 0);
    EXPECT_EQ(rig.motor.rng, rngBefore);
}

TEST(MotorInput, OutOfRangeFieldsNeverLeaveTheRows)
{
    // Values a host-grid placement or a corrupt setting could write; the run must stay inside.
    struct Case { int startStep, reset, langd, mode, k, vaxel; };
    const Case cases[] = {
        {40, 0, 12, 1, 0, 0}, {-7, 0, 12, 4, 0, 0}, {3, 99, 12, 1, 0, 0}, {3, -4, 12, 4, 0, 0},
        {0, 0, 0, 1, 0, 8}, {0, 0, -3, 1, 0, 8}, {0, 0, 40, 1, 0, 8}, {0, 0, 12, 1, 7, 0}, {0, 0, 12, 1, 0, 20},
    };
    for (const Case& c : cases) {
        for (int dir = 0; dir <= 5; ++dir) {
            MotorRig rig;
            rig.deep[0] = dir;
            rig.panel.reset = c.reset;
            rig.panel.langdB = rig.panel.langdC = c.langd;
            rig.panel.mode = c.mode;
            for (int& k : rig.panel.k) k = c.k;
            rig.panel.vaxelB = rig.panel.vaxelC = c.vaxel;
            rig.start();
            rig.motor.startStep = c.startStep;
            rig.run(6000 * 30);
            EXPECT_GE(rig.motor.step, 0);
            EXPECT_LT(rig.motor.step, 24);
            EXPECT_GE(rig.motor.gearIdxB, 0);
            EXPECT_LT(rig.motor.gearIdxB, 12);
            EXPECT_GE(rig.motor.gearIdxC, 0);
            EXPECT_LT(rig.motor.gearIdxC, 12);
        }
    }
}
