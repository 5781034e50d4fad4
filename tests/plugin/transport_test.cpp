// The sequence in the host: the default patch on the host's grid at every block length and
// rate, the same MIDI whether the host sends its position every block or only on change, and
// where a host start, a relocation and the grid lock put the motor.

#include <gtest/gtest.h>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Lage;
using tvtest::Spelare;
using tvtest::Transportlage;

struct Fall {
    double rate;
    uint32_t block;
};

class StandardPaGriden : public testing::TestWithParam<Fall> {};

TEST_P(StandardPaGriden, StepsGatesAndControllersFallWhereTheRateSays)
{
    const Fall f = GetParam();
    auto h = tvtest::vard(f.rate, 4096);
    ASSERT_TRUE(h->ok()) << h->error();
    Spelare s(*h);
    // A bar and a half: a bar line and steps on either side of it.
    const auto frames = uint64_t(f.rate * 3.0);
    const auto spelat = s.spela(frames, f.block, {120.0, 0.0, true, Lage::VarjeBlock});
    EXPECT_EQ(spelat.midi, tvtest::standardfigur(f.rate, 120.0, frames));
}

INSTANTIATE_TEST_SUITE_P(Block, StandardPaGriden,
                         testing::Values(Fall{48000, 1}, Fall{48000, 7}, Fall{48000, 64}, Fall{48000, 256},
                                         Fall{48000, 1000}, Fall{48000, 4096}, Fall{44100, 1}, Fall{44100, 333},
                                         Fall{44100, 4096}, Fall{96000, 3}, Fall{96000, 512}, Fall{96000, 4096}),
                         [](const testing::TestParamInfo<Fall>& i) {
                             return std::to_string(int(i.param.rate)) + "Hz_" + std::to_string(i.param.block);
                         });

TEST(Transport, APositionSentOnlyOnChangePlaysLikeOneSentEveryBlock)
{
    for (uint32_t block : {1u, 100u, 256u, 4096u}) {
        auto a = tvtest::vard(48000.0, 4096);
        auto b = tvtest::vard(48000.0, 4096);
        ASSERT_TRUE(a->ok() && b->ok());
        // A busier patch than the default, so that the grid lock has something to hold:
        // ratchets, a geared row B and a one-shot mode are all placed by the phase.
        for (auto* h : {a.get(), b.get()}) {
            h->set("tv2_47", 3.0f);
            h->set("vaxelB", 7.0f);
            h->set("destB", 1.0f);
            h->set("tv2_119", 2.0f);
        }
        Spelare sa(*a), sb(*b);
        const auto fa = sa.spela(200000, block, {120.0, 0.0, true, Lage::VarjeBlock});
        const auto fb = sb.spela(200000, block, {120.0, 0.0, true, Lage::VidAndring});
        ASSERT_FALSE(fa.midi.empty());
        EXPECT_EQ(fa.midi, fb.midi) << "block " << block;
    }
}

TEST(Transport, AHostThatStopsAndStartsAgainOnChangeOnlyIsFollowed)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    Spelare s(*h);
    s.spela(24000, 512, {120.0, 0.0, true, Lage::VidAndring});
    // The stop arrives once; the blocks after it bring nothing and the motor stays still.
    const auto stopp = s.spela(48000, 512, {120.0, 0.5, false, Lage::VidAndring});
    EXPECT_TRUE(tvtest::notPa(stopp.midi).empty());
    // The start arrives once, at beat 2: the motor begins on step 8 there.
    const auto igen = s.spela(12000, 512, {120.0, 2.0, true, Lage::VidAndring});
    EXPECT_EQ(tvtest::notTider(igen.midi), (std::vector<uint64_t>{72000, 78000}));
}

// Row A on RANGE 5V with step s at s/12 V: step s plays note 48 + s, also in the 24-step row.
void numreradeSteg(tvhost::Host& h)
{
    h.set("range5", 1.0f);
    for (int s = 0; s < 12; ++s) {
        h.set("a" + std::to_string(s + 1), 0.5f + float(s) / 120.0f);
        h.set("b" + std::to_string(s + 1), 0.5f + float(s + 12) / 120.0f);
        h.set("c" + std::to_string(s + 1), float(s) / 60.0f);
    }
}

struct Start {
    const char* namn;
    int mode;
    double beat;
    int forstaSteg;   // note 48 + step at frame 0
    uint64_t nasta;   // frame of the next step
    int gearSteg;     // where row C's gear stands
};

class VardStart : public testing::TestWithParam<Start> {};

TEST_P(VardStart, PlacesTheMotorAtTheHostPosition)
{
    const Start st = GetParam();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    numreradeSteg(*h);
    h->set("mode", float(st.mode));
    // Row C on notes through a 1:1 gear, on channel 3, shows the gear position.
    h->set("destC", 1.0f);
    h->set("vaxelC", 1.0f);
    h->set("tv2_120", 3.0f);
    Spelare s(*h);
    const auto ut = s.spela(7000, 512, {120.0, st.beat, true, Lage::VarjeBlock});
    const auto noter = tvtest::notPa(ut.midi);
    ASSERT_GE(noter.size(), 3u);
    EXPECT_EQ(noter[0], std::make_tuple(uint64_t(0), 1, 48 + st.forstaSteg));
    EXPECT_EQ(noter[1], std::make_tuple(uint64_t(0), 3, 48 + st.gearSteg));
    std::vector<std::tuple<uint64_t, int, int>> a;
    for (const auto& n : noter)
        if (std::get<1>(n) == 1)
            a.push_back(n);
    ASSERT_GE(a.size(), 2u);
    EXPECT_EQ(a[1], std::make_tuple(st.nasta, 1, 48 + (st.forstaSteg + 1) % (st.mode >= 3 ? 24 : 12)));
}

// 120 BPM, 48 kHz, "1/16": 6000 frames a step, four steps a beat.
INSTANTIATE_TEST_SUITE_P(Locate, VardStart,
                         testing::Values(
                             // 5.3 beats = 21.2 steps: step 9 at phase 0.2, the next 4800 frames on
                             Start{"Kontinuerligt", 1, 5.3, 9, 4800, 9},
                             // 7.1 beats = 28.4 steps of a row of 24: step 4 at 0.4
                             Start{"Kontinuerligt24", 4, 7.1, 4, 3600, 4},
                             // -0.0547 beats = -0.2188 steps: step 11 at 0.7812, next after 1312.8
                             Start{"Negativ", 1, -0.0547, 11, 1313, 11},
                             // on a step boundary
                             Start{"PaGransen", 1, 2.0, 8, 6000, 8}),
                         [](const testing::TestParamInfo<Start>& i) { return std::string(i.param.namn); });

TEST(Transport, OneShotAndSteppedModesStartFromTheFirstStep)
{
    for (int mode : {2, 5}) {
        auto h = tvtest::vard();
        numreradeSteg(*h);
        h->set("mode", float(mode));
        Spelare s(*h);
        const auto ut = s.spela(7000, 512, {120.0, 5.3, true, Lage::VarjeBlock});
        EXPECT_EQ(tvtest::notPa(ut.midi).front(), std::make_tuple(uint64_t(0), 1, 48)) << mode;
        // Not located, but locked: from the next block the phase is the host's (0.2 into a
        // step), so step 2 comes 4800 frames on.
        EXPECT_EQ(tvtest::notTider(ut.midi), (std::vector<uint64_t>{0, 4800})) << mode;
    }
    for (int mode : {0, 3}) {
        auto h = tvtest::vard();
        h->set("mode", float(mode));
        Spelare s(*h);
        // A stepped motor only rewinds at a host start and waits for STEP.
        const auto ut = s.spela(48000, 512, {120.0, 5.3, true, Lage::VarjeBlock});
        EXPECT_TRUE(ut.midi.empty()) << mode;
    }
}

struct Hopp {
    const char* namn;
    int mode;
    double hopp; // beats against where the host should be
    bool omstart;
    std::vector<uint64_t> noter; // note-on frames from the jump on
    uint64_t fore = 10240;       // frames played before the jump
    bool tidPa = false;
};

class Relokering : public testing::TestWithParam<Hopp> {};

TEST_P(Relokering, SmallJumpsAreHeldByTheGridAndLargeOnesRestart)
{
    const Hopp hp = GetParam();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    h->set("mode", float(hp.mode));
    h->set("tidPa", hp.tidPa ? 1.0f : 0.0f);
    Spelare s(*h);
    s.spela(hp.fore, 512, {120.0, 0.0, true, Lage::VidAndring});
    const auto ut =
        s.spela(30240 - hp.fore, 512, {120.0, double(hp.fore) / 24000.0 + hp.hopp, true, Lage::VidAndring});
    EXPECT_EQ(tvtest::notTider(ut.midi), hp.noter);
}

INSTANTIATE_TEST_SUITE_P(
    Grid, Relokering,
    testing::Values(
        // 0.04 beats is 0.16 steps, 960 frames: the lock moves the phase, the step stays
        Hopp{"FramKontinuerligt", 1, 0.04, false, {11040, 17040, 23040, 29040}},
        Hopp{"BakKontinuerligt", 1, -0.04, false, {12960, 18960, 24960}},
        Hopp{"FramEnGang", 2, 0.04, false, {11040, 17040, 23040, 29040}},
        // 0.06 beats restarts: at 1.94667 steps step 1 plays at once, step 2 320 frames later
        Hopp{"OmstartFram", 1, 0.06, true, {10240, 10560, 16560, 22560, 28560}},
        Hopp{"OmstartBak", 1, -0.06, true, {10240, 13440, 19440, 25440}},
        // a one-shot run restarts from its first step, and the lock puts it on the host's grid
        // from the next block: 320 frames short of the step
        Hopp{"OmstartEnGang", 2, 0.06, true, {10240, 16560, 22560, 28560}},
        // with TID PA the lock moves the phase only inside the motor's own step: a jump from 0.9
        // of step 1 to 0.06 of step 2 waits for the motor's step, then locks
        Hopp{"TidPaInomSteget", 1, 0.04, false, {11040, 17040, 23040, 29040}, 10240, true},
        Hopp{"OverGransen", 1, 0.04, false, {11400, 17040, 23040, 29040}, 11400, false},
        Hopp{"TidPaOverGransen", 1, 0.04, false, {12000, 17040, 23040, 29040}, 11400, true}),
    [](const testing::TestParamInfo<Hopp>& i) { return std::string(i.param.namn); });

TEST(Transport, ASpeedInTheSameDivisionChangesNothingAnotherDivisionRestarts)
{
    auto h = tvtest::vard();
    Spelare s(*h);
    s.spela(10240, 512, {120.0, 0.0, true, Lage::VidAndring});
    h->set("speed", 0.72f);
    const auto samma = s.spela(10240, 512, {120.0, 0.0, true, Lage::Ingen});
    EXPECT_EQ(tvtest::notTider(samma.midi), (std::vector<uint64_t>{12000, 18000}));
    // "1/8T": a step of a third of a beat; at 0.85333 beats that is step 2 at 0.56.
    h->set("speed", 0.5f);
    const auto annan = s.spela(12000, 512, {120.0, 0.0, true, Lage::Ingen});
    EXPECT_EQ(tvtest::notTider(annan.midi), (std::vector<uint64_t>{20480, 20480 + 3520, 20480 + 3520 + 8000}));
}

TEST(Transport, TheHostStoppingEndsTheNoteAndStopsTheMotor)
{
    auto h = tvtest::vard();
    Spelare s(*h);
    s.spela(7000, 500, {120.0, 0.0, true, Lage::VidAndring});
    // Frame 7000 is inside the gate of step 1 (6000 .. 8970).
    const auto stopp = s.spela(24000, 500, {120.0, 7000.0 / 24000.0, false, Lage::VidAndring});
    ASSERT_EQ(stopp.midi.size(), 1u);
    EXPECT_EQ(stopp.midi[0], (tvtest::Ut{7000, {0x80, 48, 0}}));
}

TEST(Transport, FollowingTurnedOffLeavesTheMotorRunningFree)
{
    auto h = tvtest::vard();
    Spelare s(*h);
    s.spela(3000, 500, {120.0, 0.0, true, Lage::VarjeBlock});
    h->set("vard", 0.0f);
    const auto fri = s.spela(30000, 500, {120.0, 3000.0 / 24000.0, true, Lage::VarjeBlock});
    EXPECT_EQ(tvtest::notTider(fri.midi), (std::vector<uint64_t>{6000, 12000, 18000, 24000, 30000}));
}

TEST(Transport, NoPositionEverMeansNoHostToFollow)
{
    auto h = tvtest::vard();
    Spelare s(*h);
    EXPECT_TRUE(s.spela(48000, 512, {120.0, 0.0, true, Lage::Ingen}).midi.empty());
}

} // namespace
