// The same patch cut into blocks of 1, 64, 256, 1000 and 4096 frames, the host's position in
// every block, sends the same MIDI at the same frames. Each case is set up before the first
// block and then left alone, so it covers what the engine does between block starts: late
// triggers with per-step channels and portamento, gears, ratchets, the mechanics, modules and
// LFOs, memories with morph and chain, the 1x24 modes and MIDI steps. In blocks of one every
// sample is a block's first, where everything the engine keeps between samples is read afresh:
// that run is the reference.
//
// Kept out of the table on purpose, since there the block is part of the behaviour: parameter
// changes while playing (they take effect at the next block start, and those that shape notes
// flush them there), the event-flood guard (counted per block: every case stays far below 1900
// events in 4096 frames), the song-section follower (smoothed once a block) and the recording
// and learn hand-off (taken by the message thread's timer).

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/plugin/spel.h"

namespace {

using tvtest::Ut;
using Satt = std::vector<std::pair<std::string, float>>;

struct Lapp {
    const char* namn;
    Satt satt;
    std::vector<std::pair<std::string, std::string>> minnen; // state attributes "memory0".. "memory7"
    double bpm = 120.0;
    double beat = 0.0;      // host position at the first frame
    uint32_t midiSteg = 0;  // a note every this many frames (MIDI STEP, KEY TRANSPOSE), 0 none
    double sekunder = 4.0;
    int minstNoter = 20;    // the case must play at least this many note-ons
    int portaKanaler = 0;   // and send portamento on at least this many channels
};

void PrintTo(const Lapp& l, std::ostream* os) { *os << l.namn; }

Satt operator+(Satt a, const Satt& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Deep setting first + i = v(i) for the twelve steps.
template <class F>
Satt perSteg(int first, F v)
{
    Satt s;
    for (int i = 0; i < 12; ++i)
        s.emplace_back("tv2_" + std::to_string(first + i), float(v(i)));
    return s;
}

template <class F>
Satt panelSteg(const std::string& prefix, F v)
{
    Satt s;
    for (int i = 0; i < 12; ++i)
        s.emplace_back(prefix + std::to_string(i + 1), float(v(i)));
    return s;
}

// Steps on channels 1..4 in turn: every step moves portamento to another channel.
Satt stegKanaler() { return perSteg(82, [](int i) { return 1 + i % 4; }); }
Satt raderna()
{
    return panelSteg("a", [](int i) { return 0.2 + 0.05 * i; }) + panelSteg("b", [](int i) { return 0.9 - 0.06 * i; })
        + panelSteg("c", [](int i) { return (i * 5 % 12) / 11.0; });
}
// DAW grid off: the grid puts every trigger on the step's start.
const Satt kUtanRutnat{{"tv2_178", 0.0f}};

// A memory of twelve steps: rows, slap, step time, on, chance, ratchet, every N, channel.
std::string minne(float a0, float slap, int kanal0)
{
    std::ostringstream s;
    s << 12;
    for (int i = 0; i < 12; ++i)
        s << ',' << a0 + 0.04f * float(i) << ',' << 0.8f - 0.05f * float(i) << ',' << float(i % 3) / 2.0f << ','
          << (i % 2 == 1 ? slap : 0.0f) << ",0.5," << (i == 7 ? 0 : 1) << ",100," << 1 + i % 3 << ",1,"
          << (kanal0 + i) % 5;
    return s.str();
}

const std::vector<Lapp> kLappar = {
    {"SwingWithStepChannelsAndPortamento",
     kUtanRutnat + stegKanaler() + raderna() + Satt{{"tv2_1", 70}, {"portA", 0.4f}}, {}, 120.0, 0.0, 0, 4.0, 20, 4},
    {"SlapWithStepChannelsAndPortamentoOfB",
     kUtanRutnat + stegKanaler() + raderna()
         + panelSteg("slap", [](int i) { return i % 3 == 0 ? 0.0 : 0.3 + 0.05 * i; })
         + Satt{{"slapPa", 1}, {"destA", 2}, {"destB", 1}, {"portB", 0.7f}, {"tv2_119", 5}},
     {}, 97.0, 0.0, 0, 4.0, 20, 4},
    {"SwingAndSlapWithTimeAndFreeRunningClock",
     stegKanaler() + raderna() + panelSteg("slap", [](int i) { return 0.05 * i; })
         + panelSteg("tid", [](int i) { return 0.2 + 0.05 * i; })
         + Satt{{"synk", 0}, {"speed", 0.55f}, {"slapPa", 1}, {"tidPa", 1}, {"tv2_1", 40}, {"portA", 0.25f},
                {"destAB", 1}, {"tv2_121", 7}},
     {}, 120.0, 0.0, 0, 4.0, 20, 4},
    {"GearsWithStepChannels",
     kUtanRutnat + stegKanaler() + raderna()
         + Satt{{"vaxelB", 3}, {"vaxelC", 6}, {"langdB", 7}, {"langdC", 5}, {"destB", 1}, {"destC", 2},
                {"gateC", 1}, {"tv2_1", 50}, {"portA", 0.5f}, {"tv2_120", 9}},
     {}, 120.0, 0.0, 0, 4.0, 20, 4},
    {"RatchetsChanceAndTheMechanics",
     kUtanRutnat + raderna() + perSteg(46, [](int i) { return 1 + i % 4; }) + perSteg(34, [](int i) { return 40 + 5 * i; })
         + perSteg(58, [](int i) { return 1 + i % 3; })
         + Satt{{"tv2_5", 30}, {"tv2_6", 40}, {"tv2_8", 50}, {"tv2_9", 20}, {"tv2_11", 30}, {"tv2_12", 40},
                {"tv2_13", 30}, {"tv2_14", 5}, {"tv2_15", 4242}, {"tv2_1", 30}, {"portA", 0.3f}, {"t1", 1}, {"t4", 1},
                {"t7", 1}, {"multi", 1}},
     {}, 120.0, 0.0, 0, 4.0, 20, 1},
    {"ModulesAndLfosOnEveryOutput",
     kUtanRutnat + stegKanaler() + raderna()
         + Satt{{"tv2_21", 5}, {"tv2_22", 7},
                // LFO 1 attenuated to Pitch, LFO 2 to CC A, Noise S+H to Duty, Ramp to Clock,
                // Gate XOR Odd to Ratchet, A+B through Slew to CC B
                {"tv2_148", 5}, {"tv2_150", 0}, {"tv2_151", 1}, {"tv2_152", 30},
                {"tv2_153", 6}, {"tv2_155", 0}, {"tv2_156", 7}, {"tv2_157", 80},
                {"tv2_158", 7}, {"tv2_159", 8}, {"tv2_160", 8}, {"tv2_161", 6}, {"tv2_162", 60},
                {"tv2_163", 10}, {"tv2_165", 0}, {"tv2_166", 5}, {"tv2_167", 40},
                {"tv2_168", 8}, {"tv2_169", 9}, {"tv2_170", 7}, {"tv2_171", 4}, {"tv2_172", 100},
                {"tv2_173", 4}, {"tv2_175", 3}, {"tv2_176", 8}, {"tv2_177", -70},
                {"destA", 1}, {"destB", 2}, {"destC", 3}, {"destAB", 2}, {"tv2_127", 1}, {"tv2_129", 2},
                {"tv2_133", 300}, {"tv2_123", 20}, {"tv2_1", 60}, {"portA", 0.6f}},
     {}, 120.0, 0.0, 0, 4.0, 20, 4},
    {"MemoryMorphingTowardsAnotherWithSlapAndChannels",
     Satt{{"tv2_26", 1}, {"tv2_27", 2}, {"tv2_28", 40}, {"tv2_178", 0}, {"portA", 0.45f}, {"tv2_10", 30},
          {"tv2_2", 2}},
     {{"memory0", minne(0.3f, 0.5f, 1)}, {"memory1", minne(0.6f, 0.2f, 3)}}, 120.0, 0.0, 0, 4.0, 20, 3},
    {"MemoryChainAtBarLines",
     Satt{{"tv2_29", 3}, {"tv2_134", 1}, {"tv2_135", 3}, {"tv2_136", 2}, {"tv2_30", 1}, {"tv2_31", 40},
          {"tv2_5", 20}, {"tv2_178", 0}, {"portA", 0.2f}},
     {{"memory0", minne(0.3f, 0.5f, 1)}, {"memory1", minne(0.6f, 0.2f, 3)}, {"memory2", minne(0.5f, 0.0f, 0)}},
     120.0, 1.3, 0, 6.0, 20, 2},
    {"LongRowContinuousOnTheGrid",
     stegKanaler() + raderna() + Satt{{"mode", 4}, {"destB", 1}, {"portA", 0.3f}, {"tidPa", 1}, {"kryp", 0.4f}},
     {}, 133.0, 5.3, 0, 4.0, 20, 4},
    {"LongRowContinuousWithSwing",
     kUtanRutnat + stegKanaler() + raderna()
         + Satt{{"mode", 4}, {"destB", 1}, {"tv2_1", 80}, {"portA", 0.3f}, {"tv2_0", 2}, {"kall", 0.6f}},
     {}, 120.0, 0.0, 0, 4.0, 20, 4},
    {"LongRowOnce",
     kUtanRutnat + stegKanaler() + raderna() + Satt{{"mode", 5}, {"tv2_1", 50}, {"portA", 0.3f}, {"speed", 0.8f}},
     {}, 120.0, 0.0, 0, 2.0, 20, 4},
    {"ThreeRowsOnceWithRandomDirection",
     kUtanRutnat + stegKanaler() + raderna()
         + Satt{{"mode", 2}, {"tv2_0", 3}, {"tv2_1", 50}, {"portA", 0.3f}, {"speed", 0.8f}},
     {}, 120.0, 0.0, 0, 2.0, 10, 3},
    {"LongRowSteppedByMidiWithKeyTranspose",
     stegKanaler() + raderna()
         + Satt{{"mode", 3}, {"midisteg", 1}, {"keyboard", 1}, {"tv2_19", 1}, {"portA", 0.3f}, {"tv2_18", 3},
                {"tv2_20", 1}, {"tv2_16", 2}}
         + perSteg(106, [](int i) { return (i * 17) % 41 - 20; }),
     {}, 120.0, 0.0, 1777, 4.0, 20, 4},
};

// The case played in blocks of `block` frames; frames counted from the first block.
std::vector<Ut> spela(const Lapp& l, uint32_t block)
{
    tvhost::Host h(tvtest::kUri, 48000.0, block);
    EXPECT_TRUE(h.ok()) << h.error();
    if (!h.ok())
        return {};
    if (!l.minnen.empty()) {
        std::map<std::string, std::string> attr(l.minnen.begin(), l.minnen.end());
        EXPECT_TRUE(h.restoreChunk(tvtest::medAttribut(h.stateChunk(), attr)));
    }
    for (const auto& [id, v] : l.satt)
        h.set(id, v);

    const auto frames = uint64_t(l.sekunder * 48000.0);
    const double perFrame = l.bpm / (60.0 * 48000.0);
    std::vector<Ut> ut;
    for (uint64_t gjort = 0; gjort < frames;) {
        const auto n = uint32_t(std::min<uint64_t>(block, frames - gjort));
        tvhost::Position p;
        p.frame = int64_t(gjort);
        p.speed = 1.0f;
        p.beat = l.beat + double(gjort) * perFrame;
        p.bar = int64_t(std::floor(*p.beat / 4.0));
        p.beatUnit = 4;
        p.beatsPerBar = 4.0f;
        p.bpm = float(l.bpm);
        h.position(p);
        if (l.midiSteg != 0) {
            // Notes 55..66 in turn, each held for a third of the distance.
            for (uint64_t f = (gjort + l.midiSteg - 1) / l.midiSteg * l.midiSteg; f < gjort + n; f += l.midiSteg) {
                const auto k = uint8_t(55 + (f / l.midiSteg) % 12);
                h.midi(uint32_t(f - gjort), {0x90, k, 100});
            }
            for (uint64_t f = gjort; f < gjort + n; ++f)
                if (f % l.midiSteg == l.midiSteg / 3 && f >= l.midiSteg)
                    h.midi(uint32_t(f - gjort), {0x80, uint8_t(55 + (f / l.midiSteg) % 12), 0});
        }
        const tvhost::Block b = h.run(n);
        for (const auto& m : b.midi)
            ut.push_back({gjort + m.frame, m.bytes});
        gjort += n;
    }
    return ut;
}

std::string forstaSkillnad(const std::vector<Ut>& a, const std::vector<Ut>& b)
{
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
        if (!(a[i] == b[i])) {
            std::ostringstream s;
            s << "event " << i << ": " << a[i] << " against " << b[i];
            return s.str();
        }
    if (a.size() != b.size())
        return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    return {};
}

class Blockstorlek : public testing::TestWithParam<Lapp> {};

TEST_P(Blockstorlek, TheMidiIsTheSameWhateverTheBlockLength)
{
    const Lapp& l = GetParam();
    const std::vector<Ut> ref = spela(l, 1);

    // The case plays what it is meant to: notes, and portamento moving between channels.
    int noter = 0;
    std::set<int> porta;
    for (const Ut& u : ref) {
        noter += tvtest::arNotPa(u) ? 1 : 0;
        if (u.b.size() == 3 && (u.b[0] & 0xF0) == 0xB0 && u.b[1] == 65 && u.b[2] == 127)
            porta.insert(u.b[0] & 15);
    }
    EXPECT_GE(noter, l.minstNoter);
    EXPECT_GE(int(porta.size()), l.portaKanaler);

    for (const uint32_t block : {64u, 256u, 1000u, 4096u}) {
        const std::vector<Ut> ut = spela(l, block);
        EXPECT_EQ(forstaSkillnad(ref, ut), "") << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P(Lappar, Blockstorlek, testing::ValuesIn(kLappar),
                         [](const testing::TestParamInfo<Lapp>& i) { return std::string(i.param.namn); });

} // namespace
