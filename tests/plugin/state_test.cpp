// The saved state through the bundle: the chunk's layout, a round trip through lilv of every
// parameter, the current program, the memories, the learn map and the editor scale, the same
// under a decimal-comma locale, the loading rules that limit what a chunk holds, and bad
// chunks that must change nothing at all.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <functional>
#include <random>

#include <lv2/core/lv2.h>

#include "tests/kommalocale.h"
#include "tests/plugin/chunk.h"
#include "tests/plugin/spel.h"
#include "tests/plugin/vard.h"

namespace {

using tvtest::Bytes;

// Splits at every comma and keeps empty fields, so n commas always give n + 1 fields and an empty
// string gives one empty field. The tests rely on that count: a memory text must yield 121 fields
// and a learn map 128.
std::vector<std::string> falt(const std::string& s)
{
    std::vector<std::string> f;
    size_t p = 0;
    for (;;) {
        const size_t k = s.find(',', p);
        // On the last field k is npos, and k - p is then a huge count that substr clips to the end
        // of the string. For "5,0.5" the first pass takes "5" and sets p to 2, the second takes
        // "0.5" and returns.
        f.push_back(s.substr(p, k - p));
        if (k == std::string::npos)
            return f;
        p = k + 1;
    }
}

// Joins post(0) to post(antal - 1) with commas and no trailing one, which is the form ccMapping
// has in the chunk. A count other than 128 builds the maps of the wrong length that a load has to
// turn down.
std::string cc128(const std::function<std::string(int)>& post, int antal = 128)
{
    std::string s;
    for (int c = 0; c < antal; ++c)
        s += (c ? "," : "") + post(c);
    return s;
}

struct Omfang {
    double min = 0, max = 0, def = 0;
};

// Every parameter's range and default, as the bundle describes it.
std::map<std::string, Omfang> omfang(tvhost::Host& h)
{
    // The ids come from the running instance and the figures from the bundle's own data, looked up
    // by parameter URI. The three predicate nodes are made once for all lookups and belong to this
    // function, which frees them after the loop.
    std::map<std::string, Omfang> m;
    LilvWorld* w = h.world();
    LilvNode* lo = lilv_new_uri(w, LV2_CORE__minimum);
    LilvNode* hi = lilv_new_uri(w, LV2_CORE__maximum);
    LilvNode* df = lilv_new_uri(w, LV2_CORE__default);
    for (const auto& [id, v] : tvtest::varden(h)) {
        LilvNode* p = lilv_new_uri(w, (tvtest::kUri + ":" + id).c_str());
        // lilv_world_get hands over a node that the caller must free. A parameter without the
        // asked property gives NAN here, and lilv_node_free accepts the null pointer.
        const auto tal = [&](LilvNode* pred) {
            LilvNode* n = lilv_world_get(w, p, pred, nullptr);
            const double d = n != nullptr ? lilv_node_as_float(n) : NAN;
            lilv_node_free(n);
            return d;
        };
        m[id] = {tal(lo), tal(hi), tal(df)};
        lilv_node_free(p);
    }
    lilv_node_free(lo);
    lilv_node_free(hi);
    lilv_node_free(df);
    return m;
}

// 120 memory values in their ranges, with values below 0.125, exact zeros and whole numbers.
std::vector<float> minnesVarden(uint32_t fro)
{
    // The seed fixes the sequence, so a memory that fails can be built again from its number;
    // rundtur uses seeds 1 to 8 to make its eight memories differ from each other.
    std::mt19937 r(fro);
    std::vector<float> v(120);
    // The 120 values are twelve groups of ten. Places 0 to 4 hold fractions from 0 to 1, place 5 a
    // switch of 0 or 1, and places 6 to 9 whole numbers from 0 to 100. The limits expected in
    // LoadingLimitsWhatAChunkHolds follow the same grouping.
    for (int i = 0; i < 120; ++i) {
        const int j = i % 10;
        // Every index divisible by 7 that falls on a fraction place becomes an exact zero: 0, 14,
        // 21, 42, 63, 70, 84, 91 and 112.
        if (j < 5)
            v[size_t(i)] = i % 7 == 0 ? 0.0f : std::uniform_real_distribution<float>(0.0f, 1.0f)(r);
        else if (j == 5)
            v[size_t(i)] = float(r() % 2);
        else
            v[size_t(i)] = float(r() % 101);
    }
    // Three chosen values on top of the random ones: one well below 0.125, one exactly on that
    // border, where kollaRundtur starts to demand the identical float, and the largest float below
    // 1. All three indexes are fraction places, so the values stay in range.
    v[3] = 0.0123456f;
    v[4] = 0.125f;
    v[11] = 0.99999994f;
    return v;
}

TEST(State, AFreshChunkHasTheHeaderTheOneLineDocumentAndEmptyMemories)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    const Bytes c = h->stateChunk();
    ASSERT_GT(c.size(), 9u);
    EXPECT_EQ(std::string(c.begin(), c.begin() + 4), "VC2!");
    // The length is stored low byte first. It is put together from single bytes, so the check does
    // not depend on the byte order of the machine running the test.
    const uint32_t n = uint32_t(c[4]) | uint32_t(c[5]) << 8 | uint32_t(c[6]) << 16 | uint32_t(c[7]) << 24;
    // Nine bytes are outside the length: four of magic, four of length and the zero byte that ends
    // the chunk.
    EXPECT_EQ(n, c.size() - 9);
    EXPECT_EQ(c.back(), 0);
    const std::string xml = tvtest::xmlAv(c);
    // rfind with position 0 can match only at the very start, so this is a prefix test. A result
    // of npos means the text begins differently.
    EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TVINNE ", 0), 0u) << xml.substr(0, 80);
    EXPECT_EQ(xml.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(tvhost::chunkParams(c).size(), 320u);

    // A fresh tree has no properties of its own: ours come in this order.
    size_t s = 0, e = 0;
    const std::string rot = tvtest::rotStart(xml, s, e);
    // With every ="..." removed only the tag and the attribute names remain, so this line checks
    // names and order alone; the values are checked separately below.
    EXPECT_EQ(std::regex_replace(rot, std::regex("=\"[^\"]*\""), ""),
              "<TVINNE presetIndex memory0 memory1 memory2 memory3 memory4 memory5 memory6 memory7 ccMapping");
    auto a = tvhost::chunkAttributes(c);
    EXPECT_EQ(a["presetIndex"], "-1");
    for (int m = 0; m < 8; ++m)
        EXPECT_EQ(a["memory" + std::to_string(m)], "0") << m;
    // A controller that has learnt nothing is written as -1, because 0 is a valid parameter
    // number.
    EXPECT_EQ(a["ccMapping"], cc128([](int) { return "-1"; }));
}

// A state with every parameter off its default, all eight memories, a learn map, a program
// and an editor scale, saved through lilv into another instance and saved again there. With
// komma the plug-in runs under a decimal-comma locale; the test reads the numbers in "C".
struct Rundtur {
    // fore and attrFore are read from the save the first instance makes after loading the edited
    // XML, efter and attrEfter from the save of the second instance. minnen and cc hold what the
    // test itself put in, so that an error made alike in both saves still shows.
    std::map<std::string, double> fore, efter;
    std::map<std::string, std::string> attrFore, attrEfter;
    std::string xmlEfter;
    std::vector<std::vector<float>> minnen;
    std::string cc;
};

Rundtur rundtur(bool komma)
{
    // Runs one step of plug-in work under the chosen locale and then sets "C" again. The locale
    // belongs to the whole process, so every call into the plug-in goes through here, while the
    // test's own parsing and formatting between the steps stays outside.
    const auto plug = [komma](auto&& f) {
        if (komma) {
            EXPECT_TRUE(tvtest::kommaLocale());
        }
        f();
        std::setlocale(LC_ALL, "C");
    };
    Rundtur r;
    std::unique_ptr<tvhost::Host> a, b;
    plug([&] { a = tvtest::vard(); });
    EXPECT_TRUE(a->ok()) << a->error();
    const auto om = omfang(*a);
    int i = 0;
    for (const auto& [id, o] : om) {
        // Picks a point in the half of the range away from the default, shifted a little by the
        // running index so that neighbours differ. With range 0 to 1, default 0.7 and i = 0 the
        // default is above the middle, so f is 0.13; with default 0 and i = 3 it is 0.84.
        const double f = o.def > (o.min + o.max) / 2 ? 0.13 + 0.01 * (i % 7) : 0.87 - 0.01 * (i % 7);
        a->set(id, float(o.min + (o.max - o.min) * f));
        ++i;
    }
    Bytes c;
    plug([&] {
        a->run(64);
        c = a->stateChunk();
    });
    std::string xml = tvtest::xmlAv(c);
    // Memories, learn map, program and scale are not among the parameters set above, so they are
    // written into the saved XML and loaded back. Memory m gets length m + 1, which tells the
    // eight apart by their first field too.
    for (int m = 0; m < 8; ++m) {
        r.minnen.push_back(minnesVarden(uint32_t(m + 1)));
        xml = tvtest::medAttribut(xml, "memory" + std::to_string(m), tvtest::minneText(1 + m, r.minnen.back().data()));
    }
    // Every third entry stays unlearnt and the others spread over 0 to 319: c = 1 gives 37, and c
    // = 10 gives 370 % 320 = 50.
    r.cc = cc128([](int c) { return std::to_string(c % 3 == 0 ? -1 : (c * 37) % 320); });
    xml = tvtest::medAttribut(xml, "ccMapping", r.cc);
    xml = tvtest::medAttribut(xml, "presetIndex", "7");
    xml = tvtest::medAttribut(xml, "skala", "1.375");
    std::string turtle;
    // The chunk and the lilv state are taken from the same instance with no block between them, so
    // both describe one state and the chunk can stand as the reference for what the Turtle text
    // should bring back.
    plug([&] {
        EXPECT_TRUE(a->restoreChunk(tvtest::chunkAv(xml)));
        a->run(64);
        c = a->stateChunk();
        turtle = a->saveState();
    });
    r.fore = tvhost::chunkParams(c);
    r.attrFore = tvhost::chunkAttributes(c);
    // Without this check a parameter left at its default would prove nothing, since a new instance
    // holds the default even when the load skips it.
    for (const auto& [id, o] : om) {
        EXPECT_NE(r.fore[id], o.def) << id << " is still at its default";
    }
    EXPECT_FALSE(turtle.empty());

    plug([&] {
        // The second instance starts from its defaults and receives nothing but the Turtle text,
        // so whatever matches the first one has travelled through lilv.
        b = tvtest::vard();
        EXPECT_TRUE(b->restoreState(turtle));
        b->run(64);
        c = b->stateChunk();
    });
    r.efter = tvhost::chunkParams(c);
    r.attrEfter = tvhost::chunkAttributes(c);
    r.xmlEfter = tvtest::xmlAv(c);
    // The instances are destroyed inside plug as well, so their teardown runs under the same
    // locale as the rest of their life.
    plug([&] {
        a.reset();
        b.reset();
    });
    return r;
}

// A function of its own that returns void, as gtest's ASSERT macros need; rundtur returns a value
// and is therefore limited to EXPECT.
void kollaRundtur(const Rundtur& r)
{
    ASSERT_EQ(r.fore.size(), 320u);
    EXPECT_EQ(r.efter, r.fore);
    EXPECT_EQ(r.attrEfter, r.attrFore);
    EXPECT_EQ(r.attrEfter.at("presetIndex"), "7");
    EXPECT_EQ(r.attrEfter.at("ccMapping"), r.cc);
    EXPECT_EQ(r.attrEfter.at("skala"), "1.375");
    const std::regex tal("[0-9]+\\.[0-9]{8}");
    for (int m = 0; m < 8; ++m) {
        const auto f = falt(r.attrEfter.at("memory" + std::to_string(m)));
        // One length field and 120 values, always written in full: a memory of length 1 still
        // carries all its values.
        ASSERT_EQ(f.size(), 121u) << m;
        EXPECT_EQ(f[0], std::to_string(1 + m));
        for (int i = 0; i < 120; ++i) {
            const float want = r.minnen[size_t(m)][size_t(i)];
            const std::string& t = f[size_t(i) + 1];
            EXPECT_TRUE(std::regex_match(t, tal)) << t;
            const auto got = float(std::strtod(t.c_str(), nullptr));
            // Eight decimals are off by at most 5e-9. From 0.125 up to 0.25 floats lie 2^-26,
            // about 1.5e-8, apart, so the text is still nearest to the float it came from, and
            // larger values have wider gaps. Just below 0.125 the gap is half that, about 7.5e-9,
            // and the text may read back as a neighbour.
            if (want == 0.0f || want >= 0.125f) {
                EXPECT_EQ(got, want) << "memory " << m << " value " << i;
            } else {
                // The text's rounding, then the nearest float to it.
                const double halvUlp = (std::nextafter(want, 1.0f) - want) / 2.0;
                // For 0.0123456 the gap between floats is about 9.3e-10, so the allowance is about
                // 5.5e-9 and nearly all of it is the text's rounding.
                EXPECT_NEAR(got, want, 5e-9 + halvUlp) << "memory " << m << " value " << i;
            }
        }
    }
    // Every PARAM value a plain number with a point.
    const std::regex param("<PARAM id=\"[^\"]*\" value=\"([^\"]*)\"/>");
    // The outer pattern takes any text as the value and the inner one rejects a decimal comma or
    // an exponent. The count then shows that all 320 elements were looked at, because one written
    // in another form would simply not be matched.
    int n = 0;
    for (auto it = std::sregex_iterator(r.xmlEfter.begin(), r.xmlEfter.end(), param); it != std::sregex_iterator(); ++it, ++n)
        EXPECT_TRUE(std::regex_match((*it)[1].str(), std::regex("-?[0-9]+(\\.[0-9]+)?"))) << (*it)[0].str();
    EXPECT_EQ(n, 320);
}

TEST(State, EveryValueComesBackThroughLilv) { kollaRundtur(rundtur(false)); }

TEST(State, NumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // As a host may set it for its own user interface.
    std::string varfor;
    // The locale has to be installed on the machine; when it is not, the test is skipped with the
    // reason given in varfor.
    if (!tvtest::kommaLocale(&varfor))
        GTEST_SKIP() << varfor;
    char b[16];
    // Formats a number while the locale is set, to prove that the C library really writes commas.
    // Otherwise the round trip would pass without testing anything. "C" comes back before the
    // assertion, so that a failure does not leave the comma behind for later tests.
    std::snprintf(b, sizeof b, "%.1f", 0.5);
    std::setlocale(LC_ALL, "C");
    ASSERT_STREQ(b, "0,5");
    kollaRundtur(rundtur(true));
}

TEST(State, AProgramAppliedThroughAPresetIsSavedAsThePresetIndex)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    ASSERT_TRUE(h->applyPreset(tvtest::kUri + ":preset5"));
    h->run(32);
    // The presets are numbered from 1 in their URIs and the index from 0, so preset5 is saved as
    // 4.
    EXPECT_EQ(tvhost::chunkAttributes(h->stateChunk())["presetIndex"], "4");
    auto b = tvtest::vard();
    ASSERT_TRUE(b->restoreState(h->saveState()));
    EXPECT_EQ(tvhost::chunkAttributes(b->stateChunk())["presetIndex"], "4");
}
// An instance in a state of its own: parameters, memories, a learn map and a program.
std::unique_ptr<tvhost::Host> medEgetTillstand()
{
    // Nearly everything a load could disturb is moved off its default here, so that the tests can
    // tell a value that was kept from one that was reset. The speed of 0.3 and the deep settings
    // 40, 7 and 6 are the figures the later expectations refer to.
    auto h = tvtest::vard();
    EXPECT_TRUE(h->ok()) << h->error();
    h->set("speed", 0.3f);
    h->set("tv2_5", 40);
    h->set("tv2_15", 7);
    h->set("tv2_143", 6);
    h->run(16);
    std::string xml = tvtest::xmlAv(h->stateChunk());
    const auto v = minnesVarden(9);
    // Fills memories 0, 3 and 6 with lengths 12, 9 and 6 and leaves the other five empty, so both
    // kinds are present.
    for (int m = 0; m < 8; m += 3)
        xml = tvtest::medAttribut(xml, "memory" + std::to_string(m), tvtest::minneText(12 - m, v.data()));
    xml = tvtest::medAttribut(xml, "ccMapping", cc128([](int c) { return std::to_string(c == 7 ? 200 : -1); }));
    xml = tvtest::medAttribut(xml, "presetIndex", "3");
    EXPECT_TRUE(h->restoreChunk(tvtest::chunkAv(xml)));
    return h;
}

// One loading case: andra edits the XML an instance has just saved, the result is loaded into that
// instance, and vantat receives the parameters and root attributes of the save made afterwards.
struct Laddning {
    const char* namn;
    std::function<std::string(std::string)> andra; // the saved XML, edited
    std::function<void(const std::map<std::string, double>&, const std::map<std::string, std::string>&)> vantat;
};

// Makes a valid memory text of halves and then swaps in one value as raw text, so that "nan" or
// "1e999" can be put there. The value with number index is field index + 1, because field 0 is the
// length.
std::string minneMed(int32_t length, int index, const std::string& varde)
{
    std::vector<float> v(120, 0.5f);
    auto f = falt(tvtest::minneText(length, v.data()));
    f[size_t(index) + 1] = varde;
    std::string s = f[0];
    for (size_t i = 1; i < f.size(); ++i)
        s += "," + f[i];
    return s;
}

TEST(State, LoadingLimitsWhatAChunkHolds)
{
    using P = std::map<std::string, double>;
    using A = std::map<std::string, std::string>;
    // Returns an edit that sets one root attribute. The name and the value are captured as copies,
    // since the edit is stored in the table and called long after this lambda has returned.
    const auto med = [](const char* namn, std::string varde) {
        return [n = std::string(namn), v = std::move(varde)](std::string x) { return tvtest::medAttribut(x, n, v); };
    };
    // Covers a number above the range, one below it, and one with a leading space and plus sign.
    // They must load as 319, -1 and 12, each limited on its own, whereas a map with the wrong
    // number of entries is dropped as a whole.
    const std::string ccFel = cc128([](int c) { return c == 0 ? "400" : c == 1 ? "-9" : c == 2 ? " +12" : "5"; });
    const Laddning fall[] = {
        {"root tag in another case",
         [](std::string x) {
             x = std::regex_replace(x, std::regex("<TVINNE "), "<tvinne ");
             x = std::regex_replace(x, std::regex("</TVINNE>"), "</tvinne>");
             return tvtest::medParam(x, "speed", "0.25");
         },
         [](const P& p, const A&) { EXPECT_EQ(p.at("speed"), 0.25); }},
        {"presetIndex 99", med("presetIndex", "99"), [](const P&, const A& a) { EXPECT_EQ(a.at("presetIndex"), "15"); }},
        {"presetIndex -5", med("presetIndex", "-5"), [](const P&, const A& a) { EXPECT_EQ(a.at("presetIndex"), "-1"); }},
        {"presetIndex absent", [](std::string x) { return tvtest::utanAttribut(x, "presetIndex"); },
         [](const P&, const A& a) { EXPECT_EQ(a.at("presetIndex"), "-1"); }},
        {"learn entries out of range", med("ccMapping", ccFel),
         [](const P&, const A& a) {
             const auto f = falt(a.at("ccMapping"));
             ASSERT_EQ(f.size(), 128u);
             EXPECT_EQ(f[0], "319");
             EXPECT_EQ(f[1], "-1");
             EXPECT_EQ(f[2], "12");
             EXPECT_EQ(f[3], "5");
         }},
        {"127 learn entries", med("ccMapping", cc128([](int) { return "4"; }, 127)),
         [](const P&, const A& a) { EXPECT_EQ(a.at("ccMapping"), cc128([](int) { return "-1"; })); }},
        {"129 learn entries", med("ccMapping", cc128([](int) { return "4"; }, 129)),
         [](const P&, const A& a) { EXPECT_EQ(a.at("ccMapping"), cc128([](int) { return "-1"; })); }},
        {"memories out of range",
         [&](std::string x) {
             // The place within its group of ten decides a value's limit: 150 at index 6 becomes
             // 100, but at index 10, the first place of the second group, it becomes 1. Values
             // that are not finite become 0. A length of 20 is cut to 12, and one of -3 gives an
             // empty memory.
             x = tvtest::medAttribut(x, "memory0", minneMed(20, 0, "0.5"));
             x = tvtest::medAttribut(x, "memory1", minneMed(5, 6, "150"));
             x = tvtest::medAttribut(x, "memory2", minneMed(5, 10, "150"));
             x = tvtest::medAttribut(x, "memory3", minneMed(5, 14, "-0.5"));
             x = tvtest::medAttribut(x, "memory4", minneMed(5, 1, "nan"));
             x = tvtest::medAttribut(x, "memory5", minneMed(5, 2, "-inf"));
             x = tvtest::medAttribut(x, "memory6", minneMed(-3, 19, "1e999"));
             return tvtest::medAttribut(x, "memory7", minneMed(5, 0, "0.5").substr(0, 10) + "x");
         },
         [](const P&, const A& a) {
             EXPECT_EQ(falt(a.at("memory0"))[0], "12");
             EXPECT_EQ(falt(a.at("memory1"))[7], "100.00000000");
             EXPECT_EQ(falt(a.at("memory2"))[11], "1.00000000");
             EXPECT_EQ(falt(a.at("memory3"))[15], "0.00000000");
             EXPECT_EQ(falt(a.at("memory4"))[2], "0.00000000");
             EXPECT_EQ(falt(a.at("memory5"))[3], "0.00000000");
             EXPECT_EQ(a.at("memory6"), "0"); // length 0: empty
             EXPECT_EQ(a.at("memory7"), "0"); // not 121 fields
         }},
        {"a memory of 120 fields", med("memory0", minneMed(5, 0, "0.5").substr(0, minneMed(5, 0, "0.5").rfind(','))),
         [](const P&, const A& a) { EXPECT_EQ(a.at("memory0"), "0"); }},
        {"memories absent",
         [](std::string x) {
             for (int m = 0; m < 8; ++m)
                 x = tvtest::utanAttribut(x, "memory" + std::to_string(m));
             return x;
         },
         [](const P&, const A& a) {
             for (int m = 0; m < 8; ++m)
                 EXPECT_EQ(a.at("memory" + std::to_string(m)), "0");
         }},
        {"no deep settings at all", [](std::string x) { return tvtest::utanParamMed(x, "tv2_[0-9]+"); },
         [](const P& p, const A&) {
             // With every deep setting gone these fall back to their defaults from 40, 7 and 6,
             // while speed, which is not one of them, keeps its 0.3. That comparison needs a
             // tolerance because the float nearest 0.3 is not the double 0.3.
             EXPECT_EQ(p.at("tv2_5"), 0);
             EXPECT_EQ(p.at("tv2_15"), 1);
             EXPECT_EQ(p.at("tv2_143"), 0);
             EXPECT_EQ(p.at("tv2_21"), 16);
             EXPECT_NEAR(p.at("speed"), 0.3, 1e-7);
         }},
        {"deep setting 0 there, 5 missing", [](std::string x) { return tvtest::medParam(x, "tv2_5", ""); },
         [](const P& p, const A&) {
             // As long as deep setting 0 is present, a missing one affects only itself: number 5
             // goes to its default and number 15 keeps the 7 it had.
             EXPECT_EQ(p.at("tv2_5"), 0);
             EXPECT_EQ(p.at("tv2_15"), 7);
         }},
        // A parameter that already holds its default keeps it on a load without it; the
        // next save still writes every parameter with its value.
        {"parameters missing, at their defaults and off them",
         [](std::string x) {
             for (const char* id : {"duty", "a5", "tv2_7", "tv2_15", "speed"})
                 x = tvtest::medParam(x, id, "");
             return x;
         },
         [](const P& p, const A&) {
             ASSERT_EQ(p.size(), 320u);
             EXPECT_EQ(p.at("duty"), 0.5);
             EXPECT_EQ(p.at("a5"), 0.5);
             EXPECT_EQ(p.at("tv2_7"), 0);
             EXPECT_EQ(p.at("tv2_15"), 1);
             EXPECT_EQ(p.at("speed"), 0.7f);
         }},
        {"parameters without a value",
         [](std::string x) {
             // The element stays and only its value attribute is taken away, which must load in
             // the same way as a missing element.
             for (const char* id : {"kanal", "speed", "tv2_143"})
                 x = std::regex_replace(x, std::regex("<PARAM id=\"" + std::string(id) + "\" value=\"[^\"]*\"/>"),
                                        "<PARAM id=\"" + std::string(id) + "\"/>");
             return x;
         },
         [](const P& p, const A&) {
             ASSERT_EQ(p.size(), 320u);
             EXPECT_EQ(p.at("kanal"), 1);
             EXPECT_EQ(p.at("speed"), 0.7f);
             EXPECT_EQ(p.at("tv2_143"), 0);
         }},
        {"values that are no numbers",
         [](std::string x) {
             x = tvtest::medParam(x, "speed", "nan");
             x = tvtest::medParam(x, "tv2_15", "NaN");
             x = tvtest::medParam(x, "duty", "inf");
             x = tvtest::medParam(x, "mode", "-inf");
             x = tvtest::medParam(x, "kryp", "1e999");
             x = tvtest::medParam(x, "portA", "abc");
             return tvtest::medParam(x, "reset", "99");
         },
         [](const P& p, const A&) {
             // Infinity is not treated as a very large number: duty gets its default 0.5 and not
             // an end of its range. The finite 99 for reset, in contrast, is limited, to 12.
             EXPECT_EQ(p.at("speed"), 0.7f);
             EXPECT_EQ(p.at("tv2_15"), 1);
             EXPECT_EQ(p.at("duty"), 0.5);
             EXPECT_EQ(p.at("mode"), 1);
             EXPECT_EQ(p.at("kryp"), 0);
             EXPECT_EQ(p.at("portA"), 0);
             EXPECT_EQ(p.at("reset"), 12);
         }},
    };
    for (const Laddning& f : fall) {
        SCOPED_TRACE(f.namn);
        // Each case gets an instance of its own, so that nothing one case loaded can satisfy or
        // spoil the next.
        auto h = medEgetTillstand();
        ASSERT_TRUE(h->restoreChunk(tvtest::chunkAv(f.andra(tvtest::xmlAv(h->stateChunk())))));
        const Bytes c = h->stateChunk();
        // Whatever the case of the root tag that was loaded, the save writes it in capitals again.
        EXPECT_EQ(tvtest::xmlAv(c).find("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <TVINNE "), 0u);
        f.vantat(tvhost::chunkParams(c), tvhost::chunkAttributes(c));
    }
}

TEST(State, ALengthFieldBeyondTheBytesReadsWhatIsThere)
{
    auto h = medEgetTillstand();
    std::string xml = tvtest::medParam(tvtest::xmlAv(h->stateChunk()), "speed", "0.125");
    Bytes c = tvtest::chunkAv(xml);
    // Together with the next line this makes the length field 0x7FFFFFFF, low byte first. The load
    // must go by the bytes it was given, and 0.125 is exact in binary, so the value read back can
    // be compared for equality.
    c[4] = c[5] = c[6] = 0xFF;
    c[7] = 0x7F; // INT32_MAX
    ASSERT_TRUE(h->restoreChunk(c));
    EXPECT_EQ(tvtest::varden(*h).at("speed"), 0.125);
}

// A chunk the plug-in does not accept changes nothing: not a parameter, not a memory, not the
// learn map or the program; and the host is told it was not taken.
TEST(State, BadChunksChangeNothing)
{
    auto h = medEgetTillstand();
    const Bytes fore = h->stateChunk();
    const std::string xml = tvtest::xmlAv(fore);
    // Memory 3 must hold something beforehand, or a load that wiped the memories would go
    // unnoticed.
    ASSERT_NE(tvhost::chunkAttributes(fore)["memory3"], "0");

    std::vector<std::pair<std::string, Bytes>> fall;
    const auto med = [&](std::string namn, Bytes b) { fall.emplace_back(std::move(namn), std::move(b)); };
    const auto header = [](uint32_t n) {
        return Bytes{'V', 'C', '2', '!', uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
    };
    const auto plus = [](Bytes a, const std::string& s) {
        a.insert(a.end(), s.begin(), s.end());
        return a;
    };
    const std::string ny = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    // Speed is 0.3 in the instance, so a chunk that was applied in part before being refused would
    // show as 0.9 in the next save.
    const std::string param = "<PARAM id=\"speed\" value=\"0.9\"/>";

    med("no bytes", {});
    med("eight bytes", header(1));
    med("header and one byte, length 0", plus(header(0), "<"));
    Bytes magi = tvtest::chunkAv(xml);
    magi[2] = '3';
    med("wrong magic", magi);
    med("length -1", plus(header(0xFFFFFFFFu), xml));
    med("length INT_MIN", plus(header(0x80000000u), xml));
    // The length, 11, is right for the text, so the header is in order and only the content can be
    // refused.
    med("not XML", plus(header(11), "hello world"));
    med("another root tag", tvtest::chunkAv(ny + "<TVINNEX>" + param + "</TVINNEX>"));
    med("a PARAM as the root", tvtest::chunkAv(ny + param));
    med("a NUL inside the document", plus(header(uint32_t(xml.size())), xml.substr(0, 300) + '\0' + xml.substr(301)));
    // The cuts fall in the XML declaration, in the root's name, among its attributes, inside a
    // memory, before and within a PARAM, halfway through, and at the closing tag, whose
    // "</TVINNE>" is nine characters long.
    for (const size_t del : {size_t(3), size_t(45), size_t(52), size_t(60), size_t(100), xml.find("memory3") + 30,
                             xml.find("<PARAM"), xml.find("<PARAM") + 5, xml.size() / 2, xml.size() - 9, xml.size() - 1}) {
        // Each cut is tried with a length field that agrees with the shorter text and then with
        // one that promises the whole document, since the latter is accepted when the document
        // itself is complete.
        med("cut after " + std::to_string(del) + " bytes", tvtest::chunkAv(xml.substr(0, del)));
        Bytes b = tvtest::chunkAv(xml);
        b.resize(8 + del); // the length field still the whole document's
        med("truncated after " + std::to_string(del) + " bytes", b);
    }
    std::string djup = ny + "<TVINNE>";
    // A reader that makes one nested call per level would need 100000 of them here; the load must
    // answer with a refusal and not run out of stack.
    for (int i = 0; i < 100000; ++i)
        djup += "<a>";
    med("nested 100000 deep", tvtest::chunkAv(djup));
    // The root is the first level, so 32 elements inside it make 33.
    std::string trettiotre = ny + "<TVINNE>";
    for (int i = 0; i < 32; ++i)
        trettiotre += "<a>";
    med("nested 33 deep", tvtest::chunkAv(trettiotre));
    med("an entity that refers to itself",
        tvtest::chunkAv("<!DOCTYPE TVINNE [<!ENTITY a \"<a>&a;</a>\">]><TVINNE>&a;" + param + "</TVINNE>"));
    // Each entity repeats the one before it eight times: a is 10 characters, b 80 and c 640.
    med("a billion laughs",
        tvtest::chunkAv("<!DOCTYPE TVINNE [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
                        "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]><TVINNE x=\"&c;\">" + param + "</TVINNE>"));
    // 0xF0 announces a sequence of four bytes, but 0xFF can never occur in UTF-8.
    med("bytes that are not UTF-8 in a closing tag",
        tvtest::chunkAv(ny + "<TVINNE>" + param + "<a></a\xF0\xFF\xFF\xFF></TVINNE>"));
    med("a processing instruction before text",
        tvtest::chunkAv(ny + "<TVINNE>" + param + "0.25<?xml version=\"1.0\"?>0</TVINNE>"));
    med("an unknown entity holding tags", tvtest::chunkAv(ny + "<TVINNE>&<a><a><a>;" + param + "</TVINNE>"));
    // With a fixed seed the generator yields the same bytes on every run, so the number in a
    // failing case's name is enough to find it again.
    std::mt19937 r(20240611);
    for (int i = 0; i < 40; ++i) {
        Bytes b(r() % 3000);
        for (auto& x : b)
            x = uint8_t(r());
        med("random blob " + std::to_string(i), b);
        // The same random bytes once more behind a correct header, so that they get past the magic
        // and length checks and reach the XML reader.
        Bytes k = header(uint32_t(b.size()));
        k.insert(k.end(), b.begin(), b.end());
        med("random bytes behind the header " + std::to_string(i), k);
    }
    // All cases go to the same instance and are compared with the state saved before the first of
    // them, so even a small change would be caught at the case that caused it.
    for (const auto& [namn, b] : fall) {
        ASSERT_FALSE(h->restoreChunk(b)) << namn;
        const Bytes efter = h->stateChunk();
        EXPECT_TRUE(efter == fore) << namn;
    }
    // After all the refusals the instance must still play a whole block.
    EXPECT_EQ(h->run(64).frames, 64u);
}

// A parameter given twice plays the value of its last child, the one the framework attaches it
// to, and the next save writes it once, with that value, where that child stood: the state is
// then the one a chunk with each parameter once gives, byte for byte. Children that name no
// parameter travel as they are, twice if given twice.
TEST(State, AParameterGivenTwicePlaysTheValueThatPlayedAndIsSavedOnce)
{
    auto a = tvtest::vard();
    auto b = tvtest::vard();
    ASSERT_TRUE(a->ok()) << a->error();
    const std::string xml = tvtest::xmlAv(a->stateChunk());
    // Inserts before the last closing tag, so the new elements become the final children of the
    // root, in the order given.
    const auto iSlutet = [](std::string x, const std::string& vad) { return x.insert(x.rfind("</TVINNE>"), vad); };
    const std::string slut = "<PARAM id=\"okand\" value=\"1\"/><PARAM id=\"okand\" value=\"2\"/>"
                             "<PARAM id=\"speed\" value=\"0.2\"/><PARAM id=\"a1\" value=\"0.75\"/>"
                             "<PARAM id=\"tv2_15\" value=\"9\"/>";
    // Each parameter once, the three at the end.
    std::string enkel = tvtest::medParam(tvtest::medParam(tvtest::medParam(xml, "speed", ""), "a1", ""), "tv2_15", "");
    enkel = iSlutet(enkel, slut);
    // The same with earlier copies: speed, a1 and a deep setting where they stood, speed once
    // more between the unknown two.
    std::string dubbel = tvtest::medParam(tvtest::medParam(xml, "speed", "0.9"), "a1", "0.25");
    // Speed now occurs as 0.9, 0.1 and 0.2, and a1 as 0.25 and 0.75. The last of each matches the
    // single copy in enkel, and so does the order of the final copies and the unknown elements.
    dubbel = iSlutet(dubbel, "<PARAM id=\"okand\" value=\"1\"/><PARAM id=\"speed\" value=\"0.1\"/>"
                             "<PARAM id=\"okand\" value=\"2\"/><PARAM id=\"speed\" value=\"0.2\"/>"
                             "<PARAM id=\"a1\" value=\"0.75\"/><PARAM id=\"tv2_15\" value=\"9\"/>");
    // The first tv2_15 is the one the fresh save wrote; if it were not there, the copy added at
    // the end would not be a duplicate.
    ASSERT_NE(dubbel.find("<PARAM id=\"tv2_15\" value=\"1.0\"/>"), std::string::npos);
    ASSERT_TRUE(a->restoreChunk(tvtest::chunkAv(dubbel)));
    ASSERT_TRUE(b->restoreChunk(tvtest::chunkAv(enkel)));

    tvtest::Spelare sa(*a), sb(*b);
    const tvtest::Transportlage t{120.0, 0.0, true, tvtest::Lage::VarjeBlock};
    const auto ma = sa.spela(96000, 512, t).midi;
    const auto mb = sb.spela(96000, 512, t).midi;
    // Two silent instances would also be equal, so there must be notes to compare.
    EXPECT_FALSE(tvtest::notPa(ma).empty());
    EXPECT_TRUE(ma == mb) << "plays as the chunk with each parameter once";

    const Bytes sparad = a->stateChunk();
    const std::string x = tvtest::xmlAv(sparad);
    // The search text includes the quote that closes the id, so "a1" does not count an id that
    // merely begins with it.
    const auto antal = [&](const std::string& id) {
        int n = 0;
        for (size_t p = x.find("<PARAM id=\"" + id + "\""); p != std::string::npos;
             p = x.find("<PARAM id=\"" + id + "\"", p + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(antal("speed"), 1);
    EXPECT_EQ(antal("a1"), 1);
    EXPECT_EQ(antal("tv2_15"), 1);
    EXPECT_EQ(antal("okand"), 2);
    // The float nearest 0.2 is about 0.200000003 as a double, so equality here means that the save
    // kept the number as the chunk gave it.
    EXPECT_EQ(tvhost::chunkParams(sparad).at("speed"), 0.2);
    EXPECT_EQ(tvhost::chunkParams(sparad).at("a1"), 0.75);
    EXPECT_EQ(tvhost::chunkParams(sparad).at("tv2_15"), 9.0);
    // Comparing the bytes also covers where each element stands, which the counts and values above
    // do not.
    EXPECT_TRUE(sparad == b->stateChunk()) << x.substr(0, 300);
    // And it stays so.
    ASSERT_TRUE(a->restoreChunk(sparad));
    EXPECT_TRUE(a->stateChunk() == sparad);
}

// A chunk without deep setting 0 loads every deep setting at its default, the ones it does hold
// too (the defaults come after them and play), and saves each once, at that default.
TEST(State, DeepSettingsOfAChunkWithoutTheFirstLoadAndSaveOnceAtTheirDefaults)
{
    auto a = tvtest::vard();
    ASSERT_TRUE(a->ok()) << a->error();
    // Both settings are moved off their defaults and stay in the chunk; only tv2_0 is removed. A
    // load that honoured them would bring back 5 and 4 instead of the 0 and 1 expected below.
    a->set("tv2_93", 5);
    a->set("tv2_15", 4);
    a->run(16);
    const std::string xml = tvtest::medParam(tvtest::xmlAv(a->stateChunk()), "tv2_0", "");
    ASSERT_TRUE(a->restoreChunk(tvtest::chunkAv(xml)));
    const Bytes sparad = a->stateChunk();
    const std::string x = tvtest::xmlAv(sparad);
    for (const char* id : {"tv2_0", "tv2_15", "tv2_93"}) {
        const std::string tagg = std::string("<PARAM id=\"") + id + "\"";
        const size_t p = x.find(tagg);
        EXPECT_NE(p, std::string::npos) << id;
        // Searching on from one character past the first hit finds a second copy if there is one,
        // such as the chunk's own element left beside the added default.
        EXPECT_EQ(x.find(tagg, p + 1), std::string::npos) << id << " saved twice";
    }
    EXPECT_EQ(tvhost::chunkParams(sparad).at("tv2_15"), 1.0);
    EXPECT_EQ(tvhost::chunkParams(sparad).at("tv2_93"), 0.0);
    // Loaded again, the same values (the appended defaults are written as integers, and a
    // load writes every value it reads as a number).
    ASSERT_TRUE(a->restoreChunk(sparad));
    EXPECT_EQ(tvhost::chunkParams(a->stateChunk()), tvhost::chunkParams(sparad));
}

} // namespace
