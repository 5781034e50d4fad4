// What a careless or hostile host may send: values that are no numbers or far outside their
// range, song positions and tempi that make no sense, empty blocks. Nothing crashes or hangs,
// values are limited, and what comes out is well-formed MIDI in which every note ends.

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <thread>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Lage;
using tvtest::Spelare;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

void valformad(const std::vector<tvtest::Ut>& midi)
{
    for (const auto& u : midi) {
        ASSERT_EQ(u.b.size(), 3u);
        ASSERT_GE(u.b[0], 0x80);
        ASSERT_LT(u.b[0], 0xF0);
        ASSERT_LT(u.b[1] | u.b[2], 0x80);
    }
    EXPECT_EQ(tvtest::obalans(midi), "");
}

// Plays a stretch, then stops the host so that every note must end.
std::vector<tvtest::Ut> spelaOchStoppa(tvhost::Host& h, const tvtest::Transportlage& t, uint64_t frames = 60000,
                                       uint32_t block = 512)
{
    Spelare s(h);
    auto ut = s.spela(frames, block, t);
    const auto stopp = s.spela(512, 512, {120.0, 0.0, false, Lage::VidAndring});
    ut.midi.insert(ut.midi.end(), stopp.midi.begin(), stopp.midi.end());
    return ut.midi;
}

TEST(BadInput, ValuesThatAreNoNumbersTakeTheDefaultAndWildOnesTheirLimit)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    // Every parameter at once: not a number, then infinities, then huge values.
    const auto varden = tvtest::varden(*h);
    for (float v : {kNaN, kInf, -kInf, 1e30f, -1e30f}) {
        for (const auto& [id, def] : varden)
            if (id != "vard")
                h->set(id, v);
        const auto midi = spelaOchStoppa(*h, {120.0, 0.0, true, Lage::VarjeBlock}, 30000);
        valformad(midi);
    }
    // A channel that is no number plays on the default channel, a huge one on 16.
    auto k = tvtest::vard();
    k->set("kanal", kNaN);
    auto midi = spelaOchStoppa(*k, {120.0, 0.0, true, Lage::VarjeBlock}, 7000);
    ASSERT_FALSE(tvtest::notPa(midi).empty());
    EXPECT_EQ(std::get<1>(tvtest::notPa(midi)[0]), 1);
    k = tvtest::vard();
    k->set("kanal", 1e9f);
    midi = spelaOchStoppa(*k, {120.0, 0.0, true, Lage::VarjeBlock}, 7000);
    ASSERT_FALSE(tvtest::notPa(midi).empty());
    EXPECT_EQ(std::get<1>(tvtest::notPa(midi)[0]), 16);
}

struct Lage_ {
    const char* namn;
    double bpm;
    double beat;
};

class KonstigTid : public testing::TestWithParam<Lage_> {};

TEST_P(KonstigTid, SongPositionsAndTempiThatMakeNoSenseAreSurvived)
{
    const Lage_ l = GetParam();
    for (auto lage : {Lage::VarjeBlock, Lage::VidAndring}) {
        auto h = tvtest::vard();
        // A patch that uses every placement: ratchets, a geared row, step times.
        h->set("tv2_46", 4.0f);
        h->set("vaxelB", 8.0f);
        h->set("destB", 1.0f);
        h->set("tv2_119", 2.0f);
        h->set("tidPa", 1.0f);
        h->set("tid3", 0.9f);
        valformad(spelaOchStoppa(*h, {l.bpm, l.beat, true, lage}, 30000, 700));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Host, KonstigTid,
    testing::Values(Lage_{"NollTempo", 0.0, 0.0}, Lage_{"NegativtTempo", -120.0, 3.0},
                    Lage_{"IckeTal", std::numeric_limits<double>::quiet_NaN(), 1.0},
                    Lage_{"OandligtTempo", std::numeric_limits<double>::infinity(), 1.0},
                    Lage_{"Snabbt", 3e38, 0.0}, Lage_{"Langsamt", 1e-30, 0.0},
                    Lage_{"NegativPosition", 120.0, -1e12}, Lage_{"StorPosition", 120.0, 1e15},
                    Lage_{"EnormPosition", 120.0, 1e300}, Lage_{"IckeTalPosition", 120.0,
                                                                std::numeric_limits<double>::quiet_NaN()},
                    Lage_{"OandligPosition", 120.0, -std::numeric_limits<double>::infinity()}),
    [](const testing::TestParamInfo<Lage_>& i) { return std::string(i.param.namn); });

TEST(BadInput, ATempoOfZeroOrNoNumberKeepsTheLastGoodOne)
{
    // The host's clock runs at 120 but it reports a tempo that is none; the step lengths, and so
    // the gates, stay those of 120 from construction.
    for (double visat : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        auto h = tvtest::vard();
        Spelare s(*h);
        tvtest::Transportlage t{120.0, 0.0, true, Lage::VarjeBlock};
        t.visatBpm = visat;
        EXPECT_EQ(s.spela(30000, 512, t).midi, tvtest::standardfigur(48000.0, 120.0, 30000)) << visat;
    }
}

TEST(BadInput, AnEmptyBlockDropsItsEventsAndMovesNothing)
{
    auto a = tvtest::vard();
    auto b = tvtest::vard();
    for (auto* h : {a.get(), b.get()}) {
        h->set("tv2_25", 1.0f);
        h->set("keyboard", 1.0f);
    }
    Spelare sa(*a), sb(*b);
    sa.spela(3000, 500, {120.0, 0.0, true, Lage::VidAndring});
    sb.spela(3000, 500, {120.0, 0.0, true, Lage::VidAndring});
    // One host sends an empty block with a note in it.
    a->midi(0, {0x90, 70, 100});
    const tvhost::Block leer = a->run(0);
    EXPECT_TRUE(leer.midi.empty());
    // Long enough for the timer to deliver a recorded note, were there one.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const auto fa = sa.spela(20000, 500, {120.0, 0.0, true, Lage::Ingen});
    const auto fb = sb.spela(20000, 500, {120.0, 0.0, true, Lage::Ingen});
    EXPECT_EQ(fa.midi, fb.midi);
    EXPECT_TRUE(fa.params.empty()) << "the lost note was recorded";
}

} // namespace
