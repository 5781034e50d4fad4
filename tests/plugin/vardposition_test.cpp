// The host's song position whichever fields it fills. Ardour sends time:beat as the running
// count of beats with the bar fields, jalv the bar fields alone and only when something changes,
// Qtractor the beat within the bar counted from 1 and Carla from 0 in time:beat. The same session
// in each must play the same MIDI as one that gives the position in quarter notes: in 4/4, 3/4
// and 6/8, across a relocation and a tempo change.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <lv2/atom/atom.h>
#include <lv2/time/time.h>

#include "tests/plugin/spel.h"

namespace {

enum class Stil {
    Kvartar,  // time:beat in quarter notes, no bar fields
    Ardour,   // time:beat the running count of beats, with the bar fields, every block
    Jalv,     // the bar fields without time:beat, only when something changes
    Qtractor, // time:beat the beat within the bar counted from 1, with the bar fields
    Carla,    // time:beat the beat within the bar counted from 0, with the bar fields
};

struct Takt {
    const char* namn;
    int per;  // beats per bar
    int enhet; // the beat's note value
};

// A stretch of host time: where it starts (a relocation), at which tempo in quarter notes.
struct Stracka {
    uint64_t frames;
    double bpm;
    double fran = -1.0; // quarter notes, or on from where the last one ended
};

// Blocks of 375 frames at 48 kHz are 1/64, 5/256 and 3/256 of a quarter note at 120, 150 and
// 90 BPM: every position the host sends is exact in a float, as barBeat is.
constexpr uint32_t kBlock = 375;
constexpr double kRate = 48000.0;

std::vector<tvtest::Ut> spela(Stil stil, const Takt& t, const std::vector<Stracka>& plan, int forstaTakt = 0)
{
    auto h = tvtest::vard(kRate, 4096);
    EXPECT_TRUE(h->ok()) << h->error();
    std::vector<tvtest::Ut> ut;
    double q = 0.0;
    uint64_t klocka = 0;
    for (const Stracka& s : plan) {
        if (s.fran >= 0.0)
            q = s.fran;
        for (uint64_t gjort = 0; gjort < s.frames; gjort += kBlock) {
            const double slag = q * t.enhet / 4.0;
            const double takt = std::floor(slag / t.per);
            const double iTakt = slag - takt * t.per;
            tvhost::Position p;
            p.frame = int64_t(klocka);
            p.speed = 1.0f;
            p.bpm = float(s.bpm);
            if (stil == Stil::Kvartar) {
                p.beat = q;
            } else {
                p.bar = int64_t(takt) + forstaTakt;
                p.barBeat = float(iTakt);
                p.beatUnit = t.enhet;
                p.beatsPerBar = float(t.per);
                if (stil == Stil::Ardour)
                    p.beat = slag;
                else if (stil == Stil::Qtractor)
                    p.beat = std::floor(iTakt) + 1.0;
                else if (stil == Stil::Carla)
                    p.beat = std::floor(iTakt);
            }
            if (stil != Stil::Jalv || gjort == 0)
                h->position(p);
            for (const auto& m : h->run(kBlock).midi)
                ut.push_back({klocka + m.frame, m.bytes});
            q += kBlock * s.bpm / (60.0 * kRate);
            klocka += kBlock;
        }
    }
    return ut;
}

// Three bars and more at 120, a relocation into the middle of a bar, then 150 from there on.
const std::vector<Stracka> kPlan = {{144000, 120.0, 0.0}, {96000, 120.0, 37.5}, {144000, 150.0}};

const Takt kTakter[] = {{"4_4", 4, 4}, {"3_4", 3, 4}, {"6_8", 6, 8}};

class VardPosition : public testing::TestWithParam<Takt> {};

TEST_P(VardPosition, ArdoursAndJalvsFieldsPlayAsAPositionInQuarterNotes)
{
    const Takt t = GetParam();
    const auto kvartar = spela(Stil::Kvartar, t, kPlan);
    ASSERT_GT(tvtest::notPa(kvartar).size(), 40u);
    EXPECT_EQ(spela(Stil::Ardour, t, kPlan), kvartar);
    EXPECT_EQ(spela(Stil::Jalv, t, kPlan), kvartar);
}

TEST_P(VardPosition, TheBeatWithinTheBarRestartsNothingAtABarLine)
{
    // Carla counts bars from 0 as LV2 does and plays as the quarter notes do; Qtractor counts
    // them from 1, as JACK does, which moves the grid by one whole bar and nothing else.
    const Takt t = GetParam();
    EXPECT_EQ(spela(Stil::Carla, t, kPlan), spela(Stil::Kvartar, t, kPlan));
    const double takt = 4.0 * t.per / t.enhet;
    std::vector<Stracka> senare = kPlan;
    for (Stracka& s : senare)
        if (s.fran >= 0.0)
            s.fran += takt;
    EXPECT_EQ(spela(Stil::Qtractor, t, kPlan, 1), spela(Stil::Kvartar, t, senare));
}

INSTANTIATE_TEST_SUITE_P(Takt, VardPosition, testing::ValuesIn(kTakter),
                         [](const testing::TestParamInfo<Takt>& i) { return std::string(i.param.namn); });

TEST(VardPosition, FieldsTheFrameworkCouldNotConvertAreLeftOut)
{
    // Numbers of the wrong kind in every field: the plug-in plays on, every note ends, and a
    // position whose tempo is beyond the float range keeps the last tempo.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const std::string D = LV2_ATOM__Double, F = LV2_ATOM__Float, I = LV2_ATOM__Int, L = LV2_ATOM__Long;
    using Falt = tvhost::Host::Falt;
    const std::vector<std::vector<Falt>> fall = {
        {{LV2_TIME__bar, D, nan}, {LV2_TIME__barBeat, F, 1.0}, {LV2_TIME__beatsPerBar, F, 4.0},
         {LV2_TIME__beatUnit, I, 4}},
        {{LV2_TIME__bar, D, 1e300}, {LV2_TIME__frame, D, -inf}, {LV2_TIME__beatUnit, D, 1e10}},
        {{LV2_TIME__beatsPerBar, I, 2147483647}, {LV2_TIME__bar, L, 2}, {LV2_TIME__barBeat, F, 0.5},
         {LV2_TIME__beatUnit, I, 4}},
        {{LV2_TIME__beatsPerBar, D, 1e39}, {LV2_TIME__beatsPerMinute, D, 1e300}, {LV2_TIME__speed, D, -1e300}},
        {{LV2_TIME__beatsPerBar, F, nan}, {LV2_TIME__beatUnit, F, inf}, {LV2_TIME__frame, F, 1e30}},
        {{LV2_TIME__bar, L, 3}, {LV2_TIME__barBeat, F, nan}, {LV2_TIME__beatsPerBar, F, 4.0},
         {LV2_TIME__beatUnit, I, 0}, {LV2_TIME__beat, D, 12.0}},
    };
    for (size_t i = 0; i < fall.size(); ++i) {
        auto a = tvtest::vard();
        ASSERT_TRUE(a->ok());
        tvtest::Spelare sa(*a);
        const auto fa = sa.spela(24000, 512, {120.0, 0.0, true, tvtest::Lage::VarjeBlock});
        // The bad position arrives with the running one's fields after it.
        auto falt = fall[i];
        falt.push_back({LV2_TIME__speed, F, 1.0});
        falt.push_back({LV2_TIME__beat, D, 1.0});
        falt.push_back({LV2_TIME__beatsPerMinute, F, 120.0});
        a->position(falt);
        std::vector<tvtest::Ut> alla = fa.midi;
        for (const auto& m : a->run(512).midi)
            alla.push_back({sa.klocka() + m.frame, m.bytes});
        const auto ea = sa.spela(48000, 512, {120.0, 1.0 + 512.0 / 24000.0, true, tvtest::Lage::VarjeBlock});
        const auto stopp = sa.spela(512, 512, {120.0, 0.0, false, tvtest::Lage::VidAndring});
        alla.insert(alla.end(), ea.midi.begin(), ea.midi.end());
        alla.insert(alla.end(), stopp.midi.begin(), stopp.midi.end());
        EXPECT_FALSE(tvtest::notPa(ea.midi).empty()) << i;
        EXPECT_EQ(tvtest::obalans(alla), "") << i;
    }
}

} // namespace
