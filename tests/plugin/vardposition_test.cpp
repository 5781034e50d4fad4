// The host's song position whichever fields it fills, each the way a host really fills them:
// Ardour 7 and jalv send the bar fields without time:beat; the framework's own hosts send
// time:beat as the running position in quarter notes and barBeat as the quarters since the
// bar's start, whatever the meter; Qtractor sends the whole beat within the bar counted from 1,
// with barBeat the beat within the bar (before August 2022) or the whole beats before the bar
// (since, Debian 12's among them), the latter only when a whole beat changes; Carla sends the
// whole beat within the bar counted from 0. The same session in each must play the same MIDI as
// one that gives the position in quarter notes alone: in 4/4, 3/4 and 6/8, across a
// relocation, a tempo change and, for a running position, a change of meter.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <lv2/atom/atom.h>
#include <lv2/time/time.h>

#include "tests/plugin/spel.h"

namespace {

enum class Stil {
    Kvartar,      // time:beat in quarter notes, no bar fields
    Ardour,       // the bar fields without time:beat, every block
    Jalv,         // the bar fields without time:beat, only when something changes
    Juce,         // time:beat the running position in quarter notes, barBeat in quarter notes
    Qtractor,     // time:beat the whole beat within the bar from 1, barBeat the beat within it
    QtractorHela, // time:beat the whole beat within the bar from 1, barBeat the whole beats
                  // before the bar, only when a whole beat changes
    Carla,        // time:beat the whole beat within the bar from 0, barBeat the beat within it
};

// The meter from a bar on.
struct Taktart {
    int franTakt;
    int per;   // beats per bar
    int enhet; // the beat's note value
};

struct Takt {
    const char* namn;
    int per;
    int enhet;
};

// Where a position in quarter notes stands in the meters: the bar, where it began, its meter.
struct IMeter {
    int64_t takt = 0;
    double start = 0.0; // quarter notes
    Taktart art{};
};

IMeter iMeter(double q, const std::vector<Taktart>& meter)
{
    IMeter m;
    double start = 0.0;
    for (size_t i = 0; i < meter.size(); ++i) {
        const Taktart& t = meter[i];
        const double langd = 4.0 * t.per / t.enhet;
        const bool sista = i + 1 == meter.size();
        const double slut = sista ? 0.0 : start + (meter[i + 1].franTakt - t.franTakt) * langd;
        if (sista || q < slut) {
            const double inne = std::floor((q - start) / langd);
            m.takt = t.franTakt + int64_t(inne);
            m.start = start + inne * langd;
            m.art = t;
            return m;
        }
        start = slut;
    }
    return m;
}

// A stretch of host time: where it starts (a relocation), at which tempo in quarter notes.
struct Stracka {
    uint64_t frames;
    double bpm;
    double fran = -1.0; // quarter notes, or on from where the last one ended
};

// Blocks of 375 frames at 48 kHz are 1/64, 5/256 and 3/256 of a quarter note at 120, 150 and
// 90 BPM: every position the host sends is exact in a float, as barBeat is, and every 64th
// block at 120 BPM begins on a whole quarter note.
constexpr uint32_t kBlock = 375;
constexpr double kRate = 48000.0;

std::vector<tvtest::Ut> spela(Stil stil, const std::vector<Taktart>& meter, const std::vector<Stracka>& plan,
                              int forstaTakt = 0)
{
    auto h = tvtest::vard(kRate, 4096);
    EXPECT_TRUE(h->ok()) << h->error();
    std::vector<tvtest::Ut> ut;
    double q = 0.0;
    uint64_t klocka = 0;
    std::optional<std::tuple<int64_t, double, double>> sand; // bar, beat, tempo last sent
    for (const Stracka& s : plan) {
        if (s.fran >= 0.0)
            q = s.fran;
        for (uint64_t gjort = 0; gjort < s.frames; gjort += kBlock) {
            const IMeter m = iMeter(q, meter);
            const int per = m.art.per, enhet = m.art.enhet;
            const double iTakt = (q - m.start) * enhet / 4.0;
            tvhost::Position p;
            p.frame = int64_t(klocka);
            p.speed = 1.0f;
            p.bpm = float(s.bpm);
            bool skicka = stil != Stil::Jalv || gjort == 0;
            if (stil == Stil::Kvartar) {
                p.beat = q;
            } else {
                p.bar = m.takt + forstaTakt;
                p.barBeat = float(iTakt);
                p.beatUnit = enhet;
                p.beatsPerBar = float(per);
                if (stil == Stil::Juce) {
                    p.beat = q;
                    p.barBeat = float(q - m.start);
                } else if (stil == Stil::Qtractor) {
                    p.beat = std::floor(iTakt) + 1.0;
                } else if (stil == Stil::Carla) {
                    p.beat = std::floor(iTakt);
                } else if (stil == Stil::QtractorHela) {
                    // One meter from bar 0: the whole beats before the bar are its number's.
                    const double fore = double(m.takt) * per;
                    p.beat = std::floor(q * enhet / 4.0) - fore + 1.0;
                    p.barBeat = float(fore);
                    const auto nu = std::make_tuple(m.takt, *p.beat, s.bpm);
                    skicka = !sand || *sand != nu;
                    sand = nu;
                }
            }
            if (skicka)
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
// The same with the relocation to a whole beat, which is all a whole-beat host can name.
const std::vector<Stracka> kHelaSlag = {{144000, 120.0, 0.0}, {96000, 120.0, 37.0}, {144000, 150.0}};

const Takt kTakter[] = {{"4_4", 4, 4}, {"3_4", 3, 4}, {"6_8", 6, 8}};

class VardPosition : public testing::TestWithParam<Takt> {};

TEST_P(VardPosition, TheBarFieldsAloneGiveThePositionInQuarterNotes)
{
    const std::vector<Taktart> meter = {{0, GetParam().per, GetParam().enhet}};
    const auto kvartar = spela(Stil::Kvartar, meter, kPlan);
    ASSERT_GT(tvtest::notPa(kvartar).size(), 40u);
    EXPECT_EQ(spela(Stil::Ardour, meter, kPlan), kvartar);
    EXPECT_EQ(spela(Stil::Jalv, meter, kPlan), kvartar);
}

TEST_P(VardPosition, ARunningBeatStandsInEveryMeter)
{
    // barBeat in quarter notes would be half the beat within a bar of eighths; the running
    // beat also lands on whole quarter notes inside the first bar, where it looks like a beat
    // within the bar, and must still stand.
    const std::vector<Taktart> meter = {{0, GetParam().per, GetParam().enhet}};
    EXPECT_EQ(spela(Stil::Juce, meter, kPlan), spela(Stil::Kvartar, meter, kPlan));
}

TEST_P(VardPosition, TheBeatWithinTheBarRestartsNothingAtABarLine)
{
    const Takt t = GetParam();
    const std::vector<Taktart> meter = {{0, t.per, t.enhet}};
    const auto kvartar = spela(Stil::Kvartar, meter, kPlan);
    EXPECT_EQ(spela(Stil::Carla, meter, kPlan), kvartar);
    EXPECT_EQ(spela(Stil::Qtractor, meter, kPlan), kvartar);
    // Counting bars from 1, as JACK does, moves the grid by one whole bar and nothing else.
    const double takt = 4.0 * t.per / t.enhet;
    std::vector<Stracka> senare = kPlan;
    for (Stracka& s : senare)
        if (s.fran >= 0.0)
            s.fran += takt;
    EXPECT_EQ(spela(Stil::Qtractor, meter, kPlan, 1), spela(Stil::Kvartar, meter, senare));
}

TEST_P(VardPosition, AHostOfWholeBeatsPlaysOnBetweenThem)
{
    // A position only at each new whole beat, naming the beat the block starts in: within it
    // the sequence runs on as if the host had sent the exact position every block, across the
    // tempo change too, and the bar start in barBeat is not counted twice.
    const std::vector<Taktart> meter = {{0, GetParam().per, GetParam().enhet}};
    EXPECT_EQ(spela(Stil::QtractorHela, meter, kHelaSlag), spela(Stil::Kvartar, meter, kHelaSlag));
}

INSTANTIATE_TEST_SUITE_P(Takt, VardPosition, testing::ValuesIn(kTakter),
                         [](const testing::TestParamInfo<Takt>& i) { return std::string(i.param.namn); });

TEST(VardPosition, ARunningBeatStandsAcrossAChangeOfMeter)
{
    // Four bars of 4/4, then 3/4: the bar fields alone would put every position from the
    // change on four quarter notes back.
    const std::vector<Taktart> meter = {{0, 4, 4}, {4, 3, 4}};
    const std::vector<Stracka> plan = {{480000, 120.0, 0.0}};
    const auto kvartar = spela(Stil::Kvartar, meter, plan);
    ASSERT_GT(tvtest::notPa(kvartar).size(), 60u);
    EXPECT_EQ(spela(Stil::Juce, meter, plan), kvartar);
}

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
