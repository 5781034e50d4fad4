// The texts the saved state carries for the memories and the learn map, in and out, under
// any locale; and the check that keeps documents the framework's parser would overrun, loop
// on or recurse on without bound away from it.

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "plugin/state/tillstandstext.h"
#include "tests/kommalocale.h"

namespace {

using namespace tvinne::tillstand;

// One value for each of the 120 fields that follow the length in a memory's text.
std::vector<float> platta(float v) { return std::vector<float>(120, v); }

// Joins the first field and 120 values with commas, 121 fields in all. index counts the values
// after the first field, so index 0 replaces the second field of the text; the other 119 stay at
// 0.5.
std::string text121(const std::string& forsta, int index, const std::string& varde)
{
    std::string s = forsta;
    for (int i = 0; i < 120; ++i)
        s += "," + (i == index ? varde : std::string("0.5"));
    return s;
}

TEST(MemoryText, EightDecimalsWithAPointWhateverTheLocale)
{
    std::vector<float> v = platta(0.0f);
    v[0] = 0.5f;
    v[1] = 0.7f;
    v[6] = 100.0f;
    v[7] = 0.125f;
    v[119] = 1.0f;
    const std::string c = minneText(v.data(), 9);
    // 0.7f is really 0.699999988, hence 0.69999999 at eight decimals. The 52 characters are "9,",
    // four values of eleven characters with their commas, and six of the fifth.
    EXPECT_EQ(c.substr(0, 52), "9,0.50000000,0.69999999,0.00000000,0.00000000,0.0000");
    EXPECT_NE(c.find(",100.00000000,0.12500000,"), std::string::npos);
    EXPECT_EQ(c.substr(c.size() - 11), ",1.00000000");
    // A length of 0 gives the bare "0": the values are dropped even though v still holds some that
    // are not zero.
    EXPECT_EQ(minneText(v.data(), 0), "0");

    // Under a decimal-comma locale the text is the same.
    std::string varfor;
    if (!tvtest::kommaLocale(&varfor))
        GTEST_SKIP() << varfor;
    // Writing and reading both happen while the comma locale is set; the C locale is put back
    // before the comparisons, so that a failed one cannot leave it set for later tests.
    const std::string d = minneText(v.data(), 9);
    float tillbaka[120];
    int32_t l = 0;
    lasMinne(d, tillbaka, l);
    std::setlocale(LC_ALL, "C");
    EXPECT_EQ(d, c);
    EXPECT_EQ(l, 9);
    EXPECT_EQ(tillbaka[1], 0.7f);
}

TEST(MemoryText, ValuesFromAnEighthUpAndZeroComeBackExactly)
{
    // An eighth is where eight decimals begin to suffice. From 0.125 up neighbouring floats lie at
    // least 1.49e-8 apart, and rounding to eight decimals moves a value by at most 5e-9, less than
    // half that gap, so the nearest float is still the old one. Just below 0.125 the gap halves
    // and this no longer holds. The fixed seed repeats the same values on every run.
    std::mt19937 r(7);
    std::vector<float> v(120);
    for (int i = 0; i < 120; ++i) {
        // The values go in tens: places 0 to 5 reach up to 1, places 6 to 9 up to 100. As 11 and
        // 10 share no factor, the zeros set at every eleventh index fall on each place of the ten.
        const float tak = i % 10 < 6 ? 1.0f : 100.0f;
        v[size_t(i)] = i % 11 == 0 ? 0.0f : std::uniform_real_distribution<float>(0.125f, tak)(r);
    }
    // The upper limits themselves: index 5 is in a place that ends at 1, index 16 (place 6) in one
    // that ends at 100.
    v[5] = 1.0f;
    v[16] = 100.0f;
    float ut[120];
    int32_t l = 0;
    lasMinne(minneText(v.data(), 12), ut, l);
    EXPECT_EQ(l, 12);
    for (int i = 0; i < 120; ++i)
        EXPECT_EQ(ut[i], v[size_t(i)]) << i;
}

TEST(MemoryText, ReadingLimitsOrEmpties)
{
    // length and varde are what must come back, index the value looked at. The length is held to
    // 0..12, so 20 gives 12 and -3 gives 0. A finite value is held to its place's range: 150
    // becomes 100 at index 6 but 1 at index 10. What is not finite or not a number becomes 0, not
    // the upper limit.
    struct Fall {
        std::string text;
        int32_t length;
        int index;
        float varde;
    };
    const Fall fall[] = {
        {text121("20", 0, "0.5"), 12, 0, 0.5f},
        {text121("-3", 0, "0.5"), 0, 0, 0.5f},
        {text121(" +7", 0, "0.5"), 7, 0, 0.5f},
        {text121("4 steps", 0, "0.5"), 4, 0, 0.5f},
        {text121("x", 0, "0.5"), 0, 0, 0.5f},
        {text121("5", 6, "150"), 5, 6, 100.0f},
        {text121("5", 9, "16.9"), 5, 9, 16.9f},
        {text121("5", 10, "150"), 5, 10, 1.0f},
        {text121("5", 13, "1.5"), 5, 13, 1.0f},
        {text121("5", 14, "-0.5"), 5, 14, 0.0f},
        {text121("5", 15, "nan"), 5, 15, 0.0f},
        {text121("5", 16, "-inf"), 5, 16, 0.0f},
        {text121("5", 17, "1e999"), 5, 17, 0.0f},
        {text121("5", 18, "1e39"), 5, 18, 0.0f}, // infinite once narrowed to a float
        {text121("5", 19, "abc"), 5, 19, 0.0f},
        {text121("5", 20, " 0.25x"), 5, 20, 0.25f},
        {text121("5", 21, ""), 5, 21, 0.0f},
    };
    for (const Fall& f : fall) {
        float v[120];
        // Starts outside the valid range, so that an expected 0 shows that lasMinne wrote it.
        int32_t l = -1;
        lasMinne(f.text, v, l);
        EXPECT_EQ(l, f.length) << f.text.substr(0, 8);
        EXPECT_EQ(v[f.index], f.varde) << f.index;
    }

    // Any other number of fields: empty, all zero.
    for (const std::string& t : {std::string(), std::string("0"), text121("5", 0, "0.5").substr(4),
                                 text121("5", 0, "0.5") + ",0.5", std::string(121, ',')}) {
        // The third text loses its first four characters, "5,0.", and so still begins "5,0.5," but
        // has 120 fields. The last, 121 commas, has 122 empty ones.
        float v[120];
        v[3] = 7.0f;
        int32_t l = -1;
        lasMinne(t, v, l);
        EXPECT_EQ(l, 0) << t.size();
        EXPECT_EQ(v[3], 0.0f);
    }
}

TEST(StateNumbers, ReadAsTheFrameworkReadsThemWithoutItsOverflow)
{
    // The longest prefix that is a number counts: "1e+" is 1 and "0x10" is 0. Exponents with more
    // digits than an int holds must end in infinity or zero, not wrap round.
    const struct {
        const char* text;
        double varde;
    } fall[] = {
        {"0.5", 0.5},         {" -2.25", -2.25},        {"+3", 3.0},        {"1e3", 1000.0},
        {"2.5E-1x", 0.25},    {".5", 0.5},              {"7.", 7.0},        {"0.300000011920929", 0.300000011920929},
        {"abc", 0.0},         {"", 0.0},                {"-", 0.0},         {"1e", 1.0},
        {"1e+", 1.0},         {"0x10", 0.0},            {"1,5", 1.0},       {"1e999", INFINITY},
        {"-1e9999999999999", -INFINITY},                {"1e-9999999999999", 0.0},
    };
    for (const auto& f : fall)
        EXPECT_EQ(lasDecimal(f.text, f.text + std::strlen(f.text)), f.varde) << f.text;
    // NaN is unequal even to itself, so these cannot go in the table above.
    for (const char* t : {"nan", "NaN", " -nan"})
        EXPECT_TRUE(std::isnan(lasDecimal(t, t + std::strlen(t)))) << t;
    const char* inf = "Inf";
    EXPECT_EQ(lasDecimal(inf, inf + 3), INFINITY);
}

TEST(LearnMapText, ExactlyOneHundredAndTwentyEightEntriesInRange)
{
    int32_t m[128];
    for (int c = 0; c < 128; ++c)
        m[c] = c % 2 ? -1 : c + 100;
    const std::string t = ccText(m);
    EXPECT_EQ(t.substr(0, 12), "100,-1,102,-");
    int32_t ut[128];
    lasCc(t, 319, ut);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(ut[c], m[c]) << c;

    // Four odd fields and 124 fives make 128: 400 is held to the given maximum 319, -9 to -1, the
    // space before 12 is skipped and x reads as 0.
    std::string fel = "400,-9, 12,x";
    for (int c = 4; c < 128; ++c)
        fel += ",5";
    lasCc(fel, 319, ut);
    EXPECT_EQ(ut[0], 319);
    EXPECT_EQ(ut[1], -1);
    EXPECT_EQ(ut[2], 12);
    EXPECT_EQ(ut[3], 0);
    EXPECT_EQ(ut[127], 5);

    // With 127 fields nothing is kept: every entry becomes -1, also those the previous call had
    // filled.
    lasCc(fel.substr(0, fel.rfind(',')), 319, ut);
    for (int c = 0; c < 128; ++c)
        EXPECT_EQ(ut[c], -1) << c;
    lasCc(fel + ",5", 319, ut);
    EXPECT_EQ(ut[0], -1);
}

// djup counts the root, so nastlad(32) holds 31 nested <a> elements and just meets the limit of 32
// used below.
std::string nastlad(int djup)
{
    std::string s = "<TVINNE>";
    for (int i = 1; i < djup; ++i)
        s += "<a>";
    for (int i = 1; i < djup; ++i)
        s += "</a>";
    return s + "</TVINNE>";
}

TEST(StateXml, WhatTheParserIsGivenAndWhatIsRefused)
{
    // One document with everything that must pass: both kinds of quotes, named and numeric
    // references, and tags inside a comment and a CDATA section, which open no element. The table
    // also cuts it short, once by its last character and once before the first PARAM.
    const std::string egen = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <?pi x?> <TVINNE presetIndex=\"3\" "
                             "skala='1.5' namn=\"&quot;A&amp;B&quot; &lt;&gt;&apos;&#10;&#x41;\"><PARAM id=\"a1\" "
                             "value=\"0.5\"/><!-- a comment with <b> in it -->x<PARAM id=\"tv2_0\" value=\"1\"/>"
                             "<![CDATA[<c><c>]]>text &amp; more</TVINNE>";
    // The byte cases take UTF-8 of two, three and four bytes and refuse a lone lead or
    // continuation byte, an overlong form, a surrogate and a code above U+10FFFF. Numeric
    // references have the same bounds: 55296 is 0xD800, the first surrogate.
    const struct {
        std::string xml;
        bool godkand;
    } fall[] = {
        {egen, true},
        {"<TVINNE/>", true},
        {"  <!-- c --> <TVINNE a=\"1\" />", true},
        {nastlad(32), true},
        {nastlad(33), false},
        {egen.substr(0, egen.size() - 1), false},
        {egen.substr(0, egen.find("<PARAM")), false},
        {"<?xml version=\"1.0\"?> <TVINNE", false},
        {"<TVINNE presetIndex=\"3\"", false},
        {"<TVINNE a=\"1>", false},
        {"<TVINNE a=1>", false},
        {"<TVINNE a>", false},
        {"<TVINNE \"x\"><a><a></a></a></TVINNE>", false},
        {"< TVINNE/>", false},
        {"<TVINNE\xC3\xA5 x=\"<a><a>\"/>", false},
        {"<!DOCTYPE TVINNE><TVINNE/>", false},
        {"<TVINNE>&unknown;</TVINNE>", false},
        {"<TVINNE>&<a><a>;</TVINNE>", false},
        {"<TVINNE a=\"&amp\"/>", false},
        {"<TVINNE>&#;</TVINNE>", false},
        {"<TVINNE><![CDATA[x</TVINNE>", false},
        {"<TVINNE><!-- x</TVINNE>", false},
        {"<TVINNE><!foo></TVINNE>", false},
        {"<TVINNE namn=\"\xC3\xA5\xE2\x82\xAC\xF0\x9F\x8E\xB5\"/>", true},
        {"<TVINNE><a></a\xF0></TVINNE>", false},
        {"<TVINNE namn=\"\xC3\"/>", false},
        {"<TVINNE namn=\"\x80\"/>", false},
        {"<TVINNE namn=\"\xC0\xAF\"/>", false},
        {"<TVINNE namn=\"\xED\xA0\x80\"/>", false},
        {"<TVINNE namn=\"\xF4\x90\x80\x80\"/>", false},
        {"<TVINNE><PARAM id=\"a1\" value=\"1\" value=\"0\"/></TVINNE>", false},
        {"<TVINNE>0.25<?xml v?>0</TVINNE>", false},
        {"<TVINNE><?p?><a/></TVINNE>", false},
        {"<TVINNE a=\"&#x10FFFF;&#1;\"/>", true},
        {"<TVINNE a=\"&#x110000;\"/>", false},
        {"<TVINNE a=\"&#55296;\"/>", false},
        {"<TVINNE a=\"&#0;\"/>", false},
        // The tree reader decodes a "base64:" attribute whose text has a point.
        {"<TVINNE base64:b=\"3.zAAA\" b2=\"1\"><PARAM base64:v=\"1.zA\"/></TVINNE>", true},
        {"<TVINNE base64:b=\"ingen punkt\"/>", true},
        {"<TVINNE base64:b=\"4.zAAA\"/>", false},
        {"<TVINNE base64:b=\"2000000000.zAAA\"/>", false},
        {"<TVINNE base64:b=\"-1.zAAA\"/>", false},
        {"<TVINNE base64:b=\"3.z=AAA\"/>", false},
        {"<TVINNE base64:b=\"1&#46;zA\"/>", false},
        {"<TVINNE base64:=\"1.zA\"/>", false},
        {"<TVINNE b=\"x\" base64:b=\"1.zA\"/>", false},
        {"<TVINNE base64:b=\"1.zA\" b=\"x\"/>", false},
        {"<TVINNE base64:b=\"x\" base64:base64:b=\"1.zA\"/>", false},
        {"<TVINNE base64:b=\"x\" b=\"x\"/>", true},
        {"hello", false},
        {"", false},
    };
    // In the base64 cases the number before the point is a byte count the characters must cover:
    // four characters of six bits hold 3 bytes, so 3 passes and 4 does not. A decoded attribute
    // loses its prefix, so base64:b clashes with a plain b in either order, but not when its text
    // has no point and stays as it is.
    for (const auto& f : fall)
        EXPECT_EQ(xmlGodkand(f.xml.c_str(), 32), f.godkand) << f.xml.substr(0, 60);
    EXPECT_FALSE(xmlGodkand(nullptr, 32));
}

// The names a document holds, for the restore to pool in order before the parser meets them.
TEST(StateXml, TheNamesComeBackSortedAndEachOnce)
{
    // The views own no characters, so the document must outlive them; here it is a string literal.
    std::vector<std::string_view> namn;
    ASSERT_TRUE(xmlGodkand("<TVINNE z=\"1\" base64:q=\"1.zA\" base64:t=\"text\" Z_=\"\"><PARAM id=\"a\"/>"
                           "<PARAM id=\"b\" z=\"\"/></TVINNE>",
                           32, &namn));
    // The order is by byte value, capitals before small letters. base64:q also yields q, the name
    // it has once decoded; base64:t has no point in its text and adds no t.
    EXPECT_EQ(namn, (std::vector<std::string_view>{"PARAM", "TVINNE", "Z_", "base64:q", "base64:t", "id", "q", "z"}));
    namn.clear();
    // A repeated attribute is refused with a list given too; what the list then holds is not
    // checked.
    EXPECT_FALSE(xmlGodkand("<TVINNE a=\"1\" a=\"2\"/>", 32, &namn));
}

} // namespace
