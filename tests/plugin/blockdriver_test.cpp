// The block driver in the host: which changes end the sounding notes and which do not, the
// release of switched-off steps, A notes only, the event-flood guard with the output port as
// large as it is declared, bypass, and a motor standing while the host stops and moves.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Lage;
using tvtest::Spelare;
using tvtest::Ut;

const tvtest::Transportlage kFran0{120.0, 0.0, true, Lage::VidAndring};

struct Andring {
    const char* id;
    float varde;
    bool slutar; // the note of step 1 ends at the block start
};

class Spolning : public testing::TestWithParam<Andring> {};

TEST_P(Spolning, OnlyTheSettingsThatShapeNotesEndThemAtTheBlockStart)
{
    const Andring a = GetParam();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    Spelare s(*h);
    // Step 1 sounds from 6000 to 8970.
    s.spela(7000, 500, kFran0);
    h->set(a.id, a.varde);
    const auto ut = s.spela(500, 500, {120.0, 0.0, true, Lage::Ingen});
    const bool slut = !ut.midi.empty() && ut.midi[0] == Ut{7000, {0x80, 48, 0}};
    EXPECT_EQ(slut, a.slutar) << a.id;
    if (!a.slutar) {
        EXPECT_TRUE(ut.midi.empty()) << a.id;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Block, Spolning,
    testing::Values(Andring{"kanal", 2, true}, Andring{"grund", 50, true}, Andring{"destB", 0, true},
                    Andring{"ccB", 75, true}, Andring{"destAB", 2, true}, Andring{"trigkanal", 11, true},
                    Andring{"trignot", 40, true}, Andring{"multi", 1, true}, Andring{"pulseNote", 61, true},
                    Andring{"tv2_18", 1, true}, Andring{"tv2_20", 1, true}, Andring{"tv2_86", 3, true},
                    Andring{"tv2_118", 2, true}, Andring{"tv2_133", 7, true}, Andring{"ccA", 7, true},
                    // the step's own switch off releases its voice
                    Andring{"on2", 0, true},
                    // none of these touch a sounding note
                    Andring{"t2", 1, false}, Andring{"gateC", 1, false}, Andring{"on5", 0, false},
                    Andring{"duty", 0.9f, false}, Andring{"tv2_5", 50, false}, Andring{"tv2_81", 1, false}),
    [](const testing::TestParamInfo<Andring>& i) { return std::string(i.param.id); });

TEST(BlockDriver, ATriggerNoteWhoseSwitchGoesOffEndsAtTheBlockStart)
{
    auto h = tvtest::vard();
    h->set("t2", 1.0f);
    Spelare s(*h);
    // The drum note of step 2 (TRIG-TON 36 + 1 on channel 10) lasts 30 ms: 6000 .. 7440.
    s.spela(7000, 500, kFran0);
    h->set("t2", 0.0f);
    const auto ut = s.spela(500, 500, {120.0, 0.0, true, Lage::Ingen});
    ASSERT_EQ(ut.midi.size(), 1u);
    EXPECT_EQ(ut.midi[0], (Ut{7000, {0x89, 37, 0}}));
}

TEST(BlockDriver, ANotesOnlyKeepsControllersButNoOtherNotes)
{
    auto h = tvtest::vard();
    h->set("destB", 1.0f);
    h->set("tv2_119", 2.0f);
    h->set("destC", 2.0f);
    h->set("tv2_120", 3.0f);
    h->set("multi", 1.0f);
    h->set("t1", 1.0f);
    h->set("tv2_180", 1.0f);
    Spelare s(*h);
    const auto ut = s.spela(13000, 512, kFran0);
    for (const auto& [at, ch, note] : tvtest::notPa(ut.midi))
        EXPECT_EQ(ch, 1) << "note " << note << " at " << at;
    EXPECT_EQ(tvtest::notTider(ut.midi), (std::vector<uint64_t>{0, 6000, 12000}));
    // Row C still sends its controller 71 on channel 3.
    bool c = false;
    for (const Ut& u : ut.midi)
        c = c || (u.b[0] == 0xB2 && u.b[1] == 71);
    EXPECT_TRUE(c);
}

// SYNK off at full SPEED with LINEAR IN and x2-VOLT up: 30 x 2 x 32 = 1920 steps a second, a
// step every 25 frames, with nine voices on every step.
void flodpatch(tvhost::Host& h)
{
    h.set("synk", 0.0f);
    h.set("speed", 1.0f);
    h.set("lin", 5.0f);
    h.set("x2", 5.0f);
    h.set("destB", 1.0f);
    h.set("destC", 1.0f);
    h.set("destAB", 1.0f);
    h.set("tv2_119", 2.0f);
    h.set("tv2_120", 3.0f);
    h.set("tv2_121", 4.0f);
    h.set("multi", 1.0f);
    h.set("tv2_18", 5.0f); // Maj 7: three chord notes
    for (int n = 1; n <= 12; ++n) {
        h.set("t" + std::to_string(n), 1.0f);
        h.set("a" + std::to_string(n), 0.3f + 0.03f * float(n));
    }
}

std::vector<Ut> iBlock(const std::vector<Ut>& v, uint64_t fran, uint64_t till)
{
    std::vector<Ut> ut;
    for (const Ut& u : v)
        if (u.at >= fran && u.at < till)
            ut.push_back(u);
    return ut;
}

TEST(BlockDriver, AFloodEndsTheNotesAtItsSampleAndTheMotorKeepsTime)
{
    tvhost::Host h(tvtest::kUri, 48000.0, 4096, tvhost::Host::kDeclared);
    tvhost::Host ref(tvtest::kUri, 48000.0, 4096);
    ASSERT_TRUE(h.ok() && ref.ok());
    EXPECT_EQ(h.declaredAtomSize(), 81920u);
    EXPECT_EQ(h.atomCapacity(), 81920u);
    flodpatch(h);
    flodpatch(ref);
    Spelare s(h), r(ref);
    auto ut = s.spela(3 * 4096, 4096, kFran0);
    // The reference never floods: 64 frames hold at most three steps.
    const auto fit = r.spela(3 * 4096, 64, kFran0);

    const auto block = iBlock(ut.midi, 0, 4096);
    ASSERT_GT(block.size(), 1300u) << "more than the framework's own room";
    // The flood sample: the last one with anything in it; before it fewer than 1900 events.
    const uint64_t f = block.back().at;
    size_t fore = 0;
    for (const Ut& u : block)
        fore += u.at < f ? 1 : 0;
    EXPECT_LE(fore, 1899u);
    EXPECT_GE(block.size(), 1900u);
    EXPECT_LT(f, 4095u);
    // Up to the flood the output is the reference's; at it every note ends.
    EXPECT_EQ(iBlock(block, 0, f), iBlock(fit.midi, 0, f));
    EXPECT_EQ(tvtest::obalans(block), "");
    // The next block picks up the steps where the reference has them.
    EXPECT_EQ(tvtest::notTider(iBlock(ut.midi, 4096, 4096 + 1000)), tvtest::notTider(iBlock(fit.midi, 4096, 5096)));

    // Every note that went on comes off, through floods and the host stopping.
    const auto stopp = s.spela(512, 512, {120.0, 1.0, false, Lage::VidAndring});
    ut.midi.insert(ut.midi.end(), stopp.midi.begin(), stopp.midi.end());
    EXPECT_EQ(tvtest::obalans(ut.midi), "");
    for (const Ut& u : ut.midi) {
        ASSERT_EQ(u.b.size(), 3u);
        ASSERT_GE(u.b[0], 0x80);
        ASSERT_LT(u.b[1] | u.b[2], 0x80);
    }
}

TEST(BlockDriver, TheFrameworksOwnRoomWouldLoseTheEndOfAFlood)
{
    // What the framework declares by itself: 320 parameters at 72 bytes and 8 KiB.
    tvhost::Host h(tvtest::kUri, 48000.0, 4096, 320 * 72 + 8192);
    ASSERT_TRUE(h.ok());
    flodpatch(h);
    Spelare s(h);
    const auto ut = s.spela(4096, 4096, kFran0);
    EXPECT_NE(tvtest::obalans(ut.midi), "");
}

TEST(BlockDriver, BypassEndsTheNotesAndPassesNothingThrough)
{
    auto h = tvtest::vard();
    Spelare s(*h);
    s.spela(7000, 500, {120.0, 0.0, true, Lage::VarjeBlock});
    ASSERT_TRUE(h->control("enabled", 0.0f));
    h->midi(10, {0x90, 60, 100});
    h->midi(20, {0xB0, 74, 1});
    auto av = s.spela(500, 500, {120.0, 7000.0 / 24000.0, true, Lage::VarjeBlock});
    ASSERT_EQ(av.midi.size(), 1u);
    EXPECT_EQ(av.midi[0], (Ut{7000, {0x80, 48, 0}}));
    h->midi(0, {0x90, 61, 100});
    av = s.spela(12000, 500, {120.0, 7500.0 / 24000.0, true, Lage::VarjeBlock});
    EXPECT_TRUE(av.midi.empty());

    // Back on, the motor is placed on the host's grid again.
    ASSERT_TRUE(h->control("enabled", 1.0f));
    const auto pa = s.spela(12500, 500, {120.0, 19500.0 / 24000.0, true, Lage::VarjeBlock});
    EXPECT_EQ(tvtest::notTider(pa.midi), (std::vector<uint64_t>{19500, 24000, 30000}));
}


// The host plays, stops, moves while stopped and plays again from there, in blocks of
// `block` frames, the position in every block; a MIDI STEG note every 1777 frames, held a third
// of that. Every change of the transport falls on a block start of every length played.
std::vector<Ut> staende(uint32_t block)
{
    tvhost::Host h(tvtest::kUri, 48000.0, block);
    EXPECT_TRUE(h.ok()) << h.error();
    if (!h.ok())
        return {};
    const std::pair<const char*, float> satt[] = {
        {"midisteg", 1}, {"tv2_18", 3}, {"portA", 0.3f}, {"portB", 0.5f}, {"destC", 2}, {"gateC", 1},
        {"kall", 1}, {"destAB", 1}, {"duty", 0.8f},
    };
    for (const auto& [id, v] : satt)
        h.set(id, v);
    for (int i = 0; i < 12; ++i) {
        h.set("tv2_" + std::to_string(46 + i), float(1 + i % 4));
        h.set("b" + std::to_string(i + 1), 0.9f - 0.06f * float(i));
    }
    struct Stracka {
        uint64_t till;
        bool spelar;
        double beat; // at the stretch's first frame
    };
    const Stracka strackor[] = {{24000, true, 0.0}, {72000, false, 1.0}, {120000, false, 9.3}, {168000, true, 9.3}};
    constexpr uint64_t kSteg = 1777;
    std::vector<Ut> ut;
    uint64_t gjort = 0;
    for (const Stracka& s : strackor) {
        const uint64_t fran = gjort;
        while (gjort < s.till) {
            const auto n = uint32_t(std::min<uint64_t>(block, s.till - gjort));
            tvhost::Position p;
            p.frame = int64_t(gjort);
            p.speed = s.spelar ? 1.0f : 0.0f;
            p.beat = s.beat + (s.spelar ? double(gjort - fran) * 2.0 / 48000.0 : 0.0);
            p.bar = int64_t(std::floor(*p.beat / 4.0));
            p.beatUnit = 4;
            p.beatsPerBar = 4.0f;
            p.bpm = 120.0f;
            h.position(p);
            for (uint64_t f = gjort; f < gjort + n; ++f) {
                const auto k = uint8_t(55 + (f / kSteg) % 12);
                if (f % kSteg == 0 && f > 0)
                    h.midi(uint32_t(f - gjort), {0x90, k, 100});
                if (f % kSteg == kSteg / 3 && f > kSteg)
                    h.midi(uint32_t(f - gjort), {0x80, k, 0});
            }
            const tvhost::Block b = h.run(n);
            for (const auto& m : b.midi)
                ut.push_back({gjort + m.frame, m.bytes});
            gjort += n;
        }
    }
    return ut;
}

TEST(BlockDriver, AStandingMotorSendsTheSameWhateverTheBlockLength)
{
    const std::vector<Ut> ref = staende(1);
    // Standing, the MIDI steps play, ratchets and chords with them, and the controllers go on.
    int noter = 0, styr = 0;
    for (const Ut& u : ref) {
        if (u.at < 24000 || u.at >= 120000)
            continue;
        noter += tvtest::arNotPa(u) ? 1 : 0;
        styr += (u.b[0] & 0xF0) == 0xB0 ? 1 : 0;
    }
    EXPECT_GE(noter, 60);
    EXPECT_GE(styr, 40);
    for (const uint32_t block : {64u, 250u, 1000u, 4000u}) {
        const std::vector<Ut> ut = staende(block);
        ASSERT_EQ(ut.size(), ref.size()) << "block " << block;
        for (size_t i = 0; i < ref.size(); ++i)
            ASSERT_EQ(ut[i], ref[i]) << "block " << block << ", event " << i;
    }
}

} // namespace
