// MIDI input through the host: step recording and learned controllers reach the host as
// parameter changes within a few timer periods, keyboard transpose, MIDI step and held notes
// act at their sample, and nothing that comes in goes out.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Lage;
using tvtest::Spelare;

// Blocks for a while, so that the message thread's 20 ms timer runs several times; the
// parameter changes the host was told of, last value per identifier.
std::map<std::string, float> efterTimern(tvhost::Host& h, int ms = 150)
{
    std::map<std::string, float> m;
    const auto slut = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < slut) {
        for (const auto& p : h.run(64).params)
            m[p.id] = p.value;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return m;
}

std::vector<uint8_t> notPa(int note, int vel) { return {0x9F, uint8_t(note), uint8_t(vel)}; }

struct Inspelning {
    const char* namn;
    int rad; // deep setting 25: 1 A, 2 B, 3 C
    std::vector<std::pair<const char*, float>> fore;
    std::vector<std::pair<int, int>> noter; // note, velocity
    std::map<std::string, float> vantat;
};

class StegInspelning : public testing::TestWithParam<Inspelning> {};

TEST_P(StegInspelning, RecordedNotesBecomeKnobPositions)
{
    const Inspelning in = GetParam();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    h->set("tv2_25", float(in.rad));
    for (const auto& [id, v] : in.fore)
        h->set(id, v);
    h->run(64);
    uint32_t f = 0;
    for (const auto& [note, vel] : in.noter)
        h->midi(f++, notPa(note, vel));
    const tvhost::Block b = h->run(64);
    EXPECT_TRUE(b.midi.empty());
    const auto m = efterTimern(*h);
    ASSERT_EQ(m.size(), in.vantat.size()) << in.namn;
    for (const auto& [id, v] : in.vantat) {
        ASSERT_TRUE(m.count(id)) << id;
        EXPECT_NEAR(m.at(id), v, 1e-6) << id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Timer, StegInspelning,
    testing::Values(
        // GRUNDTON 48 at the centre, a semitone a 24th of the knob
        Inspelning{"RadA", 1, {}, {{60, 100}, {36, 100}, {48, 100}}, {{"a1", 1.0f}, {"a2", 0.0f}, {"a3", 0.5f}}},
        Inspelning{"Range5", 1, {{"range5", 1.0f}}, {{60, 100}}, {{"a1", 0.6f}}},
        Inspelning{"Grans", 1, {}, {{80, 100}, {10, 100}}, {{"a1", 1.0f}, {"a2", 0.0f}}},
        Inspelning{"GrundtonFlyttad", 1, {{"grund", 60.0f}}, {{66, 100}}, {{"a1", 0.75f}}},
        // a locked step takes its turn but keeps its knob
        Inspelning{"RadBLast", 2, {{"tv2_71", 1.0f}}, {{50, 100}, {52, 100}, {44, 100}},
                   {{"b1", 0.5f + 2.0f / 24.0f}, {"b3", 0.5f - 4.0f / 24.0f}}},
        // velocities into row C; a note-on of velocity 0 is a note-off and records nothing
        Inspelning{"RadC",
                   3,
                   {},
                   {{60, 100}, {60, 0}, {61, 1}, {62, 1}, {63, 1}, {64, 1}, {65, 1}, {66, 127}, {67, 64}},
                   {{"c1", 100.0f / 127.0f},
                    {"c2", 1.0f / 127.0f},
                    {"c3", 1.0f / 127.0f},
                    {"c4", 1.0f / 127.0f},
                    {"c5", 1.0f / 127.0f},
                    {"c6", 1.0f / 127.0f},
                    {"c7", 1.0f},
                    {"c8", 64.0f / 127.0f}}},
        Inspelning{"Av", 0, {}, {{60, 100}}, {}}),
    [](const testing::TestParamInfo<Inspelning>& i) { return std::string(i.param.namn); });

TEST(MidiIn, ARecordedStepReachesTheHostWithinATimerPeriod)
{
    auto h = tvtest::vard();
    h->set("tv2_25", 1.0f);
    h->run(64);
    h->midi(0, notPa(60, 100));
    h->run(64);
    // The timer runs every 20 ms on the framework's message thread; the change is reported by
    // the first block after it. Blocks of 16 frames every millisecond, as a busy host runs.
    const auto start = std::chrono::steady_clock::now();
    double ms = -1.0;
    while (ms < 0.0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(1)) {
        for (const auto& p : h->run(16).params)
            if (p.id == "a1" && p.value == 1.0f)
                ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_GE(ms, 0.0) << "never arrived";
    // One period and the wake-ups of two threads, with room for a loaded machine.
    EXPECT_LT(ms, 60.0);
}

// The saved state with controller c learned to parameter p.
std::vector<uint8_t> medInlarning(const std::vector<uint8_t>& chunk, int c, int p)
{
    std::string karta;
    for (int i = 0; i < 128; ++i)
        karta += (i ? "," : "") + std::to_string(i == c ? p : -1);
    return tvtest::medAttribut(chunk, {{"ccMapping", karta}});
}

TEST(MidiIn, ALearnedControllerSetsItsParameterToValueOver127)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    const auto chunk = h->stateChunk();
    ASSERT_GT(chunk.size(), 8u);
    // Parameter 2 in creation order is "c1".
    ASSERT_TRUE(h->restoreChunk(medInlarning(chunk, 74, 2)));
    h->run(64);

    h->midi(0, {0xBF, 74, 127});
    h->midi(1, {0xB0, 20, 99}); // nothing learned for 20
    EXPECT_TRUE(h->run(64).midi.empty());
    auto m = efterTimern(*h);
    EXPECT_EQ(m, (std::map<std::string, float>{{"c1", 1.0f}}));

    h->midi(0, {0xB3, 74, 10});
    h->midi(5, {0xB3, 74, 0}); // the later value of a block wins
    h->run(64);
    m = efterTimern(*h);
    ASSERT_TRUE(m.count("c1"));
    EXPECT_EQ(m["c1"], 0.0f);

    h->midi(0, {0xB0, 74, 64});
    h->run(64);
    m = efterTimern(*h);
    EXPECT_NEAR(m["c1"], 64.0f / 127.0f, 1e-6);
}

TEST(MidiIn, KeyTransposeMovesTheBaseNoteFromItsSample)
{
    auto h = tvtest::vard();
    h->set("keyboard", 1.0f);
    Spelare s(*h);
    h->midi(100, notPa(62, 90));
    auto ut = s.spela(7000, 200, {120.0, 0.0, true, Lage::VidAndring});
    h->midi(0, notPa(48, 90));
    const auto ned = s.spela(7000, 200, {120.0, 0.0, true, Lage::Ingen});
    h->set("keyboard", 0.0f);
    const auto av = s.spela(6000, 200, {120.0, 0.0, true, Lage::Ingen});
    ut.midi.insert(ut.midi.end(), ned.midi.begin(), ned.midi.end());
    ut.midi.insert(ut.midi.end(), av.midi.begin(), av.midi.end());
    EXPECT_EQ(tvtest::notPa(ut.midi), (std::vector<std::tuple<uint64_t, int, int>>{
                                          {0, 1, 48}, {6000, 1, 50}, {12000, 1, 36}, {18000, 1, 48}}));
    for (const auto& u : ut.midi)
        EXPECT_NE(u.b[0] & 15, 15) << "an incoming event went out";
}

TEST(MidiIn, MidiStepNotesAtOneOffsetStepOnceEach)
{
    auto h = tvtest::vard();
    h->set("mode", 0.0f);
    h->set("midisteg", 1.0f);
    for (int s = 0; s < 12; ++s)
        h->set("a" + std::to_string(s + 1), 0.5f + float(s) / 24.0f);
    Spelare s(*h);
    h->midi(2, notPa(60, 90));
    h->midi(2, notPa(64, 90));
    h->midi(300, notPa(67, 90));
    const auto ut = s.spela(512, 512, {120.0, 0.0, true, Lage::VidAndring});
    EXPECT_EQ(tvtest::notPa(ut.midi),
              (std::vector<std::tuple<uint64_t, int, int>>{{2, 1, 48}, {2, 1, 49}, {300, 1, 50}}));
}

TEST(MidiIn, HeldNotesPullTheScaleWhileTheyAreHeld)
{
    auto h = tvtest::vard();
    h->set("tv2_19", 1.0f);
    Spelare s(*h);
    h->midi(0, notPa(52, 90));
    auto ut = s.spela(7000, 500, {120.0, 0.0, true, Lage::VidAndring});
    h->midi(0, {0x8F, 52, 0});
    const auto slapp = s.spela(6000, 500, {120.0, 0.0, true, Lage::Ingen});
    ut.midi.insert(ut.midi.end(), slapp.midi.begin(), slapp.midi.end());
    // C is pulled to the held E until the key is let go.
    EXPECT_EQ(tvtest::notPa(ut.midi),
              (std::vector<std::tuple<uint64_t, int, int>>{{0, 1, 52}, {6000, 1, 52}, {12000, 1, 48}}));
}

TEST(MidiIn, AFloodOfIncomingNotesIsBoundedAndNothingGoesOut)
{
    auto h = tvtest::vard(48000.0, 4096);
    h->set("keyboard", 1.0f);
    h->set("midisteg", 1.0f);
    h->set("tv2_19", 1.0f);
    h->set("tv2_25", 1.0f);
    h->set("mode", 0.0f);
    Spelare s(*h);
    for (int i = 0; i < 3000; ++i)
        h->midi(uint32_t(i % 4096), (i % 3) ? notPa(40 + i % 40, 1 + i % 120) : std::vector<uint8_t>{0x8F, 50, 0});
    auto ut = s.spela(4096, 4096, {120.0, 0.0, true, Lage::VidAndring});
    const auto stopp = s.spela(64, 64, {120.0, 0.0, false, Lage::VidAndring});
    ut.midi.insert(ut.midi.end(), stopp.midi.begin(), stopp.midi.end());
    EXPECT_FALSE(ut.midi.empty());
    EXPECT_EQ(tvtest::obalans(ut.midi), "");
    for (const auto& u : ut.midi)
        ASSERT_NE(u.b[0] & 15, 15);
}

} // namespace
