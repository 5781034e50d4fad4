// The performance layer's render: memory in play, morph towards a target, shift and bleed,
// direction, swing, inertia and the variation boost.

#include <cmath>
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "engine/midiengine.h"
#include "engine/performance.h"
#include "tests/engine/driver.h"

using tvinne::kSlotValues;
using tvinne::kStepValues;

namespace {

// A step's ten values as a memory holds them.
struct StepValues {
    // The order is part of the format: store() copies these floats straight into the slot, and the
    // tests fill them by position. The on switch and the whole numbers are floats as well, so a
    // morph can pass through values in between.
    float a, b, c, slap, tid, on, chance, ratchet, everyN, channel;
};

// Holds the three parties to a render: `perf` with the settings and memories, `engine` whose deep
// settings are written, and `panel`, which receives the panel to be played.
struct Rig {
    std::unique_ptr<tvinne::Performance> perf = std::make_unique<tvinne::Performance>();
    std::unique_ptr<tvinne::MidiEngine> engine = std::make_unique<tvinne::MidiEngine>();
    tvinne::Panel panel;

    // A panel with distinct values per step, so any move between steps shows.
    Rig()
    {
        tvinne::Panel& p = perf->base;
        // The defaults come first so that fields not set below have known values.
        p = tvtest::defaultPanel();
        for (int i = 0; i < 12; ++i) {
            p.a[i] = 0.05f + 0.07f * (float) i;
            p.b[i] = 0.9f - 0.06f * (float) i;
            p.c[i] = 0.3f + 0.05f * (float) i;
            p.slap[i] = 0.02f * (float) i;
            p.tid[i] = 0.4f + 0.01f * (float) i;
            p.on[i] = i % 3 != 1;
        }
        // None of the memory lengths stored in these tests leads to a reset of 4, so a 4 after a
        // render shows that the panel's own reset was kept.
        p.reset = 4;
        p.portA = 0.2f;
        p.portB = 0.7f;
    }

    // Refers to the settings as the user made them. What a render passes on is read from
    // engine->deep instead, so the two can be compared.
    int32_t& d(int i) { return perf->deep[i]; }

    void store(int slot, int32_t length, const StepValues (&steps)[12])
    {
        float v[kSlotValues];
        // Steps lie one after another, ten values each. This relies on StepValues having exactly
        // kStepValues floats.
        for (int i = 0; i < 12; ++i)
            std::memcpy(v + kStepValues * i, &steps[i], sizeof(float) * kStepValues);
        perf->memory[slot].write(v, length);
    }

    // Gives all twelve steps the same values, for tests where the position of a step does not
    // matter.
    void store(int slot, int32_t length, const StepValues& every)
    {
        StepValues steps[12];
        for (auto& s : steps) s = every;
        store(slot, length, steps);
    }

    void render() { perf->render(panel, *engine); }
};

// A memory whose values differ from the rig's panel at every step.
void memorySteps(StepValues (&steps)[12])
{
    // The whole numbers stay inside their ranges, so they come back unchanged: chance runs from 0
    // to 99, ratchet from 1 to 8 and round again, every N from 16 down to 5, and channel from 0 to
    // 11.
    for (int i = 0; i < 12; ++i)
        steps[i] = {0.95f - 0.05f * (float) i, 0.1f + 0.04f * (float) i, 0.8f, 0.5f, 0.25f,
                    i % 2 == 0 ? 1.0f : 0.0f, (float) (9 * i), (float) (1 + i % 8), (float) (16 - i),
                    (float) i};
}

// Many results are compared bit for bit, so this form must stay as it is. Writing it as s * (1 -
// e) + t * e could round differently.
float mix(float s, float t, float e) { return s + (t - s) * e; }

// Direction, swing, portA and portB are not compared here. Tests that care about them check them
// separately.
void expectPanelsEqual(const tvinne::Panel& x, const tvinne::Panel& y)
{
    EXPECT_EQ(x.gridMode, y.gridMode);
    EXPECT_EQ(x.mode, y.mode);
    EXPECT_EQ(x.reset, y.reset);
    EXPECT_EQ(x.speed, y.speed);
    EXPECT_EQ(x.duty, y.duty);
    EXPECT_EQ(x.range5, y.range5);
    EXPECT_EQ(x.slapPa, y.slapPa);
    EXPECT_EQ(x.tidPa, y.tidPa);
    EXPECT_EQ(x.vaxelB, y.vaxelB);
    EXPECT_EQ(x.langdC, y.langdC);
    EXPECT_EQ(x.kryp, y.kryp);
    EXPECT_EQ(x.bpm, y.bpm);
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(x.a[i], y.a[i]) << i;
        EXPECT_EQ(x.b[i], y.b[i]) << i;
        EXPECT_EQ(x.c[i], y.c[i]) << i;
        EXPECT_EQ(x.slap[i], y.slap[i]) << i;
        EXPECT_EQ(x.tid[i], y.tid[i]) << i;
        EXPECT_EQ(x.on[i], y.on[i]) << i;
        EXPECT_EQ(x.k[i], y.k[i]) << i;
    }
}

} // namespace

TEST(PerformanceRender, PanelInPlayPassesBaseAndDeepThrough)
{
    Rig r;
    // Deep setting 0 becomes the panel's direction, and deep setting 1 becomes its swing as a
    // percentage.
    r.d(0) = 2;
    r.d(1) = 37;
    r.d(34 + 3) = 55;
    r.d(46 + 3) = 7;
    r.d(70) = 1;
    r.engine->deep[120] = 9; // stale from a previous block
    r.render();

    tvinne::Panel expected = r.perf->base;
    expected.direction = 2;
    // Kept as a product because 37.0f * 0.01f need not be the same float as 0.37f, and the
    // comparison is exact.
    expected.swing = 37.0f * 0.01f;
    expectPanelsEqual(r.panel, expected);
    EXPECT_EQ(r.panel.direction, 2);
    EXPECT_EQ(r.panel.swing, 37.0f * 0.01f);
    EXPECT_EQ(r.panel.portA, 0.2f);
    EXPECT_EQ(r.panel.portB, 0.7f);
    // Covers the stale value too: the engine's setting 120 has to be overwritten, not merely left
    // alone when nothing changed.
    for (int i = 0; i < 181; ++i) EXPECT_EQ(r.engine->deep[i], r.perf->deep[i]) << i;
}

TEST(PerformanceRender, MemoryInPlayAtMorphZeroPlaysTheMemory)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(2, 5, steps);
    // Memories are numbered from 1 here, and 0 means that the panel is in play. 3 therefore picks
    // slot 2, filled just above.
    r.perf->active = 3;
    r.render();

    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.panel.a[i], steps[i].a) << i;
        EXPECT_EQ(r.panel.b[i], steps[i].b) << i;
        EXPECT_EQ(r.panel.c[i], steps[i].c) << i;
        EXPECT_EQ(r.panel.slap[i], steps[i].slap) << i;
        EXPECT_EQ(r.panel.tid[i], steps[i].tid) << i;
        EXPECT_EQ(r.panel.on[i], i % 2 == 0) << i;
        EXPECT_EQ(r.engine->deep[34 + i], 9 * i) << i;
        EXPECT_EQ(r.engine->deep[46 + i], 1 + i % 8) << i;
        EXPECT_EQ(r.engine->deep[58 + i], 16 - i) << i;
        EXPECT_EQ(r.engine->deep[82 + i], i) << i;
    }
    // Reset names the first step that is not played, so a length of 5 gives 6.
    EXPECT_EQ(r.panel.reset, 6);
    // Both switches are off in the rig's panel. They must be on while a memory plays, or its slap
    // and step times would have no effect.
    EXPECT_TRUE(r.panel.slapPa);
    EXPECT_TRUE(r.panel.tidPa);
}

TEST(PerformanceRender, MemoryLengthSetsReset)
{
    struct Case { int32_t length; int32_t reset; };
    // 13 and 40 are past what a writer may store: the whole row plays.
    const Case cases[] = {{12, 0}, {5, 6}, {1, 2}, {11, 12}, {13, 0}, {40, 0}};
    for (const Case& c : cases) {
        Rig r;
        r.store(0, c.length, StepValues{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, 100, 1, 1, 0});
        r.perf->active = 1;
        r.render();
        EXPECT_EQ(r.panel.reset, c.reset) << c.length;
    }
}

TEST(PerformanceRender, LengthStoredPastTheSlotProtocolStaysInsideTheRows)
{
    // A length written straight into the slot, bypassing write(): nothing reads past step 12.
    struct Case { int32_t length; bool plays; int32_t reset; };
    // A negative length counts as an empty memory, so the panel keeps its reset of 4 and its own
    // row A. 99 is treated as 12, which gives a reset of 0.
    const Case cases[] = {{-3, false, 4}, {99, true, 0}};
    for (const Case& c : cases) {
        Rig r;
        // A regular write first fills in valid values and completes the slot's sequence, so that
        // the length is the only thing out of order.
        r.store(0, 12, StepValues{0.9f, 0.5f, 0.5f, 0, 0.5f, 1, 100, 1, 1, 0});
        r.perf->memory[0].length.store(c.length);
        r.perf->active = 1;
        r.render();
        EXPECT_EQ(r.panel.reset, c.reset) << c.length;
        EXPECT_EQ(r.panel.a[0], c.plays ? 0.9f : r.perf->base.a[0]) << c.length;
    }
}

TEST(PerformanceRender, OutOfRangeMemoryValuesAreRoundedAndClampedIntoTheEngine)
{
    struct Case { StepValues v; int32_t chance, ratchet, everyN, channel; };
    // Values are rounded to the nearest whole number and then held to 0..100 for chance, 1..8 for
    // ratchet, 1..16 for every N and 0..16 for channel. Halves go up: 2.5 gives 3, which rounding
    // to even would not.
    const Case cases[] = {
        {{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, 0, 0, 0, 0}, 0, 1, 1, 0},
        {{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, 100, 100, 100, 100}, 100, 8, 16, 16},
        {{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, 49.5f, 2.5f, 3.49f, 7.5f}, 50, 3, 3, 8},
        {{0.5f, 0.5f, 0.5f, 0, 0.5f, 1, 0.4f, 8.4f, 16.4f, 16.4f}, 0, 8, 16, 16},
    };
    for (const Case& c : cases) {
        Rig r;
        r.store(4, 12, c.v);
        r.perf->active = 5;
        r.render();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(r.engine->deep[34 + i], c.chance);
            EXPECT_EQ(r.engine->deep[46 + i], c.ratchet);
            EXPECT_EQ(r.engine->deep[58 + i], c.everyN);
            EXPECT_EQ(r.engine->deep[82 + i], c.channel);
        }
    }
}

TEST(PerformanceRender, MorphFromMemoryTowardsPanel)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(0, 5, steps);
    r.perf->active = 1;
    // Deep setting 27 names the morph target, with 0 for the panel, and 28 says how far to go in
    // percent.
    r.d(27) = 0;
    for (int i = 0; i < 12; ++i) {
        r.d(34 + i) = 100 - i;
        r.d(46 + i) = 8;
        r.d(58 + i) = 1;
        r.d(82 + i) = 16;
        // Lock has no counterpart in a memory, so it has to reach the engine unchanged at any
        // morph.
        r.d(70 + i) = i % 2;
    }
    const tvinne::Panel& base = r.perf->base;

    for (int morph : {100, 37}) {
        r.d(28) = morph;
        r.render();
        // Worked out as a float division like this because the comparisons below are exact.
        const float e = (float) morph / 100.0f;
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(r.panel.a[i], mix(steps[i].a, base.a[i], e)) << i;
            EXPECT_EQ(r.panel.b[i], mix(steps[i].b, base.b[i], e)) << i;
            EXPECT_EQ(r.panel.c[i], mix(steps[i].c, base.c[i], e)) << i;
            EXPECT_EQ(r.panel.slap[i], mix(steps[i].slap, base.slap[i], e)) << i;
            EXPECT_EQ(r.panel.tid[i], mix(steps[i].tid, base.tid[i], e)) << i;
            EXPECT_EQ(r.engine->deep[70 + i], i % 2) << "Lock never morphs";
        }
        EXPECT_EQ(r.panel.reset, 6) << "the memory's length still sets reset";
        EXPECT_TRUE(r.panel.slapPa);
        EXPECT_TRUE(r.panel.tidPa);
    }

    // At 100 every value is the panel's.
    r.d(28) = 100;
    r.render();
    for (int i = 0; i < 12; ++i) {
        // Compared with a tolerance because s + (t - s) * 1 can miss t by a rounding step. The
        // switches and whole numbers below have to match exactly.
        EXPECT_FLOAT_EQ(r.panel.a[i], base.a[i]);
        EXPECT_FLOAT_EQ(r.panel.tid[i], base.tid[i]);
        EXPECT_EQ(r.panel.on[i], base.on[i]);
        EXPECT_EQ(r.engine->deep[34 + i], 100 - i);
        EXPECT_EQ(r.engine->deep[46 + i], 8);
        EXPECT_EQ(r.engine->deep[58 + i], 1);
        EXPECT_EQ(r.engine->deep[82 + i], 16);
    }
}

TEST(PerformanceRender, TargetTheSameMemoryHoldsItWhateverTheMorph)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(6, 12, steps);
    r.perf->active = 7;
    // Memory in play and target are the same slot. Each value then moves by (t - s) * e = 0, so
    // exact comparison holds at any morph.
    r.d(27) = 7;
    for (int morph : {0, 33, 100}) {
        r.d(28) = morph;
        r.render();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(r.panel.a[i], steps[i].a) << morph;
            EXPECT_EQ(r.panel.tid[i], steps[i].tid) << morph;
            EXPECT_EQ(r.engine->deep[58 + i], 16 - i) << morph;
        }
        EXPECT_EQ(r.panel.reset, 0);
    }
}

TEST(PerformanceRender, PanelMorphsTowardsATargetMemoryOnlyAboveZero)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(1, 3, steps);
    r.d(27) = 2;

    // At 0 a chosen target must have no effect at all, including on the slap and time switches,
    // which stay off.
    r.d(28) = 0;
    r.render();
    expectPanelsEqual(r.panel, r.perf->base);
    EXPECT_FALSE(r.panel.slapPa);
    EXPECT_FALSE(r.panel.tidPa);
    EXPECT_EQ(r.panel.reset, 4);
    for (int i = 0; i < 181; ++i) EXPECT_EQ(r.engine->deep[i], r.perf->deep[i]) << i;

    // Morph 1 moves 1 % of the way and lets the panel's own slap and step times act.
    r.d(28) = 1;
    r.render();
    const tvinne::Panel& base = r.perf->base;
    for (int i = 0; i < 12; ++i) {
        // The direction is the reverse of the test where a memory is in play: here the panel is
        // the starting point and the memory the target.
        EXPECT_EQ(r.panel.a[i], mix(base.a[i], steps[i].a, 0.01f)) << i;
        EXPECT_EQ(r.panel.slap[i], mix(base.slap[i], steps[i].slap, 0.01f)) << i;
    }
    EXPECT_TRUE(r.panel.slapPa);
    EXPECT_TRUE(r.panel.tidPa);
    EXPECT_EQ(r.panel.reset, 4) << "a target's length never sets reset";
}

TEST(PerformanceRender, EmptyOrBusyMemoriesFallBackToThePanel)
{
    // An empty memory in play with an empty target: the panel plays as set.
    {
        Rig r;
        // Slot 3 in play and slot 4 as target have never been written, so both stand for the panel
        // and a morph of 60 moves nothing.
        r.perf->active = 4;
        r.d(27) = 5;
        r.d(28) = 60;
        r.render();
        expectPanelsEqual(r.panel, r.perf->base);
    }
    // A memory in the middle of a write counts as empty for this block.
    {
        Rig r;
        r.store(0, 12, StepValues{0.9f, 0.5f, 0.5f, 0, 0.5f, 1, 100, 1, 1, 0});
        // An odd sequence number marks a write in progress. The reader must not use the values,
        // even though the slot already holds a complete row.
        r.perf->memory[0].seq.fetch_add(1);
        r.perf->active = 1;
        r.render();
        expectPanelsEqual(r.panel, r.perf->base);
        // The second increment makes the number even again, as at the end of a write, and the slot
        // becomes readable.
        r.perf->memory[0].seq.fetch_add(1);
        r.render();
        EXPECT_EQ(r.panel.a[3], 0.9f) << "the next block plays it";
    }
    // A memory in play with an empty target morphs towards the panel.
    {
        Rig r;
        r.store(0, 12, StepValues{0.9f, 0.5f, 0.5f, 0, 0.5f, 1, 100, 1, 1, 0});
        r.perf->active = 1;
        // Target 8 is the empty slot 7, so the panel takes its place and the result lies halfway
        // between 0.9 and the panel's value.
        r.d(27) = 8;
        r.d(28) = 50;
        r.render();
        EXPECT_EQ(r.panel.a[3], mix(0.9f, r.perf->base.a[3], 0.5f));
    }
}

TEST(PerformanceRender, MorphFiguresForSwitchesAndWholeNumbers)
{
    // Panel in play: step on, Chance 0, Ratchet 1, Every N 1, Channel 3; the target holds
    // step off, Chance 100, Ratchet 2, Every N 16, Channel 4.
    struct Case { int32_t morph; bool on; int32_t chance, ratchet, everyN, channel; };
    // At 50, ratchet 1.5 rounds to 2, every N 1 + 15 * 0.5 = 8.5 to 9 and channel 3.5 to 4, and
    // the step is still on at exactly 0.5. At 51 the switch has dropped to 0.49 and is off. At 49,
    // every N is 8.35 and channel 3.49, which round down to 8 and 3.
    const Case cases[] = {
        {50, true, 50, 2, 9, 4},
        {51, false, 51, 2, 9, 4},
        {49, true, 49, 1, 8, 3},
    };
    for (const Case& c : cases) {
        Rig r;
        for (int i = 0; i < 12; ++i) {
            r.perf->base.on[i] = true;
            r.d(34 + i) = 0;
            r.d(46 + i) = 1;
            r.d(58 + i) = 1;
            r.d(82 + i) = 3;
        }
        r.store(3, 12, StepValues{0.5f, 0.5f, 0.5f, 0, 0.5f, 0, 100, 2, 16, 4});
        r.d(27) = 4;
        r.d(28) = c.morph;
        r.render();
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(r.panel.on[i], c.on) << c.morph;
            EXPECT_EQ(r.engine->deep[34 + i], c.chance) << c.morph;
            EXPECT_EQ(r.engine->deep[46 + i], c.ratchet) << c.morph;
            EXPECT_EQ(r.engine->deep[58 + i], c.everyN) << c.morph;
            EXPECT_EQ(r.engine->deep[82 + i], c.channel) << c.morph;
        }
    }
}

TEST(PerformanceRender, ShiftRotatesRowsAndBleedBlendsWithTheStepBefore)
{
    Rig r;
    const tvinne::Panel& base = r.perf->base;

    // Shift A 1: step 2 plays step 1, step 1 plays step 12.
    r.d(2) = 1;
    r.render();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.panel.a[i], base.a[(i + 11) % 12]) << i;
    const tvinne::Panel once = r.panel;

    // Turning back by 11 places in a ring of 12 is the same as turning forward by 1. Negative
    // shifts must wrap and not index below the row.
    r.d(2) = -11;
    r.render();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.panel.a[i], once.a[i]) << i;

    // Shift -1: step 1 plays step 2, step 12 plays step 1.
    r.d(2) = -1;
    r.render();
    for (int i = 0; i < 12; ++i) EXPECT_EQ(r.panel.a[i], base.a[(i + 1) % 12]) << i;

    // Each row has its own shift; slap, time and step on stay at their steps.
    r.d(2) = 0;
    r.d(3) = 5;
    // B moved by 5 reads from i - 5, written (i + 7) % 12 to stay positive. C moved by 11 reads
    // from i - 11, which is i + 1.
    r.d(4) = 11;
    r.render();
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(r.panel.a[i], base.a[i]) << i;
        EXPECT_EQ(r.panel.b[i], base.b[(i + 7) % 12]) << i;
        EXPECT_EQ(r.panel.c[i], base.c[(i + 1) % 12]) << i;
        EXPECT_EQ(r.panel.slap[i], base.slap[i]) << i;
        EXPECT_EQ(r.panel.tid[i], base.tid[i]) << i;
        EXPECT_EQ(r.panel.on[i], base.on[i]) << i;
    }

    // Bleed 100 is the mean with the step before, read from the unshifted row.
    r.d(3) = 0;
    r.d(4) = 0;
    // The factor 0.005 makes 100 a weight of one half, so a step never gets more from its
    // neighbour than from itself.
    r.d(10) = 100;
    r.render();
    EXPECT_FLOAT_EQ(r.panel.a[0], (base.a[0] + base.a[11]) / 2);
    EXPECT_FLOAT_EQ(r.panel.a[5], (base.a[5] + base.a[4]) / 2);

    // Bleed with a shift, bit-exact: copy[j] + ((copy[n] - copy[j]) * w) * 0.005.
    r.d(2) = 3;
    r.d(10) = 30;
    r.render();
    for (int i = 0; i < 12; ++i) {
        // With a shift of 3, step i plays the value from i - 3 and bleeds from i - 4, the
        // neighbour in the unshifted row. Step 1 thus takes step 10 with 15 % of the way to step
        // 9.
        const float cur = base.a[(i + 9) % 12];
        const float prev = base.a[(i + 8) % 12];
        EXPECT_EQ(r.panel.a[i], cur + ((prev - cur) * 30.0f) * 0.005f) << i;
        EXPECT_EQ(r.panel.b[i], base.b[i] + ((base.b[(i + 11) % 12] - base.b[i]) * 30.0f) * 0.005f) << i;
    }
}

TEST(PerformanceRender, ShiftAndBleedActOnTheMorphedRows)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(0, 12, steps);
    r.perf->active = 1;
    r.d(2) = 2;
    r.d(10) = 100;
    r.render();
    for (int i = 0; i < 12; ++i) {
        // The values come from the memory's row and not from the panel, which fixes the order:
        // first the morph, then shift and bleed on its result.
        const float cur = steps[(i + 10) % 12].a;
        const float prev = steps[(i + 9) % 12].a;
        EXPECT_EQ(r.panel.a[i], cur + ((prev - cur) * 100.0f) * 0.005f) << i;
    }
}

TEST(PerformanceRender, InertiaIsAFloorUnderBothGlides)
{
    struct Case { int32_t inertia; float portA, portB; };
    // The rig's panel has PORT-A 0.2 and PORT-B 0.7.
    const Case cases[] = {{0, 0.2f, 0.7f}, {40, 40.0f * 0.01f, 0.7f}, {100, 1.0f, 1.0f}, {20, 0.2f, 0.7f}};
    for (const Case& c : cases) {
        Rig r;
        r.d(7) = c.inertia;
        r.render();
        EXPECT_EQ(r.panel.portA, c.portA) << c.inertia;
        EXPECT_EQ(r.panel.portB, c.portB) << c.inertia;
    }
}

TEST(PerformanceRender, VariationBoostLandsOnEveryBarsThBar)
{
    Rig r;
    // Deep setting 30 is the number of bars between boosts and 31 the size of the boost. With 4,
    // bars 0, 4 and 8 get 30.
    r.d(30) = 4;
    r.d(31) = 30;
    for (int bar = 0; bar <= 9; ++bar) {
        r.perf->bar = bar;
        r.render();
        EXPECT_EQ(r.engine->variationBoost, bar % 4 == 0 ? 30.0f : 0.0f) << bar;
    }
    r.d(31) = 0;
    // Bar 8 is a multiple of 4, so the boost is 0 here because of its size and not because of the
    // bar.
    r.perf->bar = 8;
    r.render();
    EXPECT_EQ(r.engine->variationBoost, 0.0f);

    r.d(30) = 1;
    r.d(31) = 12;
    // With one bar between boosts even bar 7 gets it, since any number is a multiple of 1.
    r.perf->bar = 7;
    r.render();
    EXPECT_EQ(r.engine->variationBoost, 12.0f);

    // A Bars of 0 or below written straight into the record counts as 1, never divides by 0.
    for (int bars : {0, -3}) {
        r.d(30) = bars;
        r.render();
        EXPECT_EQ(r.engine->variationBoost, 12.0f) << bars;
    }
}

TEST(PerformanceRender, SecondRenderReplacesTheFirstAndTouchesNothingElse)
{
    Rig r;
    StepValues steps[12];
    memorySteps(steps);
    r.store(0, 5, steps);
    r.perf->active = 1;
    r.d(2) = 1;
    r.d(10) = 40;
    r.d(7) = 50;
    // From here on, state that belongs to the running engine is given recognisable values. A
    // render happens between blocks of playing and must not disturb held notes, the random state
    // or a sounding voice.
    r.engine->heldNotes[60] = 1;
    r.engine->mutation[3] = 7;
    r.engine->rng = 12345;
    r.engine->tempoFactor = 0.75f;
    r.engine->channel = 5;
    r.engine->voices[0].note = 64;

    r.render();
    const tvinne::Panel first = r.panel;
    r.render();
    // The shift and bleed set above would build up if a render started from its own previous
    // result. Equal panels show that it starts again from the memory and the base.
    expectPanelsEqual(r.panel, first);
    EXPECT_EQ(r.panel.portA, first.portA);

    EXPECT_EQ(r.engine->heldNotes[60], 1);
    EXPECT_EQ(r.engine->mutation[3], 7);
    EXPECT_EQ(r.engine->rng, 12345u);
    EXPECT_EQ(r.engine->tempoFactor, 0.75f);
    EXPECT_EQ(r.engine->channel, 5);
    EXPECT_EQ(r.engine->voices[0].note, 64);
    EXPECT_EQ(r.perf->active, 1);
    EXPECT_EQ(r.perf->bar, 0);
}

TEST(MemorySlot, WriteAndReadRoundTrip)
{
    tvinne::MemorySlot slot;
    float out[kSlotValues];
    int32_t length = -1;
    EXPECT_FALSE(slot.read(out, length)) << "a new slot is empty";
    // An unused slot stands at 0. A write adds 1 before and 1 after, so the number is odd only
    // while a write is under way.
    EXPECT_EQ(slot.seq.load(), 0);

    float in[kSlotValues];
    for (int i = 0; i < kSlotValues; ++i) in[i] = 0.01f * (float) i;
    slot.write(in, 7);
    EXPECT_EQ(slot.seq.load(), 2);
    ASSERT_TRUE(slot.read(out, length));
    EXPECT_EQ(length, 7);
    for (int i = 0; i < kSlotValues; ++i) EXPECT_EQ(out[i], in[i]) << i;

    // Writing length 0 empties it; a length outside 0..12 is held to it.
    slot.write(in, 0);
    EXPECT_FALSE(slot.read(out, length));
    slot.write(in, 13);
    EXPECT_EQ(slot.length.load(), 12);
    slot.write(in, -5);
    EXPECT_EQ(slot.length.load(), 0);
    // Four writes at 2 each make 8, so the writes with length 0 and with corrected lengths go
    // through the full sequence too.
    EXPECT_EQ(slot.seq.load(), 8);
}
