// The mechanics of a row-A trigger against a reference written from their description: the
// generator and its order of draws, cycles, mutation, recall, rebirth, permission, contact,
// ratchets, fracture and the flywheel, and the Wear draws of the note loop after them.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

namespace {

// Recomputes a trigger from the deep settings and its own generator, so it matches the engine only
// if every draw is taken in the same order. Call trigger() first, then note() once per sounding
// output: note() reads the cycle and offsets trigger() has just set and may take further draws.
// The settings are pointed to, not copied, so they must outlive this object.
struct Reference {
    tvtest::XorShift32 g;
    const int32_t* d;
    int reset = 0;
    int64_t n = 0;
    int64_t cycle = 0;
    int mutation[12] = {};
    int saved[12] = {};
    bool allowed[12] = {};
    int ratchets = 1;
    float tempo = 1.0f;

    // The Seed goes in as it stands, with no replacement for 0, so a run followed by this
    // reference needs a non-zero Seed.
    Reference(const int32_t* deep, int resetStep) : d(deep), reset(resetStep) { g.x = (uint32_t) deep[15]; }

    void trigger(int s)
    {
        // Reset counts from 1: Reset 5 gives a loop of 4 triggers, Reset 2 a loop of 1, and 0 or 1
        // the full 12.
        const int64_t len = reset <= 1 ? 12 : reset - 1;
        cycle = n / len;
        if (n % len == 0) {
            bool recalled = false;
            // At Recall 0 the short circuit skips the draw, so switching Recall on shifts every
            // later draw by one.
            if (d[13] != 0 && (float) d[13] > g.next() * 100.0f) {
                for (int i = 0; i < 12; ++i) mutation[i] = saved[i];
                recalled = true;
            }
            if (!recalled) {
                // The copy is taken before this cycle's mutation, so a recall at the next cycle
                // undoes exactly one round of changes. A recall leaves the copy alone, and
                // repeated recalls give the same offsets.
                for (int i = 0; i < 12; ++i) saved[i] = mutation[i];
                for (int i = 0; i < 12; ++i) {
                    // A locked step is passed over before its draw, so locking one also moves the
                    // draws of the steps after it.
                    if (d[70 + i] != 0) continue;
                    // One draw decides whether the step moves, and a second, for the direction, is
                    // taken only if it does.
                    if ((float) d[5] > g.next() * 100.0f) {
                        mutation[i] += g.next() < 0.5f ? -2 : 2;
                        mutation[i] = std::max(-12, std::min(12, mutation[i]));
                    }
                }
            }
            // Rebirth comes after the mutation draws, which are therefore still spent. With
            // Rebirth 2 the offsets clear at cycles 2, 4, 6; the saved copy is not cleared, so a
            // later recall can bring offsets back.
            if (d[14] != 0 && cycle > 0 && cycle % d[14] == 0)
                for (int& m : mutation) m = 0;
        }
        g.next(); // the Noise input draws at every trigger
        // Both values are drawn whatever the settings, ahead of the chance draws, though they are
        // used only further down.
        const float f = g.next() * 400.0f;
        const float c = g.next() * 200.0f;
        for (int i = 0; i < 12; ++i) {
            // A step outside its Every N cycle takes no draw. All twelve steps are judged at each
            // trigger, not just the one playing.
            allowed[i] = (cycle + 1) % d[58 + i] == 0 && (float) d[34 + i] > g.next() * 100.0f;
        }
        // One value c decides both effects: at Contact 100, c below 50 silences all steps, and c
        // below 100 adds a ratchet.
        if ((float) d[6] * 0.5f > c)
            for (bool& a : allowed) a = false;
        ratchets = std::max(1, std::min(8, d[46 + s] + ((float) d[6] > c ? 1 : 0)));
        float target = 1.0f;
        if ((float) d[11] > f) target = g.next() < 0.5f ? 0.5f : 2.0f;
        // With Flywheel on, the first trigger starts from a quarter tempo: Flywheel 100 and target
        // 1 give 0.25 + 0.75 x 0.05 = 0.2875. At Flywheel 0 the tempo jumps straight to the
        // target.
        const float prev = (d[12] != 0 && n == 0) ? 0.25f : tempo;
        ++n;
        tempo = prev + (target - prev) * (1.0f - ((float) d[12] * 0.95f) / 100.0f);
    }

    // A pitched output that plays takes its Wear draw in output order.
    int note(float knob, int baseNote, int s)
    {
        const float volts = knob + knob - 1.0f;
        float p = (float) ((int) std::lroundf(volts * 12.0f) + baseNote + mutation[s]);
        if (d[8] != 0) {
            const float u = g.next();
            // The spread grows by 0.1 a cycle up to 6 at cycle 60, where Wear 100 moves the pitch
            // by at most 3 semitones either way. In cycle 0 it is 0, yet the draw is spent.
            const float w = std::min(0.1f * (float) cycle, 6.0f);
            p = p + (u - 0.5f) * w * (float) d[8] / 100.0f;
        }
        return std::max(0, std::min(127, (int) std::lroundf(p)));
    }
};

struct Setting { int index; int value; };

// Runs the rig trigger by trigger and compares every trigger with the reference; returns the
// number of triggers seen.
int followTrace(EngineRig& rig, int64_t samples)
{
    Reference ref(rig.deep.v, rig.panel.reset);
    int triggers = 0;
    rig.runTriggers(samples, [&] {
        const int s = rig.motor.step % 12;
        // The callback runs once the clock has moved past the trigger's sample, hence the step
        // back by one.
        const int64_t at = rig.now - 1;
        ref.trigger(s);
        std::vector<Msg> ons;
        for (const Msg& m : rig.between(at, at + 1))
            if ((m.status & 0xF0) == 0x90) ons.push_back(m);
        std::vector<Msg> expected;
        // note() is called only for a step that sounds, because a silent one must not spend Wear
        // draws. Outputs A and AB each take their own.
        if (rig.panel.on[s] && ref.allowed[s]) {
            expected.push_back({at, 0x90, ref.note(rig.panel.a[s], 48, s), 0});
            expected.push_back({at, 0x91, ref.note(rig.panel.a[s], 48, s), 0}); // AB on channel 2
        }
        // The reference does not model velocity, so it is blanked on both sides.
        for (Msg& m : ons) m.data2 = 0;
        EXPECT_EQ(ons, expected) << "trigger " << triggers;
        // Equal generator states show that the number of draws agrees, even where a draw changed
        // nothing audible.
        EXPECT_EQ(rig.engine.rng, ref.g.x) << "trigger " << triggers;
        EXPECT_EQ(rig.engine.cycle, ref.cycle);
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(rig.engine.mutation[i], ref.mutation[i]) << "trigger " << triggers << " step " << i;
            EXPECT_EQ(rig.engine.allowed[i], ref.allowed[i]) << "trigger " << triggers << " step " << i;
        }
        EXPECT_EQ(rig.engine.ratchets, ref.ratchets);
        EXPECT_EQ(rig.engine.tempoFactor, ref.tempo);
        EXPECT_EQ(rig.motor.tempoFactor, (double) ref.tempo);
        ++triggers;
    });
    return triggers;
}

} // namespace

TEST(Generator, XorshiftFromStateOneAndTheSeedAtReset)
{
    tvinne::Expansion e;
    EXPECT_EQ(e.rng, 1u);
    EXPECT_EQ(e.draw(), 1056.0f * 0x1p-24f); // state 270369, its top 24 bits
    EXPECT_EQ(e.rng, 270369u);
    tvtest::XorShift32 ref;
    ref.x = 270369u;
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(e.draw(), ref.next());

    e.deep[15] = 4321;
    e.reset();
    EXPECT_EQ(e.rng, 4321u);
    // A Seed of 0 would freeze every draw at 0; it plays as Seed 1.
    e.deep[15] = 0;
    e.reset();
    EXPECT_EQ(e.rng, 1u);
    EXPECT_EQ(e.draw(), 1056.0f * 0x1p-24f);
}

TEST(Mechanics, SeededMutatingRunFollowsTheOrderOfDraws)
{
    struct Case { const char* what; int reset; std::vector<Setting> deep; bool offsetsStayZero; };
    const Case cases[] = {
        {"everything at once",
         0,
         {{15, 4321}, {5, 70}, {13, 25}, {14, 2}, {6, 30}, {11, 40}, {12, 50}, {8, 60}, {72, 1}, {62, 2}, {65, 3},
          {35, 50}, {49, 3}},
         false},
        {"every trigger a cycle", 2, {{15, 77}, {5, 100}, {8, 100}}, false},
        {"recall holds the offsets at 0", 5, {{15, 9999}, {5, 100}, {13, 100}}, true},
        {"contact, fracture and flywheel", 0, {{15, 2}, {6, 100}, {12, 100}, {11, 100}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        for (int i = 0; i < 12; ++i) rig.panel.a[i] = (float) i / 11.0f;
        rig.panel.reset = c.reset;
        rig.out.dest[3] = 1;
        rig.deep[121] = 2; // AB on its own channel, so both notes stand
        for (const Setting& s : c.deep) rig.deep[s.index] = s.value;
        rig.start();
        EXPECT_GE(followTrace(rig, 400000), 40);
        // Recall 100 succeeds at every cycle and restores a copy that has only ever held zeros, so
        // Mutation 100 never gets a turn.
        if (c.offsetsStayZero) {
            for (int m : rig.engine.mutation) EXPECT_EQ(m, 0);
        }
    }
}

TEST(Mechanics, FirstTriggerAfterAResetMutatesEveryUnlockedStep)
{
    EngineRig rig;
    rig.deep[5] = 100;
    rig.deep[70] = 1; // step 1 locked
    rig.start();
    rig.run(1);
    EXPECT_EQ(rig.engine.mutation[0], 0);
    for (int i = 1; i < 12; ++i) EXPECT_EQ(std::abs(rig.engine.mutation[i]), 2) << i;
}

TEST(Mechanics, EveryNLetsAStepSoundInCyclesNMinusOneAndSoOn)
{
    EngineRig rig;
    rig.panel.reset = 2; // a one-step loop: every trigger is a cycle
    rig.deep[58] = 3;
    rig.start();
    std::vector<bool> sounded;
    rig.runTriggers(6 * 6000, [&] { sounded.push_back(rig.engine.allowed[0]); });
    EXPECT_EQ(sounded, (std::vector<bool>{false, false, true, false, false, true}));
}

TEST(Mechanics, DivisorsWrittenOutsideTheirRangeDoNotStopThePlay)
{
    // Every N 0 plays as 1 and a negative Rebirth as off, draw for draw.
    auto streamWith = [](int everyN, int rebirth) {
        EngineRig rig;
        rig.deep[15] = 31;
        rig.deep[5] = 80;
        rig.deep[34] = 60;
        rig.deep[58] = everyN;
        rig.deep[14] = rebirth;
        // Reset 3 makes a two-step loop, so 30 steps' worth of samples spans many cycles and gives
        // a wrongly handled Rebirth room to show.
        rig.panel.reset = 3;
        rig.start();
        rig.run(30 * 6000);
        return rig.stream;
    };
    const auto reference = streamWith(1, 0);
    // Two empty streams would compare equal, so the reference must hold something.
    EXPECT_FALSE(reference.empty());
    EXPECT_EQ(streamWith(0, 0), reference);
    EXPECT_EQ(streamWith(1, -4), reference);
    EXPECT_EQ(streamWith(-3, -1), reference);
}

TEST(Mechanics, NavSparseAndBurstAndHalf)
{
    struct Case { int nav; int ratchets; float tempo; bool everyFourth; };
    const Case cases[] = {{2, 1, 1.0f, true}, {4, 2, 1.0f, false}, {5, 1, 0.5f, false}};
    for (const Case& c : cases) {
        EngineRig rig;
        rig.out.navBehaviour = c.nav;
        rig.start();
        std::vector<bool> sound;
        // At half tempo a step lasts 12000 samples, so this span gives just the four triggers
        // required below.
        rig.runTriggers(24000 * 2, [&] {
            sound.push_back(rig.engine.allowed[rig.motor.step % 12]);
            EXPECT_EQ(rig.engine.ratchets, c.ratchets) << "nav " << c.nav;
            EXPECT_EQ(rig.engine.tempoFactor, c.tempo) << "nav " << c.nav;
        });
        ASSERT_GE(sound.size(), 4u);
        for (size_t i = 0; i < sound.size(); ++i) EXPECT_EQ(sound[i], !c.everyFourth || i % 4 == 0) << "nav " << c.nav;
    }
}
