// The saved state's Base64 string as a damaged session file hands it back: a length that is
// negative, overflows, claims more than the characters hold or does not parse, no dot, nothing
// at all, characters outside the alphabet. The framework's decoder would size its block from
// such a length and end the host with bad_alloc, so each case runs in a child process of its
// own: a crash fails the case instead of the whole test program. In the child the plug-in
// must keep playing exactly what it played before, beside a twin that was never touched, and
// then load a good state.

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <sstream>

#include <lv2/atom/atom.h>

#include "tests/plugin/chunk.h"
#include "tests/plugin/spel.h"

namespace {

using tvtest::Bytes;

const std::string kStrang = tvtest::kUri + ":StateString";
const std::string kProgram = tvtest::kUri + ":Program";

std::string strangAv(const Bytes& chunk) { return tvhost::juceBase64(chunk); }

Bytes medNul(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

Bytes int32(int32_t v)
{
    Bytes b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}

// A good state of its own, different from the one the instance plays: a program, another
// speed and a deep setting.
Bytes godaTillstandet()
{
    auto c = tvtest::vard();
    c->restoreProgram(9);
    c->set("speed", 0.55f);
    c->set("tv2_15", 5);
    c->run(16);
    return c->stateChunk();
}

// One host state: the properties as the host holds them.
struct Fall {
    std::string namn;
    std::vector<tvhost::Host::Property> props;
};

std::vector<Fall> skadade()
{
    const std::string bra = strangAv(godaTillstandet());
    const size_t punkt = bra.find('.');
    const std::string tecken = bra.substr(punkt + 1);
    const auto langd = std::stoul(bra.substr(0, punkt));
    const auto strang = [](const std::string& s) {
        return std::vector<tvhost::Host::Property>{{kStrang, LV2_ATOM__String, medNul(s)}};
    };
    const auto ersatt = [&](size_t vid, const std::string& med) {
        std::string s = bra;
        return s.replace(punkt + 1 + vid, 1, med);
    };

    std::vector<Fall> f = {
        {"negative, few characters", strang("-7.ABCDEFGH")},
        {"negative, the whole state", strang("-1." + tecken)},
        {"just beyond a 32-bit int", strang("2147483648." + tecken)},
        {"wraps to -1 in 32 bits", strang("4294967295." + tecken)},
        {"beyond 64 bits", strang("18446744073709551617." + tecken)},
        {"the largest 32-bit int", strang("2147483647." + tecken)},
        {"a megabyte from a few characters", strang("1000000.ABCDEFGH")},
        {"one byte more than the characters hold", strang(std::to_string(langd + 1) + "." + tecken)},
        {"a sign before the length", strang("+" + bra)},
        {"a blank before the length", strang(" " + bra)},
        {"letters in the length", strang(std::to_string(langd) + "x." + tecken)},
        {"no length", strang("." + tecken)},
        {"no dot", strang(std::to_string(langd) + tecken)},
        {"only the length", strang(std::to_string(langd))},
        {"empty", strang("")},
        {"no bytes at all", {{kStrang, LV2_ATOM__String, {}}}},
        {"a '-', which the decoder reads as a zero", strang(ersatt(40, "-"))},
        {"a '!', which the decoder skips", strang(ersatt(40, "!"))},
        {"a line break", strang(ersatt(40, "\n" + bra.substr(punkt + 41, 1)))},
        {"a blank after the dot", strang(std::to_string(langd) + ". " + tecken)},
        {"a letter outside ASCII", strang(ersatt(40, "\xC3\xA5"))},
        // The program key first: with a type or size the framework does not take, the string
        // behind it is read, and must be checked the same way.
        {"a program as a float, then a negative length",
         {{kProgram, LV2_ATOM__Float, int32(3)}, {kStrang, LV2_ATOM__String, medNul("-7.ABCDEFGH")}}},
        {"a program of eight bytes, then a negative length",
         {{kProgram, LV2_ATOM__Int, Bytes(8, 1)}, {kStrang, LV2_ATOM__String, medNul("-7.ABCDEFGH")}}},
        {"a program index INT_MIN", {{kProgram, LV2_ATOM__Int, int32(INT_MIN)}}},
        {"a program index INT_MAX", {{kProgram, LV2_ATOM__Int, int32(INT_MAX)}}},
    };
    return f;
}

// Two identical instances playing a program on a running host transport.
struct Tvillingar {
    std::unique_ptr<tvhost::Host> a = tvtest::vard(), b = tvtest::vard();
    tvtest::Spelare sa{*a}, sb{*b};

    Tvillingar()
    {
        for (auto* h : {a.get(), b.get()}) {
            h->restoreProgram(3);
            h->run(16);
        }
    }
    std::pair<tvtest::Spelat, tvtest::Spelat> spela(uint64_t frames)
    {
        const tvtest::Transportlage t{120.0, 0.0, true, tvtest::Lage::VarjeBlock};
        auto x = sa.spela(frames, 512, t);
        auto y = sb.spela(frames, 512, t);
        return {x, y};
    }
};

// Empty when the case held, else what went wrong.
std::string provaFall(size_t index)
{
    const Fall f = skadade()[index];
    std::ostringstream fel;
    Tvillingar t;
    if (!t.a->ok())
        return t.a->error();
    t.spela(24000);
    const Bytes fore = t.a->stateChunk();

    t.a->restoreProperties(f.props);
    const auto [a, b] = t.spela(48000);
    if (t.a->stateChunk() != fore)
        fel << "the state changed; ";
    if (tvtest::notPa(a.midi).empty())
        fel << "it stopped playing; ";
    if (!(a.midi == b.midi))
        fel << "it plays otherwise than its untouched twin; ";

    const Bytes bra = godaTillstandet();
    if (!t.a->restoreChunk(bra))
        fel << "a good state after it was refused; ";
    const Bytes efter = t.a->stateChunk();
    if (tvhost::chunkParams(efter) != tvhost::chunkParams(bra) ||
        tvhost::chunkAttributes(efter) != tvhost::chunkAttributes(bra))
        fel << "a good state after it did not load; ";
    const auto [a2, b2] = t.spela(48000);
    if (tvtest::notPa(a2.midi).empty() || a2.midi == b2.midi)
        fel << "the good state does not play; ";
    return fel.str();
}

TEST(DamagedStateString, EachLeavesThePluginPlayingItsStateAndAGoodOneLoadsAfter)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto fall = skadade();
    for (size_t i = 0; i < fall.size(); ++i) {
        SCOPED_TRACE(fall[i].namn);
        EXPECT_EXIT(
            {
                const std::string fel = provaFall(i);
                std::fprintf(stderr, "%s\n", fel.c_str());
                std::_Exit(fel.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

// The same through lilv's own restore of a saved Turtle state, as a host opening a session
// file does, in one child for the whole path.
TEST(DamagedStateString, ASessionFileWithANegativeLengthOpensWithTheStateItHad)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto h = tvtest::vard();
            h->restoreProgram(3);
            h->run(16);
            const Bytes fore = h->stateChunk();
            std::string turtle = h->saveState();
            const std::string bra = strangAv(fore);
            const size_t vid = turtle.find(bra.substr(0, 40));
            bool ok = vid != std::string::npos;
            if (ok) {
                turtle.replace(vid, bra.find('.'), "-7");
                ok = h->restoreState(turtle) && h->stateChunk() == fore && h->run(512).frames == 512;
            }
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
