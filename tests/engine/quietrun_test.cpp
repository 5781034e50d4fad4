// Quiet runs with the block driver's bar clock must leave everything as ticking them one by
// one, glides and geared rows included: the stream to the sample, the clocks and the glides
// to the bit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "tests/engine/engine_driver.h"

namespace {

using tvtest::EngineRig;

constexpr double kLim = 4.0 - 1e-10;

// The bar clock as the block driver keeps it, one sample at a time or in runs.
void play(EngineRig& r, double& takt, double inc, int64_t samples, bool runs)
{
    for (int64_t n = 0; n < samples; ++n, ++r.now) {
        if (r.now % r.blockSize == 0) r.block();
        const int offset = (int) (r.now % r.blockSize);
        if (runs) {
            const int64_t most = std::min<int64_t>(samples - n, r.blockSize - offset);
            const int64_t q = r.engine.spanTakt(r.motor, r.panel, offset, most, takt, inc, kLim);
            if (q > 0) {
                if (takt >= kLim) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
                n += q - 1;
                r.now += q - 1;
                continue;
            }
        }
        r.engine.tick(r.motor, r.panel, r.sampleRate, offset, r.emitter());
        if (r.motor.running) {
            takt += inc;
            if (takt >= kLim) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
        }
    }
}

struct Case {
    const char* name;
    std::function<void(EngineRig&)> set;
};

// Rows A and B that move at every step, for the glides to follow.
void rows(EngineRig& r)
{
    for (int i = 0; i < 12; ++i) {
        r.panel.a[i] = 0.1f + 0.07f * (float) ((i * 5) % 12);
        r.panel.b[i] = 0.9f - 0.06f * (float) ((i * 7) % 12);
    }
}

const Case kCases[] = {
    {"long glides and cold drift",
     [](EngineRig& r) {
         rows(r);
         r.panel.portA = 0.4f;
         r.panel.portB = 0.3f;
         r.panel.kall = 1.0f;
         r.out.dest[0] = 2;
         r.out.dest[1] = 3;
     }},
    {"short glides that settle inside a step",
     [](EngineRig& r) {
         rows(r);
         r.panel.portA = 0.01f;
         r.panel.portB = 0.03f;
         r.out.dest[0] = 2;
     }},
    {"one channel gliding",
     [](EngineRig& r) {
         rows(r);
         r.panel.portB = 0.2f;
         r.out.dest[1] = 2;
     }},
    {"glides on geared rows at a fast rate",
     [](EngineRig& r) {
         rows(r);
         r.panel.portA = 0.2f;
         r.panel.portB = 0.3f;
         r.panel.vaxelB = 7;
         r.panel.vaxelC = 8;
         r.panel.langdC = 5;
         r.panel.speed = 1.0f;
         r.out.dest[1] = 2;
         r.out.dest[2] = 2;
     }},
};

TEST(QuietRuns, GlidesAndBarClockAsTickingEverySample)
{
    for (const Case& c : kCases) {
        for (int blockSize : {1, 64, 333, 4096}) {
            SCOPED_TRACE(std::string(c.name) + " / block " + std::to_string(blockSize));
            EngineRig ticked;
            EngineRig runs;
            for (EngineRig* r : {&ticked, &runs}) {
                r->blockSize = blockSize;
                c.set(*r);
                r->start();
            }
            // A bar clock step of 120 BPM and one that does not sit on the doubles' grid.
            for (const double inc : {120.0 / 60.0 / 48000.0, 0.1 / 4801.0}) {
                double taktA = 0.0, taktB = 0.0;
                const int64_t pieces[] = {1, 50, 999, 12345, 3, 48000};
                for (int64_t p : pieces) {
                    play(ticked, taktA, inc, p, false);
                    play(runs, taktB, inc, p, true);
                }
                EXPECT_EQ(std::memcmp(&taktA, &taktB, sizeof taktA), 0);
            }
            ASSERT_FALSE(ticked.stream.empty());
            ASSERT_EQ(ticked.stream.size(), runs.stream.size());
            EXPECT_TRUE(ticked.stream == runs.stream);
            EXPECT_EQ(std::memcmp(&ticked.motor.phase, &runs.motor.phase, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&ticked.motor.elapsed, &runs.motor.elapsed, sizeof(double)), 0);
            EXPECT_EQ(std::memcmp(&ticked.motor.outA, &runs.motor.outA, sizeof(float)), 0);
            EXPECT_EQ(std::memcmp(&ticked.motor.outB, &runs.motor.outB, sizeof(float)), 0);
            EXPECT_EQ(ticked.motor.step, runs.motor.step);
            EXPECT_EQ(ticked.motor.gateRemaining, runs.motor.gateRemaining);
            EXPECT_EQ(ticked.engine.ccCounter, runs.engine.ccCounter);
        }
    }
}

} // namespace
