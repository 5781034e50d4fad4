// The memory chain in the host: memories come with the saved state, the bar clock starts from
// the host's position, and the memory in play changes at bar lines while the motor runs, each
// change ending the notes and starting the motor afresh.

#include <gtest/gtest.h>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Lage;
using tvtest::Spelare;

// A memory of twelve steps with row A at a, the rest as the default panel.
std::string minne(float a)
{
    std::string s = "12";
    for (int i = 0; i < 12; ++i)
        s += "," + std::to_string(a) + ",0.5,0.7,0,0.5,1,100,1,1,0";
    return s;
}

// Memory A plays note 60 (row A at 1.0) and B note 54 (0.75); the panel plays 48.
std::unique_ptr<tvhost::Host> medMinnen()
{
    auto h = tvtest::vard();
    EXPECT_TRUE(h->ok());
    EXPECT_TRUE(h->restoreChunk(tvtest::medAttribut(h->stateChunk(), {{"memory0", minne(1.0f)}, {"memory1", minne(0.75f)}})));
    return h;
}

// The note of each bar's step 0 and whether all steps of that bar played it.
std::vector<int> taktNoter(const std::vector<tvtest::Ut>& midi, int takter)
{
    std::vector<int> ut(size_t(takter), -1);
    for (const auto& [at, ch, note] : tvtest::notPa(midi)) {
        const auto t = size_t(at / 96000);
        if (t >= ut.size())
            continue;
        if (at % 96000 == 0)
            ut[t] = note;
        else if (ut[t] != note)
            ut[t] = -2;
    }
    return ut;
}

TEST(Chain, ThreeSlotsWithAnEmptyOnePlayAPanelBInTurn)
{
    auto h = medMinnen();
    h->set("tv2_29", 3.0f);
    h->set("tv2_134", 1.0f);
    h->set("tv2_135", 3.0f); // C is empty: the panel plays
    h->set("tv2_136", 2.0f);
    h->set("tv2_30", 1.0f);
    Spelare s(*h);
    const auto ut = s.spela(5 * 96000, 512, {120.0, 0.0, true, Lage::VidAndring});
    EXPECT_EQ(taktNoter(ut.midi, 5), (std::vector<int>{60, 48, 54, 60, 48}));
    // At each change the engine starts again: portamento and row B's controller are sent anew.
    for (uint64_t takt : {96000u, 192000u, 288000u, 384000u}) {
        std::vector<tvtest::Ut> dar;
        for (const auto& u : ut.midi)
            if (u.at == takt)
                dar.push_back(u);
        ASSERT_EQ(dar.size(), 4u) << takt;
        EXPECT_EQ(dar[0].b, (std::vector<uint8_t>{0xB0, 5, 0})) << takt;
        EXPECT_EQ(dar[3].b, (std::vector<uint8_t>{0xB0, 74, 64})) << takt;
    }
}

TEST(Chain, TheFirstBarLineFallsWhereTheHostPositionPutsTheBarClock)
{
    auto h = medMinnen();
    h->set("tv2_29", 2.0f);
    h->set("tv2_134", 1.0f);
    h->set("tv2_135", 2.0f);
    Spelare s(*h);
    // From 5.3 beats the bar clock starts at 1.3: the bar line is 2.7 beats, 64800 frames, on.
    const auto ut = s.spela(70000, 512, {120.0, 5.3, true, Lage::VidAndring});
    int fore = 0;
    for (const auto& [at, ch, note] : tvtest::notPa(ut.midi)) {
        if (at < 64800) {
            EXPECT_EQ(note, 60) << at;
            ++fore;
        } else {
            EXPECT_EQ(note, 54) << at;
        }
    }
    EXPECT_EQ(fore, 11);
    EXPECT_EQ(tvtest::notTider(ut.midi).back(), 64800u);
}

TEST(Chain, AMemoryChosenWhileRunningWaitsForTheBarLine)
{
    auto h = medMinnen();
    Spelare s(*h);
    auto ut = s.spela(30000, 512, {120.0, 0.0, true, Lage::VidAndring});
    h->set("tv2_26", 1.0f);
    const auto resten = s.spela(2 * 96000 - 30000, 512, {120.0, 0.0, true, Lage::Ingen});
    ut.midi.insert(ut.midi.end(), resten.midi.begin(), resten.midi.end());
    EXPECT_EQ(taktNoter(ut.midi, 2), (std::vector<int>{48, 60}));
}

TEST(Chain, AMemoryChosenWhileStoppedPlaysFromTheNextStart)
{
    auto h = medMinnen();
    Spelare s(*h);
    s.spela(10000, 512, {120.0, 0.0, false, Lage::VidAndring});
    h->set("tv2_26", 2.0f);
    s.spela(1024, 512, {120.0, 0.0, false, Lage::Ingen});
    const auto ut = s.spela(12000, 512, {120.0, 0.0, true, Lage::VidAndring});
    EXPECT_EQ(tvtest::notPa(ut.midi).front(), std::make_tuple(uint64_t(11024), 1, 54));
}

} // namespace
