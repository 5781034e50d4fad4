// The built bundle in a real LV2 host: it loads from the build tree, runs blocks, keeps its
// audio silent, lets no incoming MIDI through and takes parameters and state from the host.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/plugin/vard.h"

namespace {

std::string fileUri(const std::string& path) { return "file://" + path + "/"; }

TEST(Load, InstantiatesTheBundleFromTheBuildTree)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    EXPECT_EQ(lilv_node_as_uri(lilv_plugin_get_bundle_uri(h->plugin())), fileUri(TVINNE_BUNDLE));
    // The caller owns the name node and must free it, whereas the bundle URI above belongs to the
    // plugin and is not freed.
    LilvNode* name = lilv_plugin_get_name(h->plugin());
    EXPECT_STREQ(lilv_node_as_string(name), "TVINNE");
    lilv_node_free(name);
    EXPECT_EQ(h->audioOutputs(), 2u);
}

TEST(Load, AudioOutputIsSilentAtEveryBlockLength)
{
    auto h = tvtest::vard(44100.0, 1024);
    ASSERT_TRUE(h->ok()) << h->error();
    // One instance runs all four lengths in turn, from a single frame up to the 1024 it was made
    // with.
    for (uint32_t n : {1u, 64u, 1000u, 1024u}) {
        const tvhost::Block b = h->run(n);
        ASSERT_EQ(b.audio.size(), 2u);
        for (const auto& ch : b.audio) {
            // Checked before the samples, since an empty or short buffer would pass the loop
            // below.
            ASSERT_EQ(ch.size(), n);
            for (float s : ch)
                ASSERT_EQ(s, 0.0f) << "block of " << n;
        }
    }
}

TEST(Load, IncomingMidiNeverReachesTheOutput)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->midi(0, {0x90, 60, 100});
    h->midi(10, {0xB0, 74, 64});
    h->midi(20, {0x80, 60, 0});
    const tvhost::Block b = h->run(256);
    EXPECT_TRUE(b.midi.empty());
}

TEST(Load, HostParameterChangesLandInTheParameters)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    h->set("speed", 0.25f);
    h->set("mode", 4.0f);
    h->set("tv2_15", 777.0f);
    h->set("nosuchparameter", 1.0f); // ignored
    const tvhost::Block b = h->run(64);
    EXPECT_TRUE(b.params.empty()) << "a host's own change is not echoed";
    auto v = tvtest::varden(*h);
    EXPECT_FLOAT_EQ(float(v["speed"]), 0.25f);
    EXPECT_EQ(v["mode"], 4.0);
    EXPECT_EQ(v["tv2_15"], 777.0);
}

TEST(Load, StateSavedThroughLilvRestoresInAnotherInstance)
{
    // Declared outside the block so that only this text survives: the first instance is freed
    // before the second is made.
    std::string saved;
    {
        auto a = tvtest::vard();
        ASSERT_TRUE(a->ok()) << a->error();
        a->set("c3", 0.125f);
        a->set("vaxelC", 5.0f);
        a->set("tv2_130", 16000.0f);
        a->run(32);
        saved = a->saveState();
        ASSERT_FALSE(saved.empty());
    }
    auto b = tvtest::vard();
    ASSERT_TRUE(b->ok()) << b->error();
    ASSERT_TRUE(b->restoreState(saved));
    // Restored values are reported to the host in the next block, unlike the host's own changes. A
    // missing identifier makes at() throw, which fails the test.
    const tvhost::Block out = b->run(32);
    const auto changed = tvtest::andringar(out);
    EXPECT_FLOAT_EQ(changed.at("c3"), 0.125f);
    EXPECT_EQ(changed.at("vaxelC"), 5.0f);
    auto v = tvtest::varden(*b);
    EXPECT_EQ(v["tv2_130"], 16000.0);
    EXPECT_FLOAT_EQ(float(v["c3"]), 0.125f);
}

TEST(Load, TwoInstancesKeepTheirOwnParameters)
{
    auto a = tvtest::vard();
    auto b = tvtest::vard();
    ASSERT_TRUE(a->ok() && b->ok());
    // Both values are set before either instance runs, so storage shared between them would show
    // up as the same number in both.
    a->set("grund", 60.0f);
    b->set("grund", 30.0f);
    a->run(16);
    b->run(16);
    EXPECT_EQ(tvtest::varden(*a)["grund"], 60.0);
    EXPECT_EQ(tvtest::varden(*b)["grund"], 30.0);
}

} // namespace
