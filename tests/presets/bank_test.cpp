// Bank access: one build per process, shared storage, program names.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <thread>

#include "presets/preset.h"

namespace tvinne {
namespace {

// Two threads make the first calls at once; returns the exit code for the death test.
int tvaForstaAnrop()
{
    // The counters must still be zero, or the threads would only fetch a finished bank and prove
    // nothing about the first call. Exit code 3 tells this apart from a failed comparison, which
    // gives 1.
    if (detail::antalFabrikByggen() != 0 || detail::antalBankByggen() != 0) {
        std::fputs("bank already built before the threads started\n", stderr);
        return 3;
    }
    std::atomic<int> redo{0};
    const PresetBank* fran[2] = {nullptr, nullptr};
    auto fraga = [&](int i) {
        // Each thread reports in and then spins until both have, so neither gets a head start from
        // being created first.
        redo.fetch_add(1);
        while (redo.load() < 2) {
        }
        // Each thread writes only its own slot, and the joins below make both writes visible
        // before they are read.
        fran[i] = &presets();
    };
    std::thread t0(fraga, 0);
    std::thread t1(fraga, 1);
    t0.join();
    t1.join();
    // The null check comes first because the later terms dereference the pointers. The third
    // presets() call precedes the counters, so a rebuild by it would show. Reading entries 0 and
    // 1023 checks that both ends are filled in.
    const bool ok = fran[0] != nullptr && fran[0] == fran[1] && fran[0] == &presets()
        && detail::antalFabrikByggen() == 1 && detail::antalBankByggen() == 1
        && (*fran[1])[1023].namn == "Orbit / Sista turen II" && (*fran[0])[0].namn == "Tjolmig spralm";
    if (!ok)
        std::fprintf(stderr, "same=%d fabrik=%d bank=%d\n", int(fran[0] == fran[1]),
                     detail::antalFabrikByggen(), detail::antalBankByggen());
    return ok ? 0 : 1;
}

// Runs in a fresh process (the threadsafe style re-executes the test binary), so the two
// threads really make the first calls of the process.
TEST(PresetBankDeathTest, ConcurrentFirstCallsBuildOnceAndShareOneBank)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // _Exit ends the child without running static destructors or exit handlers, so only the
    // returned code decides the result.
    EXPECT_EXIT(std::_Exit(tvaForstaAnrop()), ::testing::ExitedWithCode(0), "");
}

TEST(PresetBank, LaterCallsReturnTheSameStorageWithoutRebuilding)
{
    const PresetBank& a = presets();
    const PresetBank& b = presets();
    EXPECT_EQ(&a, &b);
    // The count is 1 whether or not an earlier test built the bank, because the calls above have
    // already forced the build.
    EXPECT_EQ(detail::antalFabrikByggen(), 1);
    EXPECT_EQ(detail::antalBankByggen(), 1);
    EXPECT_EQ(a.size(), 1024u);
    EXPECT_EQ(kProgramAntal, 16);
}

TEST(PresetBank, ProgramNamesJoinCategoryAndNameWithAMiddleDot)
{
    struct Fall {
        int index;
        const char* namn;
    };
    // Indices outside 0 to 1023 give empty text, including both ends of int. The smallest is
    // written as a subtraction because 2147483648 doesn't fit an int.
    const Fall fall[] = {
        {0, "MINIMAL \xC2\xB7 Tjolmig spralm"},
        {1, "MINIMAL \xC2\xB7 Perlon-h\xC3\xA4ng"},
        {15, "TECHNO \xC2\xB7 Peak 05:30"},
        {24, "RX-21 \xC2\xB7 12 steg rakt"},
        {31, "RX-21 \xC2\xB7 Stegat f\xC3\xB6r hand"},
        {207, "SERIAL 24 \xC2\xB7 Dubbelsp\xC3\xA5r / Sista turen"},
        {1023, "Orbit \xC2\xB7 Orbit / Sista turen II"},
        {1024, ""},
        {-1, ""},
        {-2147483647 - 1, ""},
        {2147483647, ""},
    };
    for (const Fall& f : fall)
        EXPECT_EQ(programNamn(f.index), f.namn) << "index " << f.index;
}

// A null category must not be read as a string. The separator stays even when either side is
// empty, so the text is never just the bare name.
TEST(PresetBank, MissingCategoryReadsAsEmptyText)
{
    Preset p;
    p.namn = "x";
    EXPECT_EQ(presetNamn(p), " \xC2\xB7 x");
    p.kategori = "K";
    p.namn.clear();
    EXPECT_EQ(presetNamn(p), "K \xC2\xB7 ");
}

TEST(PresetBank, DefaultRecordIsTheBuildsStartingPoint)
{
    const Preset d;
    EXPECT_EQ(d.kategori, nullptr);
    EXPECT_TRUE(d.namn.empty());
    // Twelve set bits: every step is on until a preset clears some.
    EXPECT_EQ(d.on, 0x0FFF);
    EXPECT_EQ(d.langdB, 0);
    EXPECT_EQ(d.langdC, 0);
    for (int n = 0; n < 12; ++n) {
        EXPECT_EQ(d.tid[n], 0.5f);
        EXPECT_EQ(d.radA[n], 0);
        EXPECT_EQ(d.slap[n], 0.0f);
    }
}

} // namespace
} // namespace tvinne
