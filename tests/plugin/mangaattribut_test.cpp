// Saved states the plug-in never writes itself, through the LV2 state interface: many
// properties on the root, Base64-named ones and names that the tree reader makes alike, and
// numbers beyond what their property can hold.

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include <lv2/atom/atom.h>

#include "tests/plugin/chunk.h"
#include "tests/plugin/vard.h"

namespace {

using tvtest::Bytes;

// Well under a second, with room for the sanitizer's own time; before, a minute to restore.
#if defined(__SANITIZE_ADDRESS__)
constexpr double kGrans = 1.5;
#else
constexpr double kGrans = 0.5;
#endif

double sekunder(const std::function<void()>& f)
{
    const auto t = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The root's attributes as the text writes them, in order: the whole text between the tag
// and the first '>'.
std::string rotAttribut(const Bytes& c)
{
    const std::string xml = tvtest::xmlAv(c);
    size_t s = 0, e = 0;
    const std::string rot = tvtest::rotStart(xml, s, e);
    return rot.substr(std::string("<TVINNE").size());
}

// n extra attributes, some with values the writer must escape.
std::string extra(int n)
{
    std::string s;
    for (int i = 0; i < n; ++i) {
        s += " x" + std::to_string(i) + "=\"";
        s += i % 1000 == 7 ? "a&amp;b&lt;c&gt;&quot;d&#10;e&#246;" : std::to_string(i * 7);
        s += '"';
    }
    return s;
}

std::string medExtra(const std::string& xml, const std::string& attribut)
{
    const size_t p = xml.find("<TVINNE") + std::string("<TVINNE").size();
    return std::string(xml).insert(p, attribut);
}

TEST(ManyAttributes, EightyThousandRootPropertiesRestoreAndSaveInWellUnderASecondEach)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->set("speed", 0.3f);
    h->run(16);
    const std::string xml = medExtra(tvtest::xmlAv(h->stateChunk()), extra(80000));
    const Bytes stor = tvtest::chunkAv(xml);
    ASSERT_GT(stor.size(), 1000000u);

    // Timed through the state interface alone, the host's own Base64 outside the clock.
    const std::string text = tvhost::juceBase64(stor);
    Bytes strang(text.begin(), text.end());
    strang.push_back(0);
    bool ok = false;
    const double las = sekunder(
        [&] { ok = h->restoreProperties({{tvtest::kUri + ":StateString", LV2_ATOM__String, std::move(strang)}}); });
    ASSERT_TRUE(ok);
    const double spara = sekunder([&] { h->stateProperties(); });
    const Bytes sparad = h->stateChunk();
    EXPECT_LT(las, kGrans);
    EXPECT_LT(spara, kGrans);
    RecordProperty("restore_s", std::to_string(las));
    RecordProperty("save_s", std::to_string(spara));

    // Every property the plug-in does not know travels unchanged and in place, before ours.
    const std::string rot = rotAttribut(sparad);
    EXPECT_EQ(rot.rfind(extra(80000) + " presetIndex=\"-1\" memory0=\"0\"", 0), 0u) << rot.substr(0, 200);
    EXPECT_NEAR(tvtest::varden(*h).at("speed"), 0.3, 1e-7);
    // A save, a restore and a save give the same bytes.
    ASSERT_TRUE(h->restoreChunk(sparad));
    EXPECT_TRUE(h->stateChunk() == sparad);
    // The whole state, as a host keeps it.
    auto b = tvtest::vard();
    ASSERT_TRUE(b->restoreState(h->saveState()));
    EXPECT_TRUE(b->stateChunk() == sparad);
}

TEST(ManyAttributes, AnOrdinaryStateSavesRestoresAndSavesToTheSameBytes)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->restoreProgram(5);
    h->set("tv2_15", 5);
    h->run(16);
    const Bytes fore = h->stateChunk();
    auto b = tvtest::vard();
    ASSERT_TRUE(b->restoreChunk(fore));
    EXPECT_TRUE(b->stateChunk() == fore);
}

// The tree reader turns an attribute named "base64:" and more into a binary property under the
// rest of the name, when its text has a point; one its decoder would size a block from without
// filling it, one written with entities, and names that become alike are refused whole.
TEST(ManyAttributes, Base64NamedAndDuplicateAttributes)
{
    struct Fall {
        const char* namn;
        const char* rot;   // added to the root's attributes
        const char* param; // added to a1's PARAM after its id, or null
        const char* sparas; // what the next save holds of it; null: refused, nothing changes
    };
    const Fall fall[] = {
        {"a binary property", " base64:blob=\"3.zAAA\"", nullptr, " base64:blob=\"3.zAAA\""},
        {"its text in a longer form", " base64:blob=\"1.zAA\"", nullptr, " base64:blob=\"1.zA\""},
        {"no point: a text", " base64:blob=\"abc\"", nullptr, " base64:blob=\"abc\""},
        {"on a PARAM", nullptr, " base64:x=\"2.zAA\"", "<PARAM id=\"a1\" base64:x=\"2.zAA\" value=\""},
        {"a length beyond the characters", " base64:blob=\"2000000000.AAAA\"", nullptr, nullptr},
        {"a negative length", " base64:blob=\"-1.AAAA\"", nullptr, nullptr},
        {"no length", " base64:blob=\".AAAA\"", nullptr, nullptr},
        {"a character outside the alphabet", " base64:blob=\"2.A=AA\"", nullptr, nullptr},
        {"an entity", " base64:blob=\"1.A&#65;\"", nullptr, nullptr},
        {"a point as an entity", " base64:blob=\"1&#46;AA\"", nullptr, nullptr},
        {"a point as a hexadecimal entity", " base64:blob=\"1&#x2E;AA\"", nullptr, nullptr},
        {"no point: a text with entities, written back as it was", " base64:blob=\"-1&lt;x&#65;\"", nullptr,
         " base64:blob=\"-1&lt;xA\""},
        {"an empty name", " base64:=\"1.AA\"", nullptr, nullptr},
        {"alike in the tree", " skala=\"1\" base64:skala=\"1.AA\"", nullptr, nullptr},
        {"alike in the tree, the other order", " base64:q=\"1.AA\" q=\"x\"", nullptr, nullptr},
        {"alike on a PARAM", nullptr, " base64:id=\"1.AA\"", nullptr},
        {"written twice", " q=\"1\" q=\"2\"", nullptr, nullptr},
    };
    for (const Fall& f : fall) {
        SCOPED_TRACE(f.namn);
        auto h = tvtest::vard();
        ASSERT_TRUE(h->ok()) << h->error();
        h->set("speed", 0.5f);
        h->run(16);
        const Bytes fore = h->stateChunk();
        std::string xml = tvtest::medParam(tvtest::xmlAv(fore), "speed", "0.25");
        if (f.rot != nullptr)
            xml = medExtra(xml, f.rot);
        if (f.param != nullptr)
            xml.insert(xml.find("<PARAM id=\"a1\"") + 14, f.param);
        // A refused one is answered so.
        ASSERT_EQ(h->restoreChunk(tvtest::chunkAv(xml)), f.sparas != nullptr);
        const Bytes efter = h->stateChunk();
        if (f.sparas == nullptr) {
            EXPECT_TRUE(efter == fore) << tvtest::xmlAv(efter).substr(0, 200);
            continue;
        }
        EXPECT_EQ(tvtest::varden(*h).at("speed"), 0.25);
        const std::string x = tvtest::xmlAv(efter);
        EXPECT_NE((f.param != nullptr ? x : rotAttribut(efter)).find(f.sparas), std::string::npos) << x.substr(0, 200);
        // And it comes back the same.
        ASSERT_TRUE(h->restoreChunk(efter));
        EXPECT_TRUE(h->stateChunk() == efter);
    }
}

// Numbers beyond the range of what they become are limited before they are narrowed.
TEST(ManyAttributes, NumbersBeyondTheirTypeAreLimitedBeforeTheyNarrow)
{
    struct Fall {
        const char* namn;
        std::function<std::string(std::string)> andra;
        std::function<void(tvhost::Host&)> vantat;
    };
    const auto program = [](tvhost::Host& h) { return tvhost::chunkAttributes(h.stateChunk())["presetIndex"]; };
    const auto med = [](const char* a, std::string v) {
        return [a, v](std::string x) { return tvtest::medAttribut(x, a, v); };
    };
    const auto param = [](const char* id, const char* v) {
        return [id, v](std::string x) { return tvtest::medParam(x, id, v); };
    };
    std::vector<float> halv(120, 0.5f);
    const auto minne = [&](int index, const char* v) {
        std::string s = tvtest::minneText(4, halv.data());
        size_t p = 0;
        for (int i = 0; i <= index; ++i)
            p = s.find(',', p) + 1;
        return s.replace(p, s.find(',', p) - p, v);
    };
    const auto faltet = [](tvhost::Host& h, int index) {
        std::string s = tvhost::chunkAttributes(h.stateChunk())["memory0"];
        size_t p = 0;
        for (int i = 0; i <= index; ++i)
            p = s.find(',', p) + 1;
        return s.substr(p, s.find(',', p) - p);
    };
    const Fall fall[] = {
        {"presetIndex INT32_MIN", med("presetIndex", "-2147483648"), [&](auto& h) { EXPECT_EQ(program(h), "-1"); }},
        {"presetIndex INT32_MAX + 1", med("presetIndex", "2147483648"), [&](auto& h) { EXPECT_EQ(program(h), "15"); }},
        {"presetIndex 2^32", med("presetIndex", "4294967296"), [&](auto& h) { EXPECT_EQ(program(h), "15"); }},
        {"presetIndex 2^32 + 3", med("presetIndex", "4294967299"), [&](auto& h) { EXPECT_EQ(program(h), "15"); }},
        {"presetIndex beyond 64 bits", med("presetIndex", "-99999999999999999999999"),
         [&](auto& h) { EXPECT_EQ(program(h), "-1"); }},
        {"presetIndex 3.9", med("presetIndex", "3.9"), [&](auto& h) { EXPECT_EQ(program(h), "3"); }},
        {"presetIndex with a plus, as the framework reads it", med("presetIndex", " +3"), [&](auto& h) { EXPECT_EQ(program(h), "0"); }},
        {"presetIndex after blanks", med("presetIndex", "\t 4x"), [&](auto& h) { EXPECT_EQ(program(h), "4"); }},
        {"a float parameter 1e300", param("speed", "1e300"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("speed"), 1.0); }},
        {"a float parameter -1e39", param("a1", "-1e39"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("a1"), 0.0); }},
        {"an int parameter 1e300", param("reset", "1e300"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("reset"), 12); }},
        {"an int parameter -1e300", param("reset", "-1e300"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("reset"), 0); }},
        {"a choice 1e39", param("mode", "1e39"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("mode"), 5); }},
        {"a deep setting 3.5e38", param("tv2_15", "3.5e38"), [](auto& h) { EXPECT_EQ(tvtest::varden(h).at("tv2_15"), 9999); }},
        {"a memory row value 1e39", med("memory0", minne(0, "1e39")), [&](auto& h) { EXPECT_EQ(faltet(h, 0), "0.00000000"); }},
        {"a memory chance 3.4e38", med("memory0", minne(6, "3.4e38")), [&](auto& h) { EXPECT_EQ(faltet(h, 6), "100.00000000"); }},
        {"a memory chance just past the floats", med("memory0", minne(6, "3.4028236e38")),
         [&](auto& h) { EXPECT_EQ(faltet(h, 6), "0.00000000"); }},
        {"a memory value -1e300", med("memory0", minne(3, "-1e300")), [&](auto& h) { EXPECT_EQ(faltet(h, 3), "0.00000000"); }},
        {"a memory kept", med("memory0", minne(3, "0.25")), [&](auto& h) { EXPECT_EQ(faltet(h, 3), "0.25000000"); }},
    };
    for (const Fall& f : fall) {
        SCOPED_TRACE(f.namn);
        auto h = tvtest::vard();
        ASSERT_TRUE(h->ok()) << h->error();
        h->run(16);
        ASSERT_TRUE(h->restoreChunk(tvtest::chunkAv(f.andra(tvtest::xmlAv(h->stateChunk())))));
        h->run(16);
        f.vantat(*h);
    }
}

} // namespace
