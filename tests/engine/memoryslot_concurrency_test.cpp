// A memory slot written on one thread while another reads it and renders from it: every copy
// that is used is one whole write, and a torn one is dropped.

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

#include "engine/midiengine.h"
#include "engine/performance.h"
#include "tests/engine/driver.h"

using tvinne::kSlotValues;
using tvinne::kStepValues;

namespace {

// Write number g: every value of the slot says g, so a mixed copy shows.
int32_t lengthOf(int32_t g) { return g % 12 + 1; }
float valueOf(int32_t g) { return (float) lengthOf(g) / 16.0f; }

void fill(float* v, int32_t g)
{
    for (int i = 0; i < 12; ++i)
        for (int k = 0; k < kStepValues; ++k)
            v[kStepValues * i + k] = k < 5 ? valueOf(g) : (k == 5 ? 1.0f : (float) lengthOf(g));
}

// The writer runs until the reader has seen enough or the time is up, whichever comes first.
struct Writer {
    tvinne::MemorySlot& slot;
    std::atomic<bool> stop{false};
    std::atomic<int32_t> writes{0};
    std::thread thread;

    explicit Writer(tvinne::MemorySlot& s) : slot(s)
    {
        thread = std::thread([this] {
            float v[kSlotValues];
            for (int32_t g = 1; !stop.load() && g < 5000000; ++g) {
                fill(v, g);
                slot.write(v, lengthOf(g));
                writes.store(g);
                // Short rests give the reader clean windows as well as torn ones.
                if (g % 8 == 0) std::this_thread::sleep_for(std::chrono::microseconds(1));
            }
        });
    }
    ~Writer()
    {
        stop.store(true);
        thread.join();
    }
};

bool timeUp(std::chrono::steady_clock::time_point start)
{
    return std::chrono::steady_clock::now() - start > std::chrono::seconds(3);
}

} // namespace

TEST(MemorySlotConcurrency, ReaderNeverUsesATornCopy)
{
    tvinne::MemorySlot slot;
    int used = 0;
    int dropped = 0;
    {
        Writer w(slot);
        const auto start = std::chrono::steady_clock::now();
        float out[kSlotValues];
        while ((used < 20000 || dropped < 100) && !timeUp(start)) {
            int32_t length = 0;
            if (!slot.read(out, length)) {
                ++dropped;
                continue;
            }
            ++used;
            const float expect = (float) length / 16.0f;
            for (int i = 0; i < 12; ++i) {
                const float* s = out + kStepValues * i;
                for (int k = 0; k < 5; ++k) ASSERT_EQ(s[k], expect) << "torn copy used";
                for (int k = 6; k < kStepValues; ++k) ASSERT_EQ(s[k], (float) length) << "torn copy used";
            }
        }
        EXPECT_GT(w.writes.load(), 100) << "the writer ran alongside";
    }
    EXPECT_GT(used, 0);
    EXPECT_EQ(slot.seq.load() % 2, 0);
}

TEST(MemorySlotConcurrency, RenderPlaysAWholeMemoryOrThePanel)
{
    auto perf = std::make_unique<tvinne::Performance>();
    auto engine = std::make_unique<tvinne::MidiEngine>();
    perf->base = tvtest::defaultPanel();
    for (float& a : perf->base.a) a = 0.9f;
    perf->base.reset = 3;
    perf->active = 1;

    int memoryBlocks = 0;
    int panelBlocks = 0;
    {
        Writer w(perf->memory[0]);
        const auto start = std::chrono::steady_clock::now();
        tvinne::Panel panel;
        while ((memoryBlocks < 20000 || panelBlocks < 100) && !timeUp(start)) {
            perf->render(panel, *engine);
            if (panel.a[0] == 0.9f) {
                ++panelBlocks;
                EXPECT_EQ(panel.reset, 3);
                EXPECT_FALSE(panel.slapPa);
                for (int i = 0; i < 12; ++i) {
                    ASSERT_EQ(panel.a[i], 0.9f);
                    ASSERT_EQ(engine->deep[46 + i], 1);
                }
                continue;
            }
            ++memoryBlocks;
            // The reset says which write was used; everything else must be that write's.
            const int32_t length = panel.reset == 0 ? 12 : panel.reset - 1;
            ASSERT_GE(length, 1);
            ASSERT_LE(length, 12);
            for (int i = 0; i < 12; ++i) {
                ASSERT_EQ(panel.a[i], (float) length / 16.0f);
                ASSERT_EQ(panel.tid[i], (float) length / 16.0f);
                ASSERT_EQ(engine->deep[34 + i], length);
                ASSERT_EQ(engine->deep[46 + i], length < 8 ? length : 8);
            }
        }
        EXPECT_GT(w.writes.load(), 100) << "the writer ran alongside";
    }
    EXPECT_GT(memoryBlocks, 0);
}
