// Quiet samples run in one go must leave everything as ticking them one by one: the stream to
// the sample and every counter, clock and glide to the bit.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_driver.h"

namespace {

using tvtest::EngineRig;
using tvtest::same;

// Both rigs of a comparison get the same set call, so it may depend on nothing but the rig it is
// handed.
struct Case {
    const char* name;
    std::function<void(EngineRig&)> set;
};

const Case kCases[] = {
    {"default", [](EngineRig&) {}},
    {"glide and cold drift",
     [](EngineRig& r) {
         r.panel.portA = 0.4f;
         r.panel.portB = 0.3f;
         r.panel.kall = 1.0f;
         r.out.dest[0] = 2;
     }},
    {"ratchets and a chord",
     [](EngineRig& r) {
         // The twelve values cycle 1, 2, 3, 4, 5, 1 and so on, so neighbouring entries differ.
         for (int i = 0; i < 12; ++i) r.deep[46 + i] = 1 + i % 5;
         r.deep[18] = 4;
         r.panel.duty = 0.2f;
     }},
    {"C DUTY gate edges, swing and slap",
     [](EngineRig& r) {
         r.out.gateC = true;
         r.out.dest[2] = 2;
         r.deep[1] = 60;
         r.panel.slapPa = true;
         for (int i = 0; i < 12; ++i) r.panel.slap[i] = 0.1f * (float) (i % 3);
     }},
    {"grid share and triggers",
     [](EngineRig& r) {
         r.panel.gridMode = true;
         r.deep[179] = 40;
         r.panel.duty = 0.9f;
         for (int i = 0; i < 12; i += 2) r.out.trig[i] = true;
         r.out.multi = true;
     }},
    {"geared rows and bends",
     [](EngineRig& r) {
         r.panel.vaxelB = 3;
         r.panel.vaxelC = 0;
         r.panel.mode = 4;
         r.out.dest[1] = 3;
         r.out.dest[3] = 2;
         r.panel.speed = 1.0f;
     }},
    {"a one-shot run ending, then standing with its glides",
     [](EngineRig& r) {
         r.panel.mode = 2;
         r.panel.portA = 0.7f;
         r.panel.portB = 0.6f;
         // A row climbing from 0.1 to 0.87, so that each step gives the glide a new target.
         for (int i = 0; i < 12; ++i) r.panel.b[i] = 0.1f + 0.07f * (float) i;
         r.out.dest[0] = 2;
     }},
    {"navigation mute",
     [](EngineRig& r) {
         r.out.navMute = true;
     }},
};

TEST(QuietSpans, SameStreamAndStateAsTickingEverySample)
{
    for (const Case& c : kCases) {
        for (int blockSize : {1, 7, 64, 333, 4096}) {
            SCOPED_TRACE(std::string(c.name) + " / block " + std::to_string(blockSize));
            EngineRig ticked;
            EngineRig spans;
            ticked.tickEvery = true;
            // Block size and patch are in place before start(), in the same order for both rigs;
            // only tickEvery differs.
            for (EngineRig* r : {&ticked, &spans}) {
                r->blockSize = blockSize;
                c.set(*r);
                r->start();
            }
            // In uneven pieces, so runs end inside blocks as well as at their edges.
            const int64_t pieces[] = {1, 50, 999, 12345, 3, 48000, 70001};
            // State carries over from piece to piece, 131399 samples in all, and is compared once
            // at the end.
            for (int64_t p : pieces) {
                ticked.run(p);
                spans.run(p);
            }
            // Two empty streams would compare equal and prove nothing; only the muted case may
            // have one.
            if (!ticked.out.navMute) ASSERT_FALSE(ticked.stream.empty());
            ASSERT_EQ(ticked.stream.size(), spans.stream.size());
            EXPECT_TRUE(ticked.stream == spans.stream);
            same(ticked.motor, spans.motor);
            same(ticked.engine, spans.engine);
        }
    }
}

// The quiet samples are most of a run: a span covers many of them at once.
TEST(QuietSpans, DefaultPatchRunsInLongSpans)
{
    EngineRig r;
    r.blockSize = 512;
    r.start();
    r.run(48000);
    int64_t spans = 0;
    int64_t covered = 0;
    for (int i = 0; i < 48000; ++i) {
        const int offset = (int) (r.now % r.blockSize);
        if (offset == 0) r.block();
        // A span is asked for no more than the rest of the block: at offset 500 of 512, 12
        // samples. Zero means this sample has to be ticked.
        const int64_t q = r.engine.span(r.motor, r.panel, offset, r.blockSize - offset, [] { return true; });
        if (q > 0) {
            ++spans;
            covered += q;
            r.now += q;
            // The loop counts samples, not calls, and adds one itself: a span of 40 adds 39 here.
            i += (int) q - 1;
        } else {
            r.engine.tick(r.motor, r.panel, r.sampleRate, offset, r.emitter());
            ++r.now;
        }
    }
    // Fewer than about 2000 of the 48000 samples may need a tick of their own.
    EXPECT_GT(covered, 46000);
    // Integer division, so the mean span has to reach 41 samples.
    EXPECT_GT(covered / spans, 40);
}

} // namespace
