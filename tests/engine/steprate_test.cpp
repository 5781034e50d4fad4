// Step rate, step time and glide coefficients.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "tests/engine/driver.h"

using tvinne::Motor;
using tvinne::Panel;
using tvtest::defaultPanel;

TEST(SynkIndex, SpeedSelectsDivisionByEighths)
{
    // The index is the whole part of speed * 8, held to 0..7: 0.124 gives 0.992 and so 0, 0.7
    // gives 5.6 and so 5, and 1.0 would give 8 but stays at 7. NaN ends at 0.
    struct Case { float speed; int index; };
    const Case cases[] = {
        {0.0f, 0}, {0.124f, 0}, {0.125f, 1}, {0.7f, 5}, {0.875f, 7}, {1.0f, 7}, {-0.1f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0}, {std::numeric_limits<float>::infinity(), 7},
    };
    for (const Case& c : cases) EXPECT_EQ(tvinne::synkIndex(c.speed), c.index) << c.speed;
    EXPECT_STREQ(tvinne::kSynkNamn[tvinne::synkIndex(0.7f)], "1/16");
}

TEST(StepHz, SyncedAndFreeBaseRates)
{
    Motor m;
    Panel p = defaultPanel();
    EXPECT_EQ(m.stepHz(p), 8.0); // 120 BPM, 1/16

    // Without sync the rate is 0.25 * 120^speed and the tempo plays no part: 0.25 Hz at 0, 30 Hz
    // at 1, about 2.739 Hz at 0.5. A speed below 0 counts as 0.
    p.synk = false;
    struct Case { float speed; double hz; };
    const Case cases[] = {
        {0.0f, 0.25}, {1.0f, 30.0}, {-0.1f, 0.25}, {0.7f, 0.25 * std::pow(120.0, (double) 0.7f)},
    };
    for (const Case& c : cases) {
        p.speed = c.speed;
        EXPECT_DOUBLE_EQ(m.stepHz(p), c.hz) << c.speed;
    }
    p.speed = 0.5f;
    EXPECT_NEAR(m.stepHz(p), 2.739, 0.001);
    p.speed = 0.7f;
    EXPECT_NEAR(m.stepHz(p), 7.135, 0.001);
}

TEST(StepHz, ClockInputsAndPatchedSource)
{
    Motor m;
    Panel p = defaultPanel();
    struct Case {
        const char* what;
        int source, ctill;
        float lin, x2, d2, depth, a, b, c;
        bool fine;
        double factor;
    };
    // The factor on the 8 Hz base is (1 + LIN / 5) * 2^(x2 - d2), in volts. The source, times its
    // depth, is added to the input ctill names: 1 LIN, 2 x2, 3 /2, and 0 none. Source 0 reads C, 1
    // A, 2 B and 3 A+B, where fine shrinks B to a twelfth. A negative sum counts as 0.
    const Case cases[] = {
        {"unpatched source", 0, 0, 0, 0, 0, 1, 0, 0, 5, false, 1.0},
        {"LIN IN knob 5 V", 0, 0, 5, 0, 0, 1, 0, 0, 0, false, 2.0},
        {"LIN IN + C 5 V", 0, 1, 5, 0, 0, 1, 0, 0, 5, false, 3.0},
        {"x2 knob 1 V", 0, 0, 0, 1, 0, 1, 0, 0, 0, false, 2.0},
        {"/2 knob 1 V", 0, 0, 0, 0, 1, 1, 0, 0, 0, false, 0.5},
        {"/2 + C 5 V at half depth", 0, 3, 0, 0, 0, 0.5f, 0, 0, 5, false, std::pow(2.0, -2.5)},
        {"source A below 0", 1, 1, 0, 0, 0, 1, -1, 0, 0, false, 1.0},
        {"source B 1 V", 2, 2, 0, 0, 0, 1, 0, 1, 0, false, 2.0},
        {"A+B fine", 3, 1, 0, 0, 0, 1, 1, 1, 0, true, 1.0 + (double) (1.0f + 1.0f / 12.0f) / 5.0},
        {"A+B plain", 3, 1, 0, 0, 0, 1, 1, 1, 0, false, 1.4},
    };
    for (const Case& c : cases) {
        p.clockSource = c.source;
        p.ctill = c.ctill;
        p.lin = c.lin;
        p.x2 = c.x2;
        p.d2 = c.d2;
        p.clockDepth = c.depth;
        p.fine = c.fine;
        m.targetA = c.a;
        m.targetB = c.b;
        m.voltsC = c.c;
        EXPECT_DOUBLE_EQ(m.stepHz(p), 8.0 * c.factor) << c.what;
    }
    // x2 at 5 V plus C at 5 V: x1024, then held at 2000 Hz.
    p.clockSource = 0;
    // The last case left lin and d2 at 0, so x2 acts alone: 5 + 5 V makes 8 * 1024 = 8192 Hz
    // before the ceiling.
    p.ctill = 2;
    p.x2 = 5.0f;
    p.clockDepth = 1.0f;
    m.voltsC = 5.0f;
    EXPECT_EQ(m.stepHz(p), 2000.0);
    // Sums above 10 V are held at 10.
    p.x2 = 0.0f;
    p.d2 = 5.0f;
    p.ctill = 3;
    m.voltsC = 5.0f;
    EXPECT_EQ(m.stepHz(p), 0.01); // 8 / 1024 is below the floor
}

TEST(StepHz, GridModeTakesTheBaseRateUnmodulated)
{
    Motor m;
    Panel p = defaultPanel();
    p.gridMode = true;
    // LIN at 5 V would double the rate, the step time would halve it and the tempo factor would
    // triple it; in grid mode both stepHz and refresh must ignore them all.
    p.lin = 5.0f;
    p.tidPa = true;
    p.tidLas = false;
    p.tid[0] = 1.0f;
    m.tempoFactor = 3.0;
    EXPECT_EQ(m.stepHz(p), 8.0);
    m.refresh(p);
    EXPECT_EQ(m.phaseInc, 8.0 / 48000.0);
    // A stopped tempo shows two floors: in grid mode stepHz returns a plain 0 and refresh raises
    // it to 0.005 Hz, while outside grid mode stepHz itself stops at 0.01 Hz.
    p.bpm = 0.0;
    EXPECT_EQ(m.stepHz(p), 0.0);
    m.refresh(p);
    EXPECT_EQ(m.phaseInc, 0.005 / 48000.0);
    p.gridMode = false;
    EXPECT_EQ(m.stepHz(p), 0.01);
}

TEST(TidFaktor, StepFactorsAndLoopNormalisation)
{
    Motor m;
    Panel p = defaultPanel();
    EXPECT_EQ(m.tidFaktor(p, 0), 1.0);
    // With tidLas off the factor is 2^(2t - 1), t being held to 1 at most: 0 gives 0.5, 0.5 gives
    // 1 and 1 gives 2.
    p.tidPa = true;
    p.tidLas = false;
    p.tid[0] = 0.0f;
    p.tid[1] = 1.0f;
    EXPECT_EQ(m.tidFaktor(p, 0), 0.5);
    EXPECT_EQ(m.tidFaktor(p, 1), 2.0);
    EXPECT_EQ(m.tidFaktor(p, 13), 2.0); // second half of the 1x24 layouts reads steps 1..12
    p.tid[2] = 1.7f;
    EXPECT_EQ(m.tidFaktor(p, 2), 2.0);
    p.tid[2] = 0.5f;
    // The creep is added to the knob before the power is taken: 0.5 + 0.25 gives 2^0.5.
    m.creepTid[2] = 0.25f;
    EXPECT_EQ(m.tidFaktor(p, 2), std::sqrt(2.0));
    m.creepTid[2] = 0.0f;

    // With tidLas on, each factor is multiplied by the count of steps in the loop over the sum of
    // their factors, so the loop keeps its total length. Twelve steps at 2 give 2 * 12 / 24 = 1.
    p.tidLas = true;
    for (float& t : p.tid) t = 1.0f;
    EXPECT_EQ(m.tidFaktor(p, 4), 1.0);

    // RESET at step 5 counts steps 1..4; with step 3 on STEP IN, steps 1, 2 and 4.
    for (float& t : p.tid) t = 0.5f;
    p.tid[0] = 1.0f;
    p.reset = 5;
    // Step 1 gets 1.6 and the other three 0.8 each, together 4 steps' time again.
    EXPECT_EQ(m.tidFaktor(p, 0), 2.0 * 4 / (2.0 + 1 + 1 + 1));
    p.k[2] = 1;
    EXPECT_EQ(m.tidFaktor(p, 0), 2.0 * 3 / (2.0 + 1 + 1));
    // START/STOP IN on step 1: nothing counts, the factor is 0 and refresh takes it as 0.05.
    p.k[2] = 0;
    p.k[0] = 2;
    EXPECT_EQ(m.tidFaktor(p, 0), 0.0);
    m.refresh(p);
    EXPECT_EQ(m.phaseInc, 8.0 / 0.05 / 48000.0);
}

TEST(Refresh, GlideCoefficients)
{
    Motor m;
    Panel p = defaultPanel();
    // 0.001 is still no glide: the coefficient 1 reaches the target in one sample. Just above it
    // the exponential formula takes over.
    p.portA = 0.001f;
    p.portB = 0.0011f;
    m.refresh(p);
    EXPECT_EQ(m.glideA, 1.0f);
    EXPECT_LT(m.glideB, 1.0f);

    p.portA = 1.0f;
    p.portB = 0.5f;
    m.refresh(p);
    // The time constant is 1.5 * port^2 + 0.002 seconds, 1.502 s at full and 0.377 s at half.
    // expm1 keeps the digits that 1 - exp(x) would lose for so small an x.
    EXPECT_EQ(m.glideA, (float) -std::expm1(-1.0 / (1.502 * 48000.0)));
    EXPECT_NEAR(m.glideA, 1.39e-5, 0.01e-5);
    EXPECT_EQ(m.glideB, (float) -std::expm1(-1.0 / ((1.5 * 0.5 * 0.5 + 0.002) * 48000.0)));
}

TEST(Refresh, RateFactorsAndClamp)
{
    Motor m;
    Panel p = defaultPanel();
    m.tempoFactor = 1.5;
    p.tidPa = true;
    p.tidLas = false;
    p.tid[0] = 1.0f;
    m.refresh(p);
    // The step factor is a duration and divides the rate, the tempo factor multiplies it: 8 / 2 *
    // 1.5 = 6 Hz.
    EXPECT_EQ(m.phaseInc, 8.0 / 2.0 * 1.5 / 48000.0);
    // The 2000 Hz ceiling must hold after the factors too, since stepHz alone returns only 8 here.
    m.tempoFactor = 1e9;
    m.refresh(p);
    EXPECT_EQ(m.phaseInc, 2000.0 / 48000.0);
}
