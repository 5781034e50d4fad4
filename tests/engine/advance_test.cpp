// Step advance: directions, RESET, cables, one-shot ends, creep and the motor's generator.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/driver.h"

using tvtest::Ev;
using tvtest::MotorRig;
using tvtest::XorShift64;

namespace {

// Steps played (1-based) by a continuous run over n steps of 6000 samples.
std::vector<int> play(MotorRig& rig, int n)
{
    // The first step sounds at sample 0 and the next ones 6000 apart. Stopping one sample short of
    // n * 6000 gives exactly n steps and keeps step n + 1 out.
    rig.start();
    rig.run((int64_t) n * 6000 - 1);
    return rig.triggeredSteps();
}

} // namespace

TEST(MotorGenerator, XorShift64SequenceFromTheSeed)
{
    // Exact float equality is intended: a change in the generator or its scaling would alter every
    // random run.
    tvinne::Motor m;
    const float first[4] = {0.7195882797241211f, -0.21139734983444214f, -0.038824260234832764f, -0.6221002340316772f};
    for (float f : first) EXPECT_EQ(m.draw(), f);
    // The state after four draws shows that each draw moves the generator on just once.
    EXPECT_EQ(m.rng, 0x305f050c368dcc74ull);
    XorShift64 ref;
    tvinne::Motor fresh;
    for (int i = 0; i < 10000; ++i) ASSERT_EQ(fresh.draw(), ref.next()) << i;
}

TEST(StepAdvance, DirectionsAndLoops)
{
    struct Case {
        const char* what;
        int direction, mode, reset;
        std::vector<int> steps;
    };
    // RESET n loops over steps 1 to n - 1, so 5 gives a loop of four. The pendulum does not repeat
    // its end steps: 4 is followed by 3, and 1 by 2.
    const Case cases[] = {
        {"forward 3x12", 0, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1, 2}},
        {"forward 1x24 reset 5", 0, 4, 5, {1, 2, 3, 4, 1, 2, 3, 4, 1}},
        {"forward 1x24", 0, 4, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 1}},
        {"reset 2 is a one-step loop", 0, 1, 2, {1, 1, 1, 1}},
        {"reset 1 acts as none", 0, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1}},
        {"reverse", 1, 1, 0, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 12, 11}},
        {"pendulum, loop of 4", 2, 1, 5, {1, 2, 3, 4, 3, 2, 1, 2, 3, 4, 3}},
        {"pendulum, 12", 2, 1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 2}},
        {"pendulum, loop of 1", 2, 1, 2, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        MotorRig rig;
        rig.deep[0] = c.direction;
        rig.panel.mode = c.mode;
        rig.panel.reset = c.reset;
        EXPECT_EQ(play(rig, (int) c.steps.size()), c.steps) << c.what;
    }
}

TEST(StepAdvance, RandomAndWalkAreReproducibleFromAFreshMotor)
{
    for (int direction : {3, 4}) {
        for (int reset : {0, 7}) {
            MotorRig rig;
            rig.deep[0] = direction;
            rig.panel.reset = reset;
            // The loop length: RESET 7 leaves six steps, no RESET all twelve.
            const int e = reset ? reset - 1 : 12;
            XorShift64 ref;
            // Step 1 is played without a draw, so the reference generator starts with the second
            // step.
            std::vector<int> expected{1};
            int n = 0;
            for (int i = 1; i < 40; ++i) {
                const float u = ref.next();
                // Maps -1..1 onto the steps, with min guarding the top end. The first draw,
                // 0.7196, with twelve steps gives 10.3, so index 10 and step 11. The walk adds e
                // before the modulo to keep index 0 from going negative.
                if (direction == 3) n = std::min((int) ((u + 1.0f) * 0.5f * (float) e), e - 1);
                else n = u < 0.0f ? (n + e - 1) % e : (n + e + 1) % e;
                expected.push_back(n + 1);
            }
            EXPECT_EQ(play(rig, 40), expected) << direction << " " << reset;
        }
    }
    // The first draw of a fresh motor is positive, so a walk from step 1 goes to 2; the
    // second is negative: back to 1, and the third, negative again, wraps to 12.
    MotorRig walk;
    walk.deep[0] = 4;
    EXPECT_EQ(play(walk, 4), (std::vector<int>{1, 2, 1, 12}));
}

TEST(StepAdvance, Cables)
{
    {
        MotorRig rig; // step 5 to STEP IN is skipped
        // The array counts from 0, so k[4] is step 5. The value 1 means STEP IN and 2 START/STOP
        // IN.
        rig.panel.k[4] = 1;
        EXPECT_EQ(play(rig, 13), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 1, 2}));
    }
    {
        MotorRig rig; // every step to STEP IN: 25 skipped candidates, then the motor stops
        for (int& k : rig.panel.k) k = 1;
        rig.start();
        rig.run(100);
        EXPECT_TRUE(rig.at(Ev::Trigger).empty());
        EXPECT_FALSE(rig.motor.running);
        EXPECT_FALSE(rig.motor.started);
    }
    {
        MotorRig rig; // step 1 to START/STOP IN: a run from step 6 stops on its way back
        rig.panel.k[0] = 2;
        // With a 2:1 gear the B index has moved away from 0 by the time the run stops, so the zero
        // checked below proves a reset.
        rig.panel.vaxelB = 8;
        rig.start();
        // Zero-based, so 5 is step 6. It is set between start and the first run, before a step has
        // been played.
        rig.motor.startStep = 5;
        rig.run(8 * 6000);
        EXPECT_EQ(rig.triggeredSteps(), (std::vector<int>{6, 7, 8, 9, 10, 11, 12}));
        // Steps 6 to 12 each last their full 6000 samples; the stop falls where step 1 would have
        // begun.
        EXPECT_EQ(rig.at(Ev::Stopped), (std::vector<int64_t>{7 * 6000}));
        EXPECT_EQ(rig.motor.step, 0);
        EXPECT_EQ(rig.motor.gearIdxB, 0);
        EXPECT_FALSE(rig.motor.running);
    }
    {
        MotorRig rig; // a patched first step: the run begins on the step after it
        rig.panel.k[0] = 1;
        EXPECT_EQ(play(rig, 3), (std::vector<int>{2, 3, 4}));
    }
}

TEST(StepAdvance, OneShotRunsEnd)
{
    struct Case {
        const char* what;
        int direction, reset, cable;
        std::vector<int> steps;
    };
    // A one-shot run counts candidates, not sounding steps: with step 6 patched, reverse plays
    // eleven steps and still ends after twelve candidates.
    const Case cases[] = {
        {"forward", 0, 0, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"forward, reset 9", 0, 9, 0, {1, 2, 3, 4, 5, 6, 7, 8}},
        {"reverse stops at the 12th candidate", 1, 0, 0, {12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1}},
        {"skipped candidates count", 1, 0, 6, {12, 11, 10, 9, 8, 7, 5, 4, 3, 2, 1}},
    };
    for (const Case& c : cases) {
        MotorRig rig;
        rig.panel.mode = 2;
        rig.deep[0] = c.direction;
        rig.panel.reset = c.reset;
        if (c.cable) rig.panel.k[c.cable - 1] = 1;
        EXPECT_EQ(play(rig, 20), c.steps) << c.what;
        EXPECT_FALSE(rig.motor.running) << c.what;
        EXPECT_EQ(rig.at(Ev::Stopped).size(), 1u) << c.what;
    }
    // Moved by requests, a one-shot motor is not running and wraps instead.
    MotorRig stepped;
    stepped.panel.mode = 5;
    stepped.block();
    // Two requests more than the 24 steps, to see the wrap to 1 and the step after it.
    const auto steps = stepped.stepThrough(26);
    EXPECT_EQ(steps[23], 24);
    EXPECT_EQ(steps[24], 1);
    EXPECT_EQ(steps[25], 2);
}

TEST(StepAdvance, ReverseRequestsStartAtTheLoopEnd)
{
    MotorRig rig;
    rig.panel.mode = 0;
    rig.deep[0] = 1;
    rig.panel.reset = 5;
    rig.block();
    // RESET 5 leaves steps 1 to 4, and the first reverse request plays the last of them instead of
    // moving on from step 1.
    EXPECT_EQ(rig.stepThrough(6), (std::vector<int>{4, 3, 2, 1, 4, 3}));
}

TEST(Creep, RunsAtEachLoopWrapWithFortyEightDrawsInArrayOrder)
{
    MotorRig rig;
    rig.panel.kryp = 0.5f;
    rig.start();
    // Ends just after step 12 has begun, the last moment before the first wrap.
    rig.run(11 * 6000 + 10);
    EXPECT_EQ(rig.motor.rng, 0x9E3779B97F4A7C15ull); // no wrap yet, no draws
    rig.run(6000);                                   // 12 -> 1

    XorShift64 ref;
    // Per array, s scales the random push and m is the limit, both halved by kryp at 0.5.
    const float s[4] = {0.003f, 0.014f, 0.025f, 0.04f};
    const float m[4] = {0.01f, 0.045f, 0.08f, 0.15f};
    const float* got[4] = {rig.motor.creepA, rig.motor.creepB, rig.motor.creepC, rig.motor.creepTid};
    for (int a = 0; a < 4; ++a) {
        // All twelve values of one array are drawn before the next array starts, so changing the
        // order in the motor changes every value after the first.
        for (int i = 0; i < 12; ++i) {
            const float u = ref.next();
            const float lim = 0.5f * m[a];
            // The zero is the previous creep value, which decays by 0.93 at each pass; this is the
            // first pass, so only the push is left.
            const float w = std::max(-lim, std::min(lim, u * (0.5f * s[a]) + 0.0f * 0.93f));
            EXPECT_EQ(got[a][i], w) << a << " " << i;
        }
    }
    // Equal states rule out a draw beyond the 48.
    EXPECT_EQ(rig.motor.rng, ref.x);
}

TEST(Creep, StaysWithinItsLimitsAndDecays)
{
    for (bool range5 : {false, true}) {
        MotorRig rig;
        rig.panel.kryp = 1.0f;
        rig.panel.reset = 2; // creep at every step
        rig.panel.range5 = range5;
        rig.panel.speed = 1.0f;
        rig.start();
        float peak[4] = {};
        for (int n = 0; n < 2000; ++n) {
            rig.run(1500);
            const float* w[4] = {rig.motor.creepA, rig.motor.creepB, rig.motor.creepC, rig.motor.creepTid};
            for (int a = 0; a < 4; ++a)
                for (int i = 0; i < 12; ++i) peak[a] = std::max(peak[a], std::fabs(w[a][i]));
        }
        // On the 5 V range A may creep only a fifth as far along its scale.
        EXPECT_LE(peak[0], range5 ? 0.002f : 0.01f);
        EXPECT_LE(peak[1], 0.045f);
        EXPECT_LE(peak[2], 0.08f);
        EXPECT_LE(peak[3], 0.15f);
        // The limits alone would also pass if nothing moved.
        EXPECT_GT(peak[1], 0.02f); // it does move
    }
}

TEST(Creep, OffTakesNoDraws)
{
    MotorRig rig;
    rig.deep[0] = 3;
    rig.start();
    // Thirty steps fit, but the change at sample 180000 falls just outside the run, which leaves
    // 29 changes.
    rig.run(30 * 6000);
    XorShift64 ref;
    for (int i = 0; i < 29; ++i) ref.next(); // one per step change
    EXPECT_EQ(rig.motor.rng, ref.x);
}

TEST(StepAdvance, GearChangedWhileRunningCarriesItsFraction)
{
    MotorRig rig;
    rig.panel.vaxelB = 4; // 1:2 leaves half a position after the first step change
    rig.start();
    // One sample past 6000, so that the first step change is included.
    rig.run(6001);
    EXPECT_EQ(rig.motor.gearFracB, 0.5);
    rig.panel.vaxelB = 7; // 3:2: 1.5 + 0.5 = two positions at the next change
    // Only the movement is compared, so the check does not depend on where the index stood. Had
    // the change of gear dropped the half, B would move one position and leave 0.5 behind.
    const int before = rig.motor.gearIdxB;
    rig.run(6000);
    EXPECT_EQ(rig.motor.gearFracB, 0.0);
    EXPECT_EQ(rig.motor.gearIdxB, (before + 2) % 12);
}
