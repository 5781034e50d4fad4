// The deep settings description.

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "engine/deepspec.h"

using tvinne::spec;

namespace {

// Counts the labels in a bar-separated list as one more than its bars, so "Off|A|B|C" has three
// bars and gives 4. An empty string would still count as one label.
int itemCount(const char* items)
{
    // A null list marks a plain number row, and the walk below would dereference it.
    if (!items) return 0;
    int n = 1;
    for (const char* c = items; *c; ++c) n += *c == '|';
    return n;
}

} // namespace

TEST(DeepSpec, RowsOfEveryGroup)
{
    // The row number, both names, the range with its default, and the choice labels; null items
    // means the row is a plain number.
    struct Case { int i; const char* sv; const char* en; int min, max, def; const char* items; };
    // Rows 181 and 183 lie past the 181 settings that Deep in driver.h holds; they are expected to
    // read the same as rows 151 and 148.
    const Case cases[] = {
        {0, "Riktning", "Direction", 0, 4, 0, "Forward|Reverse|Pendulum|Random|Walk"},
        {11, "Tvinnbrott", "Fracture", 0, 100, 0, nullptr},
        {14, "Återfödelse", "Rebirth", 0, 64, 0, nullptr},
        {15, "Frö", "Seed", 1, 9999, 1, nullptr},
        {16, "Skala", "Scale", 0, 10, 0, "Chromatic|Minor|Major|Pentatonic|Phrygian|Dorian|Harmonic min|Hirajoshi|Hijaz|Whole tone|Custom"},
        {17, "Tonart", "Tonic", 0, 11, 0, "C|C#|D|D#|E|F|F#|G|G#|A|A#|B"},
        {18, "Ackord A", "Chord A", 0, 6, 0, "Off|Fifth|Minor|Major|Min 7|Maj 7|Sus 4"},
        {21, "LFO 1 steg", "LFO 1 steps", 1, 128, 16, nullptr},
        {22, "LFO 2 steg", "LFO 2 steps", 1, 128, 23, nullptr},
        {25, "Spela in", "Record", 0, 3, 0, "Off|A|B|C"},
        {27, "Mot", "Target", 0, 8, 0, "Panel|A|B|C|D|E|F|G|H"},
        {29, "Kedja", "Chain", 0, 8, 0, nullptr},
        {32, "Panel", "Panel", 0, 2, 0, "Original|Verkstad|Nattskift"},
        {33, "Trä", "Wood", 0, 1, 0, nullptr},
        {34, "Chans", "Chance", 0, 100, 100, nullptr},
        {45, "Chans", "Chance", 0, 100, 100, nullptr},
        {46, "Studs", "Ratchet", 1, 8, 1, nullptr},
        {69, "Vart varv", "Every N", 1, 16, 1, nullptr},
        {70, "Spärr", "Lock", 0, 1, 0, nullptr},
        {82, "Kanal", "Channel", 0, 16, 0, nullptr},
        {94, "Egen", "Custom", 0, 1, 1, nullptr},
        {117, "Cent", "Cents", -100, 100, 0, nullptr},
        {118, "Kanal", "Channel", 0, 16, 0, nullptr},
        {122, "Extra CC", "Extra CC", -1, 127, -1, nullptr},
        {126, "Format", "Format", 0, 2, 0, "CC 7|CC 14|NRPN"},
        {130, "NRPN", "NRPN", 0, 16383, 0, nullptr},
        {134, "Kedja", "Chain", 0, 8, 1, "Panel|A|B|C|D|E|F|G|H"},
        {141, "Kedja", "Chain", 0, 8, 8, "Panel|A|B|C|D|E|F|G|H"},
        {142, "NAV", "NAV", 0, 6, 0, "Classic|Play|Sparse|Build|Burst|Half|Mute"},
        {148, "In 1", "In 1", 0, 10, 0, "OFF|A|B|C|A+B|LFO 1|LFO 2|Noise|Gate|Odd|Ramp"},
        {150, "Modul", "Module", 0, 14, 0, "Attenuate|Mixer|Invert|Slew|Compare|AND|OR|XOR|S+H|Switch|Quantize|Divide|Multiply|Probability|Random"},
        {151, "Ut", "Out", 0, 8, 0, "OFF|Pitch|Velocity|Chance|Ratchet|Clock|Duty|CC A|CC B"},
        {177, "Djup", "Depth", -100, 100, 50, nullptr},
        {178, "DAW-rutnät", "DAW grid", 0, 1, 1, nullptr},
        {179, "Maxnot % steg", "Max note % step", 0, 100, 90, nullptr},
        {180, "Bara A-noter", "A notes only", 0, 1, 0, nullptr},
        {181, "Ut", "Out", 0, 8, 0, "OFF|Pitch|Velocity|Chance|Ratchet|Clock|Duty|CC A|CC B"},
        {183, "In 1", "In 1", 0, 10, 0, "OFF|A|B|C|A+B|LFO 1|LFO 2|Noise|Gate|Odd|Ramp"},
    };
    for (const Case& c : cases) {
        const auto r = spec(c.i);
        // STREQ compares the characters; EQ on two char pointers would compare addresses instead.
        EXPECT_STREQ(r.sv, c.sv) << c.i;
        EXPECT_STREQ(r.en, c.en) << c.i;
        EXPECT_EQ(r.min, c.min) << c.i;
        EXPECT_EQ(r.max, c.max) << c.i;
        EXPECT_EQ(r.def, c.def) << c.i;
        // The null case is spelled out so that a number row which gains a list fails here.
        if (c.items) EXPECT_STREQ(r.items, c.items) << c.i;
        else EXPECT_EQ(r.items, nullptr) << c.i;
    }
    // "Å" and "ö" are UTF-8 bytes.
    EXPECT_EQ(std::string(spec(14).sv).substr(0, 2), "\xC3\x85");
}

// Sweeps the indices that Deep fills its defaults from, 0 to 180, so a row missing from the
// samples above is still checked for a consistent range.
TEST(DeepSpec, EveryRowKeepsItsInvariants)
{
    for (int i = 0; i <= 180; ++i) {
        const auto r = spec(i);
        // ASSERT rather than EXPECT, because strlen below must not be given a null pointer.
        ASSERT_NE(r.sv, nullptr);
        ASSERT_NE(r.en, nullptr);
        EXPECT_GT(std::strlen(r.sv), 0u) << i;
        EXPECT_LE(r.min, r.def) << i;
        EXPECT_LE(r.def, r.max) << i;
        // A list row's value is an index into its labels, so the range must be exactly 0 to count
        // minus one: four labels mean 0 to 3. Adding a label means raising max too.
        if (r.items) {
            EXPECT_EQ(r.min, 0) << i;
            EXPECT_EQ(r.max, itemCount(r.items) - 1) << i;
        }
    }
    // These eight rows differ only in their default: row 134 gives 1, which is label A, and row
    // 141 gives 8, label H. Label 0 is Panel.
    for (int c = 0; c < 8; ++c) EXPECT_EQ(spec(134 + c).def, c + 1);
}

TEST(DeepSpec, NegativeNumbersAnswerWithoutReadingOutsideTheTable)
{
    for (int i : {-1, -148, -1000000}) {
        // Which row comes back is left open; it only needs a name and a range that is not
        // reversed.
        const auto r = spec(i);
        EXPECT_NE(r.sv, nullptr);
        EXPECT_LE(r.min, r.max);
    }
}
