// Scale quantiser, chord notes of output A and the microtuning bend.

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine/engine_driver.h"

using tvtest::EngineRig;
using tvtest::Msg;

TEST(Scales, QuantizeSnapsToTheNearestDegreeLowerOnATie)
{
    // Bit k of custom switches on pitch class k, counted from C. The held keys count in every
    // octave: 52 and 79 stand for E and G, so 60 goes to 64, four up, and not to 55, five down.
    struct Case { const char* what; int scale; int tonic; int custom; bool held; std::vector<int> heldKeys; int in; int out; };
    const Case cases[] = {
        {"chromatic below", 0, 0, 0, false, {}, -5, 0},
        {"chromatic above", 0, 0, 0, false, {}, 130, 127},
        {"chromatic", 0, 0, 0, false, {}, 61, 61},
        {"major C, C#", 2, 0, 0, false, {}, 61, 60},
        {"major C, F#: F and G tie", 2, 0, 0, false, {}, 66, 65},
        {"major C, B", 2, 0, 0, false, {}, 71, 71},
        {"major D, C#", 2, 2, 0, false, {}, 61, 61},
        {"pentatonic A, B", 3, 9, 0, false, {}, 59, 60},
        {"custom, all off", 10, 0, 0x000, false, {}, 61, 61},
        {"custom, all off, clamped", 10, 0, 0x000, false, {}, -3, 0},
        {"custom tonic only, tritone tie", 10, 0, 0x001, false, {}, 66, 60},
        {"custom tonic only", 10, 0, 0x001, false, {}, 67, 72},
        {"custom C# from the top", 10, 0, 0x002, false, {}, 127, 121},
        {"custom C# from the bottom", 10, 0, 0x002, false, {}, 0, 1},
        {"held E and G, C", 2, 0, 0, true, {52, 79}, 60, 64},
        {"held E and G, F#", 2, 0, 0, true, {52, 79}, 66, 67},
        {"held on, nothing held", 2, 0, 0, true, {}, 61, 60},
        {"held off, keys ignored", 0, 0, 0, false, {52, 79}, 61, 61},
    };
    for (const Case& c : cases) {
        tvinne::Expansion e;
        e.deep[16] = c.scale;
        e.deep[17] = c.tonic;
        e.deep[19] = c.held ? 1 : 0;
        // 0x002 sets only deep[95], leaving C# alone: 127 lies six from both 121 and 133 and gets
        // 121, while 0 has no key below it and goes up to 1.
        for (int k = 0; k < 12; ++k) e.deep[94 + k] = (c.custom >> k) & 1;
        for (int key : c.heldKeys) e.heldNotes[key] = 1;
        EXPECT_EQ(e.quantize(c.in), c.out) << c.what;
    }
}

TEST(Scales, RowAPlaysOnTheScale)
{
    EngineRig rig;
    rig.deep[16] = 2; // major C
    rig.panel.a[0] = 0.5f + 1.0f / 24.0f; // about one semitone up: C# becomes C
    rig.panel.a[1] = 0.75f;               // F# becomes F
    rig.start();
    // A step lasts 6000 samples here (8 steps a second at 48 kHz), so the second note needs sample
    // 6000 itself, the 6001st. Both inputs are ties: 49 lies between 48 and 50, 54 between 53 and
    // 55.
    rig.run(6001);
    std::vector<int> notes;
    for (const Msg& m : rig.only({0x90})) notes.push_back(m.data1);
    EXPECT_EQ(notes, (std::vector<int>{48, 53}));
}

TEST(Scales, ChordNotesFollowOutputAAndDropAboveTheKeyboard)
{
    struct Case { int chord; int baseNote; std::vector<int> keys; };
    const Case cases[] = {
        {1, 48, {48, 55}},          // Fifth: one chord slot
        {4, 48, {48, 51, 55, 58}},  // Min 7
        {5, 108, {120, 124, 127}},  // Maj 7 on 120: 131 is dropped
    };
    for (const Case& c : cases) {
        EngineRig rig;
        rig.deep[18] = c.chord;
        rig.out.baseNote = c.baseNote;
        // 0.5 plays the base note itself and 1.0 the note twelve semitones above it, which takes
        // 108 to the root 120.
        rig.panel.a[0] = c.baseNote == 108 ? 1.0f : 0.5f;
        rig.start();
        // One sample more would start the next step and add its notes to the stream.
        rig.run(6000);
        // 126 * 0.7 is 88.2, rounded to 88, so the velocity is 89.
        const int v = 1 + (int) std::lroundf(126.0f * (5.0f * 0.7f / 5.0f)); // row C sets it
        const int64_t g = tvtest::noteGate(tvtest::stepSamples(120.0, 0.7f, 48000.0), 0.5f, 1);
        std::vector<Msg> expected;
        for (int k : c.keys) expected.push_back({0, 0x90, k, v});
        for (int k : c.keys) expected.push_back({g, 0x80, k, 0});
        EXPECT_EQ(rig.only({0x80, 0x90}), expected) << "chord " << c.chord;
    }
}

TEST(Scales, MicrotuningBendsBeforeEachPitchedNote)
{
    EngineRig rig;
    rig.deep[20] = 1;
    rig.deep[106] = 50;  // C
    rig.deep[107] = -37; // C#
    rig.out.dest[1] = 0;
    rig.out.dest[3] = 1;
    rig.panel.b[0] = 0.5f + 1.0f / 24.0f; // AB one semitone above A
    rig.start();
    rig.run(1);
    const int v = 1 + (int) std::lroundf(126.0f * (5.0f * 0.7f / 5.0f));
    const int up = 8192 + (int) std::lround(50 * 40.96);
    const int down = 8192 + (int) std::lround(-37 * 40.96);
    EXPECT_EQ(up, 10240);
    EXPECT_EQ(down, 6676); // -1515.52 rounds to -1516
    // A bend acts on its whole channel and both notes share one, so each bend must come right
    // before its own note. The low seven bits go first: 10240 is sent as 0, 80 and 6676 as 20, 52.
    const std::vector<Msg> expected = {
        {0, 0xB0, 5, 0}, {0, 0xB0, 65, 0},
        {0, 0xE0, up & 127, up >> 7}, {0, 0x90, 48, v},
        {0, 0xE0, down & 127, down >> 7}, {0, 0x90, 49, v},
    };
    EXPECT_EQ(rig.stream, expected);

    rig.flush();
    // Skips the six messages checked above. The bend returns to its centre, 8192, only after both
    // note-offs, so no sounding note is pulled out of tune.
    const std::vector<Msg> flushed(rig.stream.begin() + 6, rig.stream.end());
    EXPECT_EQ(flushed, (std::vector<Msg>{{1, 0x80, 48, 0}, {1, 0x80, 49, 0}, {1, 0xE0, 0x00, 0x40}}));
}
