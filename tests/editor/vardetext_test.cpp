// The knobs' value texts, exactly as the panel shows them.

#include <gtest/gtest.h>

#include <limits>

#include "editor/sprak.h"
#include "editor/vardetexter.h"

namespace {

// One row of a table: the function under test, the knob value handed to it and the exact text
// expected back. The function pointer takes a single double, so a function with extra switches
// needs a wrapper that fixes them. The namn text appears only in the failure message, to tell
// which row broke.
struct Fall {
    const char* namn;
    juce::String (*text)(double);
    double v;
    const char* vantat;
};

juce::String radA(double v) { return vardetext::spanning(v, true, false); }
// The last switch widens the signed scale to five volts and drops one decimal: 0.75 gives 0.5 x 5,
// "+2.5 V".
juce::String radA5(double v) { return vardetext::spanning(v, true, true); }
// Unsigned scale from 0 to 5 V, so 0.5 reads "2.5 V" and no plus sign is written.
juce::String radC(double v) { return vardetext::spanning(v, false, false); }
juce::String speedSynk(double v) { return vardetext::speed(v, true); }
// The free rate grows by equal ratios, not equal steps: 0.25 Hz x 120^v, so the middle is 0.25 x
// 10.95 = 2.74 Hz, far below the arithmetic mean of the ends.
juce::String speedFri(double v) { return vardetext::speed(v, false); }

// Many rows sit on a rounding or switching edge, so a small change in the arithmetic shows up
// here. Halves go to the even neighbour: slap 0.5 is 22.5 and reads 22, 23.5 reads 24, and mode
// 2.5 picks index 2, "c". Notes count octaves from -2: 60 / 12 - 2 = 3 gives C3.
const Fall kFall[] = {
    {"A mitt", radA, 0.5, "0.00 V"},
    {"A topp", radA, 1.0, "+1.00 V"},
    {"A botten", radA, 0.0, "-1.00 V"},
    {"A nara noll utan tecken", radA, 0.501, "0.00 V"},
    {"A tecken men noll", radA, 0.5025, "+0.00 V"},
    {"A strax over gransen", radA, 0.503, "+0.01 V"},
    {"A over skalan", radA, 1.7, "+1.00 V"},
    {"A 5V topp", radA5, 1.0, "+5.0 V"},
    {"A 5V botten", radA5, 0.0, "-5.0 V"},
    {"A 5V mitt", radA5, 0.5, "0.0 V"},
    {"A 5V kvart", radA5, 0.75, "+2.5 V"},
    {"C topp", radC, 1.0, "5.0 V"},
    {"C botten", radC, 0.0, "0.0 V"},
    {"C mitt", radC, 0.5, "2.5 V"},
    {"C under skalan", radC, -0.2, "0.0 V"},
    {"slap streck", vardetext::slap, 0.004, "-"},
    {"slap noll", vardetext::slap, 0.0, "-"},
    {"slap halv jamnt", vardetext::slap, 0.5, "22 %"},
    {"slap full", vardetext::slap, 1.0, "45 %"},
    {"slap minsta", vardetext::slap, 0.005, "0 %"},
    {"slap 23,5 uppat", vardetext::slap, 23.5 / 45.0, "24 %"},
    {"tid ett", vardetext::tid, 0.5, "1x"},
    {"tid nara ett", vardetext::tid, 0.5035, "1x"},
    {"tid dubbel", vardetext::tid, 1.0, "2.00x"},
    {"tid halv", vardetext::tid, 0.0, "0.50x"},
    {"tid just utanfor", vardetext::tid, 0.505, "1.01x"},
    {"speed synk mitt", speedSynk, 0.5, "1/8T"},
    {"speed synk topp", speedSynk, 1.0, "1/32"},
    {"speed synk botten", speedSynk, 0.0, "1/1"},
    {"speed synk 1/16", speedSynk, 0.625, "1/16"},
    {"speed fri botten", speedFri, 0.0, "0.25 Hz"},
    {"speed fri topp", speedFri, 1.0, "30.00 Hz"},
    {"speed fri mitt", speedFri, 0.5, "2.74 Hz"},
    {"speed fri over", speedFri, 1.4, "30.00 Hz"},
    {"mode a", vardetext::mode, 0.0, "a"},
    {"mode f", vardetext::mode, 5.0, "f"},
    {"mode halv jamnt", vardetext::mode, 2.5, "c"},
    {"mode over", vardetext::mode, 9.0, "f"},
    {"cv", vardetext::cv, 2.25, "2.2 V"},
    {"cv noll", vardetext::cv, 0.0, "0.0 V"},
    {"ton C3", vardetext::ton, 60.0, "C3"},
    {"ton D3", vardetext::ton, 62.0, "D3"},
    {"ton svart", vardetext::ton, 61.0, "C#3"},
    {"ton lagst", vardetext::ton, 0.0, "C-2"},
    {"ton hogst", vardetext::ton, 127.0, "G8"},
    {"ton for hog", vardetext::ton, 128.0, ""},
    {"ton negativ", vardetext::ton, -1.0, ""},
    {"vaxel 2:3", vardetext::vaxel, 3.0, "2:3"},
    {"vaxel 2:1", vardetext::vaxel, 8.0, "2:1"},
    {"vaxel over", vardetext::vaxel, 12.0, "2:1"},
};

// NaN compares false with every number, so a limit built from plain comparisons can let it
// through; hence its own rows.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The 1e300 rows complement this one: finite, yet far beyond an int, so a value must be limited
// before it is converted.
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a knob may be handed that is no value of its parameter: no number reads as the range's
// lowest value, the rest as the end it lies beyond.
const Fall kUtanfor[] = {
    {"A ingen siffra", radA, kNaN, "-1.00 V"},    {"A oandlig", radA, kInf, "+1.00 V"},
    {"A minus oandlig", radA, -kInf, "-1.00 V"},  {"A enorm", radA, 1e300, "+1.00 V"},
    {"A minus enorm", radA, -1e300, "-1.00 V"},   {"A 5V ingen siffra", radA5, kNaN, "-5.0 V"},
    {"A 5V enorm", radA5, 1e300, "+5.0 V"},       {"C ingen siffra", radC, kNaN, "0.0 V"},
    {"C enorm", radC, 1e300, "5.0 V"},            {"C minus oandlig", radC, -kInf, "0.0 V"},
    {"slap ingen siffra", vardetext::slap, kNaN, "-"}, {"slap oandlig", vardetext::slap, kInf, "45 %"},
    {"slap enorm", vardetext::slap, 1e300, "45 %"}, {"slap minus enorm", vardetext::slap, -1e300, "-"},
    {"tid ingen siffra", vardetext::tid, kNaN, "0.50x"}, {"tid oandlig", vardetext::tid, kInf, "2.00x"},
    {"tid minus enorm", vardetext::tid, -1e300, "0.50x"}, {"speed synk ingen siffra", speedSynk, kNaN, "1/1"},
    {"speed synk oandlig", speedSynk, kInf, "1/32"}, {"speed synk minus oandlig", speedSynk, -kInf, "1/1"},
    {"speed synk enorm", speedSynk, 1e300, "1/32"}, {"speed fri ingen siffra", speedFri, kNaN, "0.25 Hz"},
    {"speed fri oandlig", speedFri, kInf, "30.00 Hz"}, {"mode ingen siffra", vardetext::mode, kNaN, "a"},
    {"mode oandlig", vardetext::mode, kInf, "f"}, {"mode minus enorm", vardetext::mode, -1e300, "a"},
    {"cv ingen siffra", vardetext::cv, kNaN, "0.0 V"}, {"cv oandlig", vardetext::cv, kInf, "5.0 V"},
    {"cv minus enorm", vardetext::cv, -1e300, "0.0 V"}, {"ton ingen siffra", vardetext::ton, kNaN, ""},
    {"ton oandlig", vardetext::ton, kInf, ""},     {"ton minus enorm", vardetext::ton, -1e300, ""},
    {"vaxel ingen siffra", vardetext::vaxel, kNaN, "LÅST"}, {"vaxel oandlig", vardetext::vaxel, kInf, "2:1"},
    {"vaxel minus enorm", vardetext::vaxel, -1e300, "LÅST"},
};

} // namespace

// Notes are the exception to the range ends: outside 0 to 127 there is no name, so the text is
// empty.
TEST(Vardetexter, ValuesNoKnobCanReachReadAsTheEndOfTheRange)
{
    sprak::laddat() = true;
    // The LÅST rows need Swedish; with true they would read LOCKED. The setting is shared between
    // tests, so each test sets it first and does not depend on run order.
    sprak::lage() = false;
    for (const auto& f : kUtanfor)
        EXPECT_EQ(f.text(f.v), juce::String::fromUTF8(f.vantat)) << f.namn;
}

TEST(Vardetexter, ReadAsTheTableGivesThem)
{
    sprak::laddat() = true;
    sprak::lage() = false;
    for (const auto& f : kFall)
        EXPECT_EQ(f.text(f.v), juce::String::fromUTF8(f.vantat)) << f.namn;
}

TEST(Vardetexter, OnlyTheGearNamesFollowTheLanguage)
{
    sprak::laddat() = true;
    sprak::lage() = false;
    EXPECT_EQ(vardetext::vaxel(0.0), juce::String::fromUTF8("LÅST"));
    // Made before the switch and kept as finished strings, so the comparisons below set Swedish
    // output against English.
    const juce::String sv[] = {vardetext::ton(60.0), vardetext::slap(0.5), vardetext::speed(0.5, true)};
    sprak::lage() = true;
    EXPECT_EQ(vardetext::vaxel(0.0), "LOCKED");
    // 0.4 rounds to gear 0, so the translated name must also appear for a value between two gears.
    EXPECT_EQ(vardetext::vaxel(0.4), "LOCKED");
    EXPECT_EQ(vardetext::vaxel(1.0), "1:1");
    EXPECT_EQ(sv[0], vardetext::ton(60.0));
    EXPECT_EQ(sv[1], vardetext::slap(0.5));
    EXPECT_EQ(sv[2], vardetext::speed(0.5, true));
    // Puts Swedish back for later tests in the same process. EXPECT failures do not leave the
    // test, so this line is still reached; a failing ASSERT above would skip it.
    sprak::lage() = false;
}
