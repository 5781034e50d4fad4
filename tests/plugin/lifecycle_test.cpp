// Instances come and go: many instantiate and clean-up cycles in one process stay quick (the
// clock thread is never started, so nothing waits for it), and each new instance works.
// Under AddressSanitizer the same cycles also show that nothing leaks.

#include <gtest/gtest.h>

#include <chrono>

#include "tests/plugin/vard.h"

namespace {

TEST(Lifecycle, TwentyCyclesInOneProcessAreQuick)
{
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; ++i) {
        auto h = tvtest::vard();
        ASSERT_TRUE(h->ok()) << h->error();
        h->set("speed", 0.1f * float(i % 10));
        const tvhost::Block b = h->run(128);
        ASSERT_EQ(b.audio.size(), 2u);
        EXPECT_EQ(b.audio[1][127], 0.0f);
    }
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A waited-for clock thread alone would cost a second per cycle.
    EXPECT_LT(seconds, 15.0);
}

TEST(Lifecycle, AnInstanceOutlivesItsNeighbours)
{
    auto kvar = tvtest::vard();
    ASSERT_TRUE(kvar->ok()) << kvar->error();
    kvar->set("grund", 72.0f);
    kvar->run(32);
    for (int i = 0; i < 5; ++i) {
        auto kort = tvtest::vard();
        ASSERT_TRUE(kort->ok());
        kort->run(32);
    }
    kvar->set("kanal", 9.0f);
    kvar->run(32);
    auto v = tvtest::varden(*kvar);
    EXPECT_EQ(v["grund"], 72.0);
    EXPECT_EQ(v["kanal"], 9.0);
}

TEST(Lifecycle, AFreshInstanceStartsAtTheLayoutDefaults)
{
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
    auto v = tvtest::varden(*h);
    EXPECT_EQ(v.size(), 320u);
    EXPECT_EQ(v["mode"], 1.0);
    EXPECT_EQ(v["destC"], 4.0);
    EXPECT_EQ(v["clockSource"], 0.0);
    EXPECT_EQ(v["on7"], 1.0);
    EXPECT_EQ(v["k12"], 0.0);
    EXPECT_EQ(v["tv2_34"], 100.0);
    EXPECT_EQ(v["tv2_141"], 8.0);
    EXPECT_EQ(v["tv2_122"], -1.0);
}

} // namespace
