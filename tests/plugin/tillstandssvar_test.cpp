// What the host hears from the state interface: a state or program the plug-in takes is a
// success, one it refuses an error, and the refused one changes nothing. A host opening a
// damaged session must not be told it loaded.

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <thread>

#include <lv2/atom/atom.h>
#include <lv2/state/state.h>

#include "tests/plugin/chunk.h"
#include "tests/plugin/vard.h"

namespace {

using tvtest::Bytes;

const std::string kStrang = tvtest::kUri + ":StateString";
const std::string kProgram = tvtest::kUri + ":Program";

Bytes medNul(const std::string& s)
{
    Bytes b(s.begin(), s.end());
    b.push_back(0);
    return b;
}

std::string upprepa(const std::string& s, size_t n)
{
    std::string ut;
    ut.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i)
        ut += s;
    return ut;
}

tvhost::Host::Property strang(const Bytes& chunk) { return {kStrang, LV2_ATOM__String, medNul(tvhost::juceBase64(chunk))}; }

tvhost::Host::Property program(int32_t index)
{
    Bytes b(4);
    std::memcpy(b.data(), &index, 4);
    return {kProgram, LV2_ATOM__Int, b};
}

// An instance playing a state of its own, off every default a refused state could fall back to.
std::unique_ptr<tvhost::Host> medEgetTillstand()
{
    auto h = tvtest::vard();
    h->restoreProgram(6);
    h->set("speed", 0.3f);
    h->set("tv2_15", 7);
    h->run(16);
    return h;
}

struct Fall {
    std::string namn;
    std::vector<tvhost::Host::Property> props;
    int status;
    bool tas; // the state changes
};

TEST(StateStatus, TheHostHearsWhetherTheStateOrProgramWasTaken)
{
    auto h = medEgetTillstand();
    ASSERT_TRUE(h->ok()) << h->error();
    const Bytes fore = h->stateChunk();
    const std::string xml = tvtest::xmlAv(fore);
    const std::string bra = tvtest::medParam(xml, "speed", "0.125");
    const size_t rot = bra.find("<TVINNE");
    const auto medRot = [&](const std::string& fore) { return std::string(bra).insert(rot, fore); };
    const auto iVardet = [&](const std::string& text) { return tvtest::medParam(bra, "a1", "0.5" + text); };
    const std::string b64 = tvhost::juceBase64(tvtest::chunkAv(bra));

    const Fall fall[] = {
        {"a good state", {strang(tvtest::chunkAv(bra))}, LV2_STATE_SUCCESS, true},
        {"a byte order mark", {strang(tvtest::chunkAv("\xEF\xBB\xBF" + bra))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"the document cut in half", {strang(tvtest::chunkAv(bra.substr(0, bra.size() / 2)))}, LV2_STATE_ERR_BAD_TYPE,
         false},
        {"the root's end cut off", {strang(tvtest::chunkAv(bra.substr(0, bra.size() - 3)))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"a DOCTYPE", {strang(tvtest::chunkAv(medRot("<!DOCTYPE TVINNE> ")))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"a character reference to NUL", {strang(tvtest::chunkAv(iVardet("&#0;")))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"a raw surrogate", {strang(tvtest::chunkAv(iVardet("\xED\xA0\x80")))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"another root tag", {strang(tvtest::chunkAv("<TVINNEX/>"))}, LV2_STATE_ERR_BAD_TYPE, false},
        {"a value with a few entities", {strang(tvtest::chunkAv(iVardet(upprepa("&amp;", 1000))))}, LV2_STATE_SUCCESS,
         true},
        // The parser copies the text so far at every entity of an attribute: seconds of it.
        {"a value with 400,000 entities", {strang(tvtest::chunkAv(iVardet(upprepa("&amp;", 400000))))},
         LV2_STATE_ERR_BAD_TYPE, false},
        {"a wrong magic", {strang(Bytes{'V', 'C', '3', '!', 1, 0, 0, 0, '<', 0})}, LV2_STATE_ERR_BAD_TYPE, false},
        {"an empty chunk", {strang({})}, LV2_STATE_ERR_BAD_TYPE, false},
        {"a Base64 length that is negative", {{kStrang, LV2_ATOM__String, medNul("-7.ABCDEFGH")}},
         LV2_STATE_ERR_BAD_TYPE, false},
        {"a Base64 character outside the alphabet",
         {{kStrang, LV2_ATOM__String, medNul(std::string(b64).replace(b64.find('.') + 40, 1, "="))}},
         LV2_STATE_ERR_BAD_TYPE, false},
        {"a Base64 length beyond the characters",
         {{kStrang, LV2_ATOM__String, medNul(std::to_string(bra.size() + 10) + b64.substr(b64.find('.')))}},
         LV2_STATE_ERR_BAD_TYPE, false},
        {"a Base64 length short of the characters, which cuts the document",
         {{kStrang, LV2_ATOM__String, medNul("999" + b64.substr(b64.find('.')))}}, LV2_STATE_ERR_BAD_TYPE, false},
        // What the framework itself answers stays its answer.
        {"no state at all", {}, LV2_STATE_ERR_NO_PROPERTY, false},
        {"the string as another type", {{kStrang, LV2_ATOM__Chunk, medNul(b64)}}, LV2_STATE_ERR_BAD_TYPE, false},
        {"program 0", {program(0)}, LV2_STATE_SUCCESS, true},
        {"program 15", {program(15)}, LV2_STATE_SUCCESS, true},
        {"program -1", {program(-1)}, LV2_STATE_ERR_BAD_TYPE, false},
        {"program 16", {program(16)}, LV2_STATE_ERR_BAD_TYPE, false},
        {"program INT_MIN", {program(INT_MIN)}, LV2_STATE_ERR_BAD_TYPE, false},
        {"program INT_MAX", {program(INT_MAX)}, LV2_STATE_ERR_BAD_TYPE, false},
        // A program key the framework does not read hands it the string behind it.
        {"a program as a float, then a good state",
         {{kProgram, LV2_ATOM__Float, Bytes(4, 0)}, strang(tvtest::chunkAv(bra))}, LV2_STATE_SUCCESS, true},
        {"a program as a float, then a bad Base64",
         {{kProgram, LV2_ATOM__Float, Bytes(4, 0)}, {kStrang, LV2_ATOM__String, medNul("-7.ABCDEFGH")}},
         LV2_STATE_ERR_BAD_TYPE, false},
    };
    for (const Fall& f : fall) {
        SCOPED_TRACE(f.namn);
        auto g = medEgetTillstand();
        ASSERT_EQ(g->stateChunk(), fore);
        EXPECT_EQ(g->restoreStatus(f.props), f.status);
        EXPECT_EQ(g->stateChunk() != fore, f.tas);
        EXPECT_EQ(g->run(64).frames, 64u);
    }
}

// An instance that refused a state still answers for the next one, good or bad, and one thread
// restoring bad states does not make another's good ones look refused.
TEST(StateStatus, EachRestoreIsAnsweredForItself)
{
    auto a = medEgetTillstand();
    auto b = medEgetTillstand();
    ASSERT_TRUE(a->ok() && b->ok());
    const Bytes bra = a->stateChunk();
    const Bytes dalig = tvtest::chunkAv("<!DOCTYPE TVINNE> " + tvtest::xmlAv(bra));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a->restoreStatus({strang(dalig)}), LV2_STATE_ERR_BAD_TYPE) << i;
        EXPECT_EQ(a->restoreStatus({strang(bra)}), LV2_STATE_SUCCESS) << i;
        EXPECT_EQ(a->restoreStatus({program(20)}), LV2_STATE_ERR_BAD_TYPE) << i;
        EXPECT_EQ(a->restoreStatus({program(2)}), LV2_STATE_SUCCESS) << i;
    }
    std::atomic<bool> klar{false};
    std::atomic<int> fel{0};
    std::thread annan([&] {
        while (!klar.load())
            if (b->restoreStatus({strang(dalig)}) != LV2_STATE_ERR_BAD_TYPE)
                ++fel;
    });
    for (int i = 0; i < 200; ++i)
        if (a->restoreStatus({strang(bra)}) != LV2_STATE_SUCCESS)
            ++fel;
    klar = true;
    annan.join();
    EXPECT_EQ(fel.load(), 0);
}

} // namespace
