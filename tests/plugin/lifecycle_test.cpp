// Instances come and go: many instantiate and clean-up cycles in one process stay quick (the
// clock thread is never started, so nothing waits for it), and each new instance works; an
// instance freed while the framework's message thread works on it leaves nothing behind.
// Under AddressSanitizer the same cycles also show that nothing leaks or is read once freed.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <random>
#include <thread>
#include <vector>

#include <unistd.h>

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

// The host frees an instance on its own thread, while the framework's message thread may be
// inside one of the instance's timers: the parameter tree's flush (due 100 ms after the
// instance is made, then every 20 ms while parameters move) or the 20 ms hand-off. Hundreds of
// instances, each automated for a moment, all its parameters set back, and freed at once, at
// every phase of those timers. A session instance stays up all along, as in a DAW, so the
// message thread runs throughout. A read of a freed instance crashes the host, or ends the
// run under AddressSanitizer.
TEST(Lifecycle, InstancesFreedWhileTheMessageThreadWorksOnThemLeaveNothingBehind)
{
    using Klocka = std::chrono::steady_clock;
    auto session = tvtest::vard();
    ASSERT_TRUE(session->ok()) << session->error();
    session->set("grund", 60.0f);
    session->run(64);
    const std::map<std::string, double> standard = tvtest::varden(*tvtest::vard());
    std::vector<std::string> ids;
    for (const auto& [id, v] : standard)
        ids.push_back(id);
    ASSERT_EQ(ids.size(), 320u);

    // Made in one world, so that making an instance costs little beside the others' blocks.
    struct Varld {
        LilvWorld* w = lilv_world_new();
        Varld() { lilv_world_load_all(w); }
        ~Varld() { lilv_world_free(w); }
    } const varld;
    constexpr int kInstanser = 300;
    constexpr size_t kSamtidigt = 8;
    std::mt19937 slump(20261221);
    struct Levande {
        std::unique_ptr<tvhost::Host> h;
        Klocka::time_point slut;
    };
    std::vector<Levande> levande;
    int skapade = 0;
    int frigjorda = 0;
    while (frigjorda < kInstanser) {
        while (levande.size() < kSamtidigt && skapade < kInstanser) {
            auto h = std::make_unique<tvhost::Host>(varld.w, tvtest::kUri, 48000.0, 256);
            ASSERT_TRUE(h->ok()) << h->error();
            const auto ms = std::uniform_int_distribution<int>(90, 170)(slump);
            levande.push_back({std::move(h), Klocka::now() + std::chrono::milliseconds(ms)});
            ++skapade;
        }
        for (auto it = levande.begin(); it != levande.end();) {
            tvhost::Host& h = *it->h;
            const bool sist = Klocka::now() >= it->slut;
            if (sist) {
                for (const auto& [id, v] : standard)
                    h.set(id, float(v));
            } else {
                for (int k = 0; k < 48; ++k)
                    h.set(ids[slump() % ids.size()], std::uniform_real_distribution<float>(0.0f, 1.0f)(slump));
            }
            h.run(256);
            if (sist) {
                it = levande.erase(it);
                ++frigjorda;
            } else {
                ++it;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    session->set("kanal", 9.0f);
    session->run(64);
    auto v = tvtest::varden(*session);
    EXPECT_EQ(v["grund"], 60.0);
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

// Resident memory of the whole process, in bytes.
double residentBytes()
{
    std::ifstream f("/proc/self/statm");
    long sidor = 0, resident = 0;
    f >> sidor >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// A process holds as many instances as its host makes: 1,100 alive at once in one world, as
// a large session keeps them, each playing and answering for its own state, then all freed.
// What one costs in memory is recorded (its note queue and capture ring alone are 512 KiB).
TEST(Lifecycle, ElevenHundredInstancesLiveAtOnceInOneProcess)
{
    struct Varld {
        LilvWorld* w = lilv_world_new();
        Varld() { lilv_world_load_all(w); }
        ~Varld() { lilv_world_free(w); }
    } const varld;
    constexpr int kAntal = 1100;
    std::vector<std::unique_ptr<tvhost::Host>> alla;
    alla.reserve(kAntal);
    // The first one builds what every instance shares (the preset bank, the framework's own).
    alla.push_back(std::make_unique<tvhost::Host>(varld.w, tvtest::kUri, 48000.0, 64, tvhost::Host::kDeclared));
    ASSERT_TRUE(alla.back()->ok()) << alla.back()->error();
    const double fore = residentBytes();
    while (alla.size() < size_t(kAntal)) {
        alla.push_back(std::make_unique<tvhost::Host>(varld.w, tvtest::kUri, 48000.0, 64, tvhost::Host::kDeclared));
        ASSERT_TRUE(alla.back()->ok()) << "instance " << alla.size() << ": " << alla.back()->error();
    }
    const double perInstans = (residentBytes() - fore) / double(kAntal - 1);
    RecordProperty("resident_kib_per_instance", std::to_string(int(perInstans / 1024.0)));
    std::printf("%d instances, %.0f KiB resident each with the test host's buffers\n", kAntal, perInstans / 1024.0);

    for (size_t i = 0; i < alla.size(); ++i) {
        alla[i]->set("grund", float(36 + i % 48));
        EXPECT_EQ(alla[i]->run(16).frames, 16u) << i;
    }
    for (const size_t i : {size_t(0), size_t(1023), size_t(1024), size_t(1025), size_t(kAntal - 1)})
        EXPECT_EQ(tvtest::varden(*alla[i]).at("grund"), double(36 + i % 48)) << i;
    alla.clear();
    auto h = tvtest::vard();
    ASSERT_TRUE(h->ok()) << h->error();
}

} // namespace
