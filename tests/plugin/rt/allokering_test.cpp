// The audio thread allocates nothing: every heap allocation made on the thread that runs the
// blocks is counted while the plug-in's run callback is inside, and after the first block
// (which swaps in the output storage prepared beforehand) there must be none, whatever the
// patch, the host's transport, the incoming MIDI and the parameter changes.
//
// The C library's allocator is wrapped for the whole program; only the calls made inside
// run() on this thread count, so the framework's message thread and timer go unseen.

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>

#include "tests/plugin/spel.h"

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define TVINNE_RAKNA 0
#else
#define TVINNE_RAKNA 1
#endif

namespace {
thread_local bool inne = false;
std::atomic<long> antal{0};
} // namespace

#if TVINNE_RAKNA
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n)
{
    if (inne)
        antal.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(n);
}
void* calloc(size_t n, size_t s)
{
    if (inne)
        antal.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(n, s);
}
void* realloc(void* p, size_t n)
{
    if (inne)
        antal.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, n);
}
void* memalign(size_t a, size_t n)
{
    if (inne)
        antal.fetch_add(1, std::memory_order_relaxed);
    return __libc_memalign(a, n);
}
void* aligned_alloc(size_t a, size_t n) { return memalign(a, n); }
int posix_memalign(void** ut, size_t a, size_t n)
{
    void* p = memalign(a, n);
    if (p == nullptr)
        return 12; // ENOMEM
    *ut = p;
    return 0;
}
}
#endif

namespace {

using tvtest::Lage;
using tvtest::Spelare;

void vakt(bool in) { inne = in; }

long raknade(tvhost::Host& h, const std::function<void(Spelare&)>& spela)
{
    Spelare s(h);
    s.spela(512, 512, {120.0, 0.0, true, Lage::VidAndring}); // the first block, not counted
    antal.store(0);
    h.aroundRun = &vakt;
    spela(s);
    h.aroundRun = nullptr;
    return antal.load();
}

TEST(RealTime, TheBlocksAllocateNothing)
{
#if !TVINNE_RAKNA
    GTEST_SKIP() << "the sanitizer owns the allocator";
#endif
    // The counter sees what it should: a block of the host's own does allocate.
    {
        tvhost::Host h(tvtest::kUri, 48000.0, 4096);
        antal.store(0);
        inne = true;
        (void)h.run(64);
        inne = false;
        ASSERT_GT(antal.load(), 0) << "the wrapped allocator is not in use";
    }

    // The default patch across starts, stops, relocations and both position styles.
    {
        tvhost::Host h(tvtest::kUri, 48000.0, 4096);
        EXPECT_EQ(raknade(h,
                          [](Spelare& s) {
                              s.spela(200000, 256, {120.0, 0.0, true, Lage::VarjeBlock});
                              s.spela(20000, 256, {120.0, 3.0, false, Lage::VidAndring});
                              s.spela(100000, 1000, {133.0, 17.25, true, Lage::VidAndring});
                              s.spela(30000, 4096, {90.0, -2.0, true, Lage::VarjeBlock});
                          }),
                  0);
    }

    // A standing motor stepped by MIDI notes inside its blocks, with ratchets, a chord, glides,
    // drift and C DUTY, the host stopped and moved while stopped.
    {
        tvhost::Host h(tvtest::kUri, 48000.0, 4096);
        const std::pair<const char*, float> satt[] = {{"midisteg", 1}, {"tv2_18", 3}, {"portA", 0.3f}, {"portB", 0.5f},
                                                      {"destC", 2}, {"gateC", 1}, {"kall", 1}};
        for (const auto& [id, v] : satt)
            h.set(id, v);
        for (int n = 1; n <= 12; ++n)
            h.set("tv2_" + std::to_string(45 + n), float(1 + n % 4));
        EXPECT_EQ(raknade(h,
                          [&h](Spelare& s) {
                              s.spela(20000, 256, {120.0, 0.0, true, Lage::VarjeBlock});
                              for (int i = 0; i < 100; ++i) {
                                  h.midi(uint32_t(37 + i % 400), {0x90, uint8_t(50 + i % 12), 100});
                                  h.midi(uint32_t(500 + i % 300), {0x80, uint8_t(50 + i % 12), 0});
                                  s.spela(1024, 1024, {120.0, i < 50 ? 3.0 : 11.5, false, Lage::VarjeBlock});
                              }
                          }),
                  0);
    }

    // A busy patch with every output, chords, ratchets, modules and NRPN, flooding, with
    // incoming notes and controllers and the host changing parameters.
    {
        tvhost::Host h(tvtest::kUri, 48000.0, 4096);
        h.set("destB", 1.0f);
        h.set("destC", 2.0f);
        h.set("destAB", 3.0f);
        h.set("tv2_127", 2.0f);
        h.set("tv2_122", 20.0f);
        h.set("tv2_18", 4.0f);
        h.set("tv2_20", 1.0f);
        h.set("tv2_5", 60.0f);
        h.set("tv2_6", 30.0f);
        h.set("tv2_150", 13.0f);
        h.set("tv2_151", 1.0f);
        h.set("tv2_148", 5.0f);
        h.set("multi", 1.0f);
        h.set("keyboard", 1.0f);
        h.set("tv2_19", 1.0f);
        h.set("tv2_25", 1.0f);
        for (int n = 1; n <= 12; ++n) {
            h.set("t" + std::to_string(n), 1.0f);
            h.set("tv2_" + std::to_string(45 + n), float(1 + n % 4));
        }
        EXPECT_EQ(raknade(h,
                          [&h](Spelare& s) {
                              for (int i = 0; i < 200; ++i) {
                                  h.midi(uint32_t(i % 200), {0x90, uint8_t(40 + i % 30), 100});
                                  h.midi(uint32_t(i % 200 + 10), {0x80, uint8_t(40 + i % 30), 0});
                                  h.midi(5, {0xB0, 74, uint8_t(i % 128)});
                                  h.set("speed", 0.6f + 0.001f * float(i % 100));
                                  s.spela(512, 512, {120.0, 0.0, true, Lage::Ingen});
                              }
                              // Free-running at the top rate: floods every block.
                              h.set("synk", 0.0f);
                              h.set("speed", 1.0f);
                              h.set("x2", 5.0f);
                              s.spela(40960, 4096, {120.0, 0.0, true, Lage::Ingen});
                          }),
                  0);
    }

    // Blocks the entry point hands on as a copy: a value that is no number to drop, and song
    // positions in the bar fields alone (as jalv sends them) or with the beat within the bar (as
    // Qtractor does) to write again.
    {
        tvhost::Host h(tvtest::kUri, 48000.0, 4096);
        EXPECT_EQ(raknade(h,
                          [&h](Spelare& s) {
                              for (int i = 0; i < 400; ++i) {
                                  const double q = double(i) * 512.0 / 24000.0;
                                  tvhost::Position p;
                                  p.speed = 1.0f;
                                  p.bpm = 120.0f;
                                  p.bar = int64_t(q / 4.0);
                                  p.barBeat = float(q - 4.0 * double(*p.bar));
                                  p.beatsPerBar = 4.0f;
                                  p.beatUnit = 4;
                                  if (i % 2 == 1)
                                      p.beat = std::floor(double(*p.barBeat)) + 1.0;
                                  h.position(p);
                                  h.setDouble("speed", std::numeric_limits<double>::quiet_NaN());
                                  h.midi(3, {0x90, 60, 100});
                                  h.midi(300, {0x80, 60, 0});
                                  s.spela(512, 512, {120.0, 0.0, true, Lage::Ingen});
                              }
                          }),
                  0);
    }
}

} // namespace
