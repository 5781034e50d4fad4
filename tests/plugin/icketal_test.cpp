// Values a host sends in a patch:Set that no parameter can take: no number, an infinity, or a
// Double beyond the float range. They are dropped before the framework reads the block; the
// parameter keeps its value, everything else in the block arrives, and a save holds no "nan".

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <regex>

#include "tests/plugin/spel.h"

namespace {

struct Param {
    const char* id;
    double satt; // a value of its own, set before the bad one arrives
};

// A float, a bool, an int, a choice and a deep setting.
const Param kParam[] = {{"speed", 0.3}, {"a1", 0.2}, {"t1", 1.0}, {"synk", 0.0},
                        {"langdB", 7.0}, {"mode", 4.0}, {"tv2_46", 3.0}};

struct Ogiltigt {
    const char* namn;
    double v;
    bool dubbel; // sent as an atom:Double, else as an atom:Float
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Ogiltigt kOgiltiga[] = {
    {"NaN Float", kNaN, false},     {"+inf Float", kInf, false},     {"-inf Float", -kInf, false},
    {"NaN Double", kNaN, true},     {"+inf Double", kInf, true},     {"-inf Double", -kInf, true},
    {"1e300 Double", 1e300, true},  {"-1e300 Double", -1e300, true}, {"1e39 Double", 1e39, true},
    {"-NaN Float", -kNaN, false},
};

void skicka(tvhost::Host& h, const std::string& id, const Ogiltigt& o)
{
    if (o.dubbel)
        h.setDouble(id, o.v);
    else
        h.set(id, float(o.v));
}

// The state as it is saved: its parameter values and the chunk's text.
bool ingetIckeTal(tvhost::Host& h, std::string& varfor)
{
    const auto chunk = h.stateChunk();
    const std::string text(chunk.begin(), chunk.end());
    std::smatch m;
    if (std::regex_search(text, m, std::regex("=\"[-+]?(nan|inf)[^\"]*\"", std::regex::icase))) {
        varfor = m.str();
        return false;
    }
    for (const auto& [id, v] : tvhost::chunkParams(chunk))
        if (!std::isfinite(v)) {
            varfor = id;
            return false;
        }
    return true;
}

} // namespace

TEST(IckeTal, APatchSetThatIsNoValueLeavesTheParameterAsItWas)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    for (const Param& p : kParam)
        h->set(p.id, float(p.satt));
    h->run(64);
    const auto fore = tvtest::varden(*h);
    for (const Param& p : kParam)
        ASSERT_EQ(float(fore.at(p.id)), float(p.satt)) << p.id;

    for (const Ogiltigt& o : kOgiltiga) {
        for (const Param& p : kParam)
            skicka(*h, p.id, o);
        h->run(64);
        const auto efter = tvtest::varden(*h);
        for (const Param& p : kParam)
            EXPECT_EQ(efter.at(p.id), fore.at(p.id)) << p.id << " after " << o.namn;
        std::string varfor;
        EXPECT_TRUE(ingetIckeTal(*h, varfor)) << o.namn << ": " << varfor;
        EXPECT_EQ(h->saveState().find("nan"), std::string::npos) << o.namn;
    }
}

TEST(IckeTal, TheRestOfTheBlockArrivesAroundADroppedValue)
{
    // One block: a good value, a bad one, a note of the keyboard input, a good value. The bad one
    // goes, the others are applied in their order, and the note transposes the sequence.
    auto a = tvtest::vard();
    auto b = tvtest::vard();
    ASSERT_TRUE(a->ok() && b->ok());
    for (auto* h : {a.get(), b.get()}) {
        h->set("keyboard", 1.0f);
        h->run(64);
    }
    a->set("a1", 0.25f);
    a->setDouble("speed", kNaN);
    a->midi(0, {0x90, 62, 100});
    a->setDouble("a2", 0.75);
    a->set("speed", kNaN);
    b->set("a1", 0.25f);
    b->midi(0, {0x90, 62, 100});
    b->set("a2", 0.75f);
    tvtest::Spelare sa(*a), sb(*b);
    const auto fa = sa.spela(48000, 512, {120.0, 0.0, true, tvtest::Lage::VarjeBlock});
    const auto fb = sb.spela(48000, 512, {120.0, 0.0, true, tvtest::Lage::VarjeBlock});
    ASSERT_FALSE(tvtest::notPa(fa.midi).empty());
    EXPECT_EQ(fa.midi, fb.midi);
    const auto va = tvtest::varden(*a);
    EXPECT_EQ(float(va.at("a1")), 0.25f);
    EXPECT_EQ(float(va.at("a2")), 0.75f);
    EXPECT_EQ(va.at("speed"), tvtest::varden(*b).at("speed"));
}

TEST(IckeTal, ADoubleWithinTheFloatRangeIsTakenAsTheFloatItRoundsTo)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok());
    // The largest finite float is no value of SPEED's, but it is a number: limited to the top.
    const struct {
        const char* id;
        double skickat;
        double vantat;
    } fall[] = {{"speed", 0.1, 0.1}, {"langdB", 3.0, 3.0}, {"speed", 3.4028234663852886e38, 1.0},
                {"mode", -3.4028234663852886e38, 0.0}, {"tv2_46", 2.0, 2.0}};
    for (const auto& f : fall) {
        h->setDouble(f.id, f.skickat);
        h->run(64);
        EXPECT_EQ(float(tvtest::varden(*h).at(f.id)), float(f.vantat)) << f.id << " " << f.skickat;
    }
}

TEST(IckeTal, AFullBlockLosesNoEventWhenAValueIsDropped)
{
    // A block as full as the host's buffer allows, the bad value first: every note after it is
    // read, so the last key pressed is the one the keyboard input transposes by.
    for (uint32_t atom : {0u, tvhost::Host::kDeclared}) {
        auto a = std::make_unique<tvhost::Host>(tvtest::kUri, 48000.0, 512, atom);
        auto b = std::make_unique<tvhost::Host>(tvtest::kUri, 48000.0, 512, atom);
        ASSERT_TRUE(a->ok() && b->ok());
        // Room for the bad value and the position besides.
        const uint32_t par = (a->atomCapacity() - 512) / 48;
        for (auto* h : {a.get(), b.get()}) {
            h->set("keyboard", 1.0f);
            h->run(64);
        }
        a->setDouble("speed", kNaN);
        for (auto* h : {a.get(), b.get()}) {
            for (uint32_t i = 0; i + 1 < par; ++i) {
                h->midi(i % 512, {0x90, 60, 100});
                h->midi(i % 512, {0x80, 60, 0});
            }
            h->midi(511, {0x90, 67, 100});
        }
        tvtest::Spelare sa(*a), sb(*b);
        const auto fa = sa.spela(24000, 512, {120.0, 0.0, true, tvtest::Lage::VarjeBlock});
        const auto fb = sb.spela(24000, 512, {120.0, 0.0, true, tvtest::Lage::VarjeBlock});
        ASSERT_FALSE(tvtest::notPa(fa.midi).empty());
        EXPECT_EQ(fa.midi, fb.midi) << atom;
    }
}
