// Notes of the stepping rows, byte for byte: pitch and its rounding, velocity, gates, ratchets,
// the TRIG and MULTIPLE TRIG notes, one note per key and channel, the grid's gate cap.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

namespace {

// Plays an engine rig for a set number of samples and compares the recorded messages with expected
// streams, down to sample, status, key and velocity. A test sets panel, outputs and deep settings,
// calls start(), runs and then checks. Expected times come from step lengths and noteGate, while
// strikes() models ratchets with a sample loop of its own. Several runs end one sample past a step
// boundary, so the next step's note-on is caught but its gate end is not. At this step length,
// step n begins at sample (n - 1) * 6000.
const double kStep = tvtest::stepSamples(120.0, 0.7f, 48000.0); // 6000 samples at 8 steps a second

// Row C at its default 0.7 sets the velocity by default.
int velocityOfC(float knob)
{
    // Going through volts and back in float can round differently from using the knob directly, so
    // keep both operations. For 0.7: 126 * 0.7 = 88.2, rounded to 88, plus 1 gives velocity 89.
    const float volts = 5.0f * knob;
    float h = volts / 5.0f;
    h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
    // The result spans 1 to 127. It must not reach 0, because MIDI reads a note-on with velocity 0
    // as a note-off.
    return 1 + (int) std::lroundf(126.0f * h);
}

// The strikes of one voice from its note-on until its row steps again at `end`: gate ends,
// ratchet repeats (a waiting slot sends nothing), and the release at `end` if still sounding.
std::vector<Msg> strikes(int64_t start, int64_t end, int status, int note, int velocity, double stepLength,
                         int ratchets, int64_t gate)
{
    std::vector<Msg> out;
    const int ch = status & 15;
    // Strikes lie stepLength / ratchets apart, but never closer than one sample.
    const double interval = std::max(stepLength / ratchets, 1.0);
    double countdown = interval;
    int left = ratchets - 1;
    int64_t gateLeft = gate;
    bool sounding = true;
    out.push_back({start, 0x90 | ch, note, velocity});
    // The strike at `start` is already recorded, so counting begins one sample later. A gate of
    // 2970 therefore ends at start + 2970, and a gate of 0 or 1 ends at start + 1.
    for (int64_t t = start + 1; t < end; ++t) {
        if (sounding) {
            if (--gateLeft <= 0) {
                out.push_back({t, 0x80 | ch, note, 0});
                sounding = false;
                // With no repeats left and the note released, nothing more can happen before
                // `end`, so the release after the loop is not needed.
                if (left == 0) return out;
            }
        }
        // The last strike has no successor. The loop then goes on only to count its gate down.
        if (left == 0) continue;
        countdown -= 1.0;
        // The small tolerance lets a countdown that should be exactly 0, but carries rounding
        // residue, still strike on this sample instead of the next one.
        if (countdown > 1e-8) continue;
        // A gate at least as long as the interval is cut here, with the note-off ahead of the new
        // note-on on the same sample. If the gate ended on this very sample, the block above has
        // already sent the note-off and none is repeated.
        if (sounding) out.push_back({t, 0x80 | ch, note, 0});
        out.push_back({t, 0x90 | ch, note, velocity});
        sounding = true;
        // Adding to the remainder instead of restarting from the interval keeps fractional spacing
        // from drifting. With an interval of 2.5 the strikes fall 3, 5, 8 and 10 samples after the
        // start.
        countdown += interval;
        --left;
        gateLeft = gate;
    }
    if (sounding) out.push_back({end, 0x80 | ch, note, 0});
    return out;
}

// Matches the message kind on any channel, so drum notes with status 0x99 and 0x89 are kept too.
// Controllers and bends are dropped, which spares most expectations from listing them.
std::vector<Msg> notesOf(const EngineRig& rig) { return rig.only({0x80, 0x90}); }

// One direct write into the rig's deep settings, with no range check on the way.
struct Setting { int index; int value; };

} // namespace

TEST(Notes, DefaultPatchPlaysRowAWithRowBOnController74)
{
    EngineRig rig;
    rig.start();
    // Samples 0 to 12000 are played, which takes in the third step's note-on and nothing after it.
    rig.run(12001);
    const int v = velocityOfC(0.7f);
    const int64_t g = tvtest::noteGate(kStep, 0.5f, 1);
    // The order within sample 0 matters: controllers 5 and 65 (portamento time and switch) precede
    // the note, and row B's controller follows it. Since the whole stream is compared, a
    // controller sent again on a later step would fail the test.
    const std::vector<Msg> expected = {
        {0, 0xB0, 5, 0},   {0, 0xB0, 65, 0},          {0, 0x90, 48, v},  {0, 0xB0, 74, 64},
        {g, 0x80, 48, 0},  {6000, 0x90, 48, v},       {6000 + g, 0x80, 48, 0},
        {12000, 0x90, 48, v},
    };
    EXPECT_EQ(g, 2970); // 0.495 of a 6000-sample step
    EXPECT_EQ(rig.stream, expected);
}

TEST(Notes, RowAPitchRoundsHalfSemitonesAwayFromZero)
{
    // Knobs whose voltage times 12 lies exactly on a half: +4.5, -4.5, +1.5, -1.5 semitones;
    // then the top of the RANGE 5V row above GRUNDTON 96, held at 127.
    EngineRig rig;
    // A knob k gives (k - 0.5) * 2 volts here. 0.6875 gives 0.375 V, which is 4.5 semitones,
    // rounded to 5 and played as 48 + 5 = 53. Its mirror 0.3125 gives -4.5, rounded to -5 and
    // played as 43.
    const float knobs[5] = {0.6875f, 0.3125f, 0.5625f, 0.4375f, 1.0f};
    for (int i = 0; i < 5; ++i) rig.panel.a[i] = knobs[i];
    // With blocks as long as a step, the new range and base note set after four steps are in place
    // when the block holding the fifth step begins.
    rig.blockSize = 6000;
    rig.start();
    rig.run(4 * 6000);
    rig.panel.range5 = true;
    rig.out.baseNote = 96;
    rig.run(1);
    std::vector<int> notes;
    for (const Msg& m : notesOf(rig))
        if ((m.status & 0xF0) == 0x90) notes.push_back(m.data1);
    EXPECT_EQ(notes, (std::vector<int>{53, 43, 50, 46, 127}));
}

TEST(Notes, RatchetsStrikeEvenlyAndAWaitingSlotStaysQuiet)
{
    struct Case { int ratchets; float duty; };
    // The duties run from 0 to 1, so both very short gates and gates close to the strike interval
    // are covered. The strikes lie 3000, 2000, 1500 and 750 samples apart.
    const Case cases[] = {{2, 0.5f}, {3, 0.5f}, {4, 0.0f}, {8, 1.0f}};
    for (const Case& c : cases) {
        EngineRig rig;
        rig.panel.duty = c.duty;
        // Deep settings 46 to 57 hold the ratchets of steps 1 to 12. Only step 1 is changed, so
        // step 2 contributes a single note-on at sample 6000.
        rig.deep[46] = c.ratchets;
        rig.start();
        rig.run(6001);
        const int v = velocityOfC(0.7f);
        std::vector<Msg> expected =
            strikes(0, 6000, 0x90, 48, v, kStep, c.ratchets, tvtest::noteGate(kStep, c.duty, c.ratchets));
        expected.push_back({6000, 0x90, 48, v});
        EXPECT_EQ(notesOf(rig), expected) << c.ratchets << " ratchets";
        // Counting the note-offs does not rely on strikes(): each strike must be released exactly
        // once, whether by its gate, by the next strike or by the next step.
        int offs = 0;
        for (const Msg& m : notesOf(rig)) offs += (m.status & 0xF0) == 0x80;
        EXPECT_EQ(offs, c.ratchets) << "one note-off per strike";
    }
}

TEST(Notes, TrigNotesLastAtMost30MillisecondsAndFollowTheirStep)
{
    struct Case { double sampleRate; float speed; int ratchets; };
    const Case cases[] = {{48000, 0.7f, 1}, {44100, 0.7f, 1}, {48000, 0.9f, 4}, {96000, 0.7f, 2}};
    for (const Case& c : cases) {
        EngineRig rig(c.sampleRate);
        rig.panel.speed = c.speed;
        rig.out.dest[0] = 0; // only the drum notes sound
        rig.out.trig[0] = rig.out.trig[2] = true;
        rig.deep[46] = c.ratchets;
        rig.start();
        const double step = tvtest::stepSamples(120.0, c.speed, c.sampleRate);
        // A step begins on the first whole sample at or after its exact time. At 44100 Hz a step
        // is 5512.5 samples, so step 2 begins at 5513 and step 3 at 11025. The small subtraction
        // keeps rounding residue above a whole number from pushing the start one sample later.
        const int64_t s1 = (int64_t) std::ceil(step - 1e-6), s2 = (int64_t) std::ceil(2 * step - 1e-6);
        rig.run(s2 + (int64_t) step);
        const double perStrike = step / c.ratchets;
        // 30 ms is 1440 samples at 48000 Hz and 2880 at 96000 Hz. A strike whose share of the step
        // is shorter gets that share instead.
        const double most = 0.03 * c.sampleRate;
        const int64_t gate = (int64_t) (perStrike < most ? perStrike : most);
        // Each step has its own key, the trigger base note plus the step's index, so step 1 plays
        // 36 and step 3 plays 38. They go out on channel 10 at velocity 110, and only step 1
        // carries the ratchets.
        std::vector<Msg> expected = strikes(0, s1, 0x99, 36, 110, step, c.ratchets, gate);
        const std::vector<Msg> third = strikes(s2, s2 + (int64_t) step, 0x99, 38, 110, step, 1,
                                               (int64_t) (step < most ? step : most));
        expected.insert(expected.end(), third.begin(), third.end());
        EXPECT_EQ(notesOf(rig), expected) << c.sampleRate << " Hz, speed " << c.speed;
    }
}

TEST(Notes, OutputsThenTrigThenMultipleTrigOnTheTriggerChannel)
{
    EngineRig rig;
    rig.out.trig[0] = true;
    rig.out.multi = true;
    rig.start();
    rig.run(6000);
    const int v = velocityOfC(0.7f);
    const int64_t g = tvtest::noteGate(kStep, 0.5f, 1);
    // At sample 0 the output's note comes first, then TRIG's, then MULTIPLE TRIG's. TRIG ends at
    // 1440, the 30 ms limit, while the other two share the gate g and end in the order they began.
    const std::vector<Msg> expected = {
        {0, 0x90, 48, v}, {0, 0x99, 36, 110}, {0, 0x99, 60, 110},
        {1440, 0x89, 36, 0}, {g, 0x80, 48, 0}, {g, 0x89, 60, 0}, // MULTIPLE TRIG follows DUTY
    };
    EXPECT_EQ(notesOf(rig), expected);
}

TEST(Notes, TrigAndPulseNotesOutsideTheKeyboardAreSkipped)
{
    EngineRig rig;
    rig.out.dest[0] = 0;
    rig.out.trigNote = 120; // as if written past TRIG-TON's range: step 9 would be 128
    rig.out.trig[0] = rig.out.trig[8] = true;
    rig.out.multi = true;
    rig.out.pulseNote = 127;
    rig.start();
    // Nine steps are needed, because the second trigger sits on step 9, which begins at sample
    // 48000.
    rig.run(9 * 6000);
    std::vector<Msg> ons;
    for (const Msg& m : notesOf(rig))
        if ((m.status & 0xF0) == 0x90 && (m.sample == 0 || m.sample == 48000)) ons.push_back(m);
    // Key 128 must be dropped and not held at 127, which would show as a second note-on for 127 at
    // sample 48000. Step 1 still plays 120 + 0.
    EXPECT_EQ(ons, (std::vector<Msg>{{0, 0x99, 120, 110}, {0, 0x99, 127, 110}, {48000, 0x99, 127, 110}}));
}

TEST(Notes, OutputsAAndABOnOneKeyAndChannelLeaveOneNote)
{
    EngineRig rig;
    rig.out.dest[3] = 1; // AB = A + B, and B sits at 0 V
    rig.start();
    rig.run(6000);
    const int v = velocityOfC(0.7f);
    const int64_t g = tvtest::noteGate(kStep, 0.5f, 1);
    // Both outputs want key 48 on the same channel at sample 0. The first note is released before
    // the second begins, so one note sounds and a single note-off at g ends it.
    const std::vector<Msg> expected = {
        {0, 0xB0, 5, 0}, {0, 0xB0, 65, 0}, {0, 0x90, 48, v}, {0, 0x80, 48, 0}, {0, 0x90, 48, v}, {0, 0xB0, 74, 64},
        {g, 0x80, 48, 0},
    };
    EXPECT_EQ(rig.stream, expected);
    // The voice that lost its key must also forget it, or it could later send a note-off for a
    // note that another voice holds.
    EXPECT_EQ(rig.engine.voices[0].note, -1);
}

TEST(Notes, VelocityFromAVelocityOutputScaleAndBuild)
{
    struct Case { int dest[4]; float a0; float a11; int nav; float scale; int atFirst; int atTwelfth; };
    // Row C at 0.7 gives c = 89. Build halves that to 44.5, which rounds to 45 on step 1, and is
    // back at the full 89 by step 12.
    const int c = velocityOfC(0.7f);
    // On this row a knob of 0.75 is +0.5 V, three quarters of the way from -1 V to +1 V. 94.5
    // rounds to 95, so the velocity is 96.
    const int fromA = 1 + (int) std::lroundf(126.0f * 0.75f); // A at +0.5 V: 94.5 rounds up
    // A destination of 4 makes an output set the velocity, and 0 turns it off. The scales 1.5 and
    // 0.004 test the limits: the products land above 127 and below 1 and are held at 127 and 1.
    const Case cases[] = {
        {{1, 2, 4, 0}, 0.5f, 0.5f, 0, 1.0f, c, c},
        {{1, 2, 4, 0}, 0.5f, 0.5f, 3, 1.0f, (int) std::lroundf((float) c * 0.5f), c}, // Build ramps from half
        {{1, 2, 0, 0}, 0.5f, 0.5f, 0, 1.5f, 127, 127},
        {{1, 2, 0, 0}, 0.5f, 0.5f, 0, 0.004f, 1, 1},
        {{4, 2, 0, 1}, 0.75f, 0.0f, 0, 1.0f, fromA, 1}, // AB plays at the velocity row A sets
    };
    for (const Case& k : cases) {
        EngineRig rig;
        for (int i = 0; i < 4; ++i) rig.out.dest[i] = k.dest[i];
        rig.panel.a[0] = k.a0;
        rig.panel.a[11] = k.a11;
        rig.out.navBehaviour = k.nav;
        rig.out.velocityScale = k.scale;
        rig.start();
        // Step 12 begins at 11 * 6000 = 66000, the last sample played.
        rig.run(11 * 6000 + 1);
        std::vector<int> v;
        for (const Msg& m : notesOf(rig))
            if ((m.status & 0xF0) == 0x90 && (m.sample == 0 || m.sample == 66000)) v.push_back(m.data2);
        EXPECT_EQ(v, (std::vector<int>{k.atFirst, k.atTwelfth})) << "nav " << k.nav << " scale " << k.scale;
    }
}

TEST(Notes, MagnetPullsTowardsTheOctaveOfTheBaseNote)
{
    struct Case { int magnet; float knob; int note; };
    // The magnet moves the rounded note by its percentage of the distance to the nearest octave of
    // the base note 48. Knob 0.75 gives 54, and half of the 6 semitones to 60 makes 57. Knob
    // 0.6875 gives 53, and a quarter of the 5 semitones to 48 leaves 51.75, rounded to 52.
    const Case cases[] = {
        {100, 0.75f, 60},   // +6 semitones: the octave above wins the tie
        {50, 0.75f, 57},
        {100, 0.6875f, 48}, // +5 (4.5 rounded up) is nearer the base
        {25, 0.6875f, 52},  // 53 - 1.25
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.deep[9] = c.magnet;
        rig.panel.a[0] = c.knob;
        rig.start();
        rig.run(1);
        // The run must stop here if nothing was played, since the next line reads the first
        // element.
        ASSERT_FALSE(notesOf(rig).empty());
        EXPECT_EQ(notesOf(rig)[0].data1, c.note) << "magnet " << c.magnet << " knob " << c.knob;
    }
}

TEST(Notes, GridModeCapsTheGateAtItsShareOfTheStep)
{
    struct Case { int maxPercent; float duty; int64_t gate; };
    const int64_t full = tvtest::noteGate(kStep, 1.0f, 1);
    // The share is an upper limit, not a gate length. 90 % allows 5400 samples, so a duty of 0.5
    // keeps its 2970, while 50 % cuts a full duty to 3000. A share of 0 means no limit.
    const Case cases[] = {
        {90, 1.0f, std::min<int64_t>(full, (int64_t) (kStep * 90.0 / 100.0))},
        {0, 1.0f, full},
        {90, 0.5f, tvtest::noteGate(kStep, 0.5f, 1)},
        {50, 1.0f, (int64_t) (kStep * 50.0 / 100.0)},
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.panel.gridMode = true;
        rig.panel.duty = c.duty;
        rig.deep[179] = c.maxPercent;
        rig.start();
        rig.run(6000);
        const auto notes = notesOf(rig);
        ASSERT_EQ(notes.size(), 2u);
        EXPECT_EQ(notes[1], (Msg{c.gate, 0x80, 48, 0})) << c.maxPercent << "% duty " << c.duty;
    }
}

TEST(Notes, NavMuteSendsNothingAndStopsTheVoicesClock)
{
    EngineRig rig;
    // Output settings are taken up at block starts, so blocks of 100 samples let the mute begin
    // exactly at sample 100, while the first note is still sounding.
    rig.blockSize = 100;
    rig.start();
    rig.run(100);
    rig.out.navMute = true; // from the next block on
    rig.run(24000 - 100);
    EXPECT_TRUE(rig.between(100, 24000).empty());
    // Sample 0 struck the note and samples 1 to 99 counted its gate down, leaving 2970 - 99 =
    // 2871. The count then stands still, although the gate's end and three more steps lie inside
    // the muted stretch.
    EXPECT_EQ(rig.engine.voices[0].gateLeft, tvtest::noteGate(kStep, 0.5f, 1) - 99);
}

TEST(Notes, EveryValueSentStaysInItsRangeAndEveryNoteEnds)
{
    // Everything turned up, and deep settings written directly past their ranges.
    EngineRig rig;
    for (int i = 0; i < 12; ++i) {
        rig.panel.a[i] = (i % 3 == 0) ? 1.0f : (i % 3 == 1 ? 0.0f : 0.37f);
        rig.panel.b[i] = (i % 2) ? 1.0f : 0.0f;
        rig.out.trig[i] = true;
        rig.deep[46 + i] = (i % 4 == 0) ? 0 : 20; // ratchets
        rig.deep[82 + i] = (i % 5 == 0) ? 40 : -3; // channels
        rig.deep[106 + i] = (i % 2) ? 500 : -500;  // cents
    }
    rig.panel.range5 = true;
    rig.panel.duty = 1.0f;
    rig.panel.portA = 1.0f;
    rig.out.dest[0] = 1;
    rig.out.dest[1] = 2;
    rig.out.dest[2] = 3;
    rig.out.dest[3] = 1;
    rig.out.cc[1] = 200;
    rig.out.baseNote = 96;
    rig.out.trigNote = 115;
    rig.out.multi = true;
    rig.out.pulseNote = 127;
    rig.out.velocityScale = 3.0f;
    const Setting wild[] = {{5, 100}, {8, 100}, {9, 30}, {18, 9}, {16, 15}, {20, 1}, {6, 60}, {11, 100},
                            {123, 300}, {127, 7}, {131, 70000}, {58, 0}, {14, -2}, {15, 0}};
    for (const Setting& s : wild) rig.deep[s.index] = s.value;
    rig.start();
    // Thirty-six steps are three passes over the twelve, so each step's settings come round more
    // than once.
    rig.run(36 * 6000);
    // Releases whatever still sounds when the run stops. Without it the balance at the end could
    // not come out at zero.
    rig.flush();

    // Guards against passing on an empty or nearly empty stream, for which the checks below would
    // hold trivially.
    ASSERT_GT(rig.stream.size(), 100u);
    // Note-ons minus note-offs for each channel and key. Each count has to return to 0.
    int sounding[16][128] = {};
    for (const Msg& m : rig.stream) {
        const int kind = m.status & 0xF0;
        ASSERT_TRUE(kind == 0x80 || kind == 0x90 || kind == 0xB0 || kind == 0xE0) << m;
        ASSERT_TRUE(m.data1 >= 0 && m.data1 <= 127 && m.data2 >= 0 && m.data2 <= 127) << m;
        if (kind == 0x90) {
            ASSERT_GE(m.data2, 1) << m;
            ++sounding[m.status & 15][m.data1];
        }
        if (kind == 0x80) {
            ASSERT_EQ(m.data2, 0) << m;
            --sounding[m.status & 15][m.data1];
        }
    }
    for (int ch = 0; ch < 16; ++ch)
        for (int key = 0; key < 128; ++key) EXPECT_EQ(sounding[ch][key], 0) << "channel " << ch + 1 << " key " << key;
}
