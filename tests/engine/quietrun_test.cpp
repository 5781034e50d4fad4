// Quiet runs with the block driver's bar clock must leave everything as ticking them one by
// one, glides and geared rows included: the stream to the sample, the clocks and the glides
// to the bit. The same for a standing motor, stepped by requests or stopped by itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/engine/engine_driver.h"

namespace {

using tvtest::EngineRig;
using tvtest::same;

constexpr double kLim = 4.0 - 1e-10;

// What happens before a sample: a STEP or MIDI STEG request, or a panel change.
struct Handelse {
    int64_t at;
    std::function<void(EngineRig&)> gor;
};

void begaran(EngineRig& r) { r.motor.stepRequest = true; }

// The bar clock as the block driver keeps it, one sample at a time or in runs, up to sample
// `till`, with the events before their samples; a run never crosses one.
void spela(EngineRig& r, double& takt, double inc, int64_t till, const std::vector<Handelse>& h, bool runs)
{
    size_t nasta = 0;
    while (nasta < h.size() && h[nasta].at < r.now) ++nasta;
    while (r.now < till) {
        if (r.now % r.blockSize == 0) r.block();
        for (; nasta < h.size() && h[nasta].at == r.now; ++nasta) h[nasta].gor(r);
        const int offset = (int) (r.now % r.blockSize);
        if (runs) {
            int64_t most = std::min<int64_t>(till - r.now, r.blockSize - offset);
            if (nasta < h.size()) most = std::min<int64_t>(most, h[nasta].at - r.now);
            const int64_t q = r.engine.spanTakt(r.motor, r.panel, offset, most, takt, inc, kLim);
            if (q > 0) {
                if (r.motor.running && takt >= kLim) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
                r.now += q;
                continue;
            }
        }
        r.engine.tick(r.motor, r.panel, r.sampleRate, offset, r.emitter());
        if (r.motor.running) {
            takt += inc;
            if (takt >= kLim) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
        }
        ++r.now;
    }
}

void play(EngineRig& r, double& takt, double inc, int64_t samples, bool runs)
{
    spela(r, takt, inc, r.now + samples, {}, runs);
}

// The rig ticked every sample and the one in runs, alike: set up, then started as a transport
// start does, or left standing.
void forbered(EngineRig& ticked, EngineRig& runs, int blockSize, const std::function<void(EngineRig&)>& set,
              bool startar)
{
    for (EngineRig* r : {&ticked, &runs}) {
        r->blockSize = blockSize;
        set(*r);
        if (startar) {
            r->start();
        } else {
            r->block();
            r->engine.reset();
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
            forbered(ticked, runs, blockSize, c.set, true);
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
            same(ticked.motor, runs.motor);
            same(ticked.engine, runs.engine);
        }
    }
}


struct Staende {
    const char* name;
    std::function<void(EngineRig&)> set;
    bool startar; // started as a transport start does, to stop by itself
    std::vector<Handelse> handelser;
};

// Requests alone, two in a row, closer than a step and far apart, inside blocks of every size.
std::vector<Handelse> begaranden(std::vector<Handelse> fler = {})
{
    std::vector<Handelse> h;
    for (int64_t at : {100, 4000, 4001, 9037, 20000, 20333, 26500, 40000, 40100, 52000, 70000, 70001, 70002, 90000,
                       119999, 150000, 150064})
        h.push_back({at, begaran});
    h.insert(h.end(), fler.begin(), fler.end());
    std::stable_sort(h.begin(), h.end(), [](const Handelse& a, const Handelse& b) { return a.at < b.at; });
    return h;
}

void ratchetsOchAckord(EngineRig& r)
{
    for (int i = 0; i < 12; ++i) r.deep[46 + i] = 1 + i % 4;
    r.deep[18] = 4;
    r.panel.duty = 0.7f;
}

const Staende kStaende[] = {
    {"a stepped mode with ratchets, a chord and glides",
     [](EngineRig& r) {
         rows(r);
         ratchetsOchAckord(r);
         r.panel.mode = 0;
         r.panel.portA = 0.3f;
         r.panel.portB = 0.2f;
     },
     false, begaranden()},
    {"a continuous mode never started, cold drift, bends and C DUTY edges",
     [](EngineRig& r) {
         rows(r);
         r.panel.kall = 1.0f;
         r.panel.portB = 0.4f;
         r.out.gateC = true;
         r.out.dest[0] = 3;
         r.out.dest[2] = 2;
         r.out.dest[3] = 1;
         r.panel.duty = 0.3f;
     },
     false, begaranden()},
    {"geared rows, one shortened under its place while standing",
     [](EngineRig& r) {
         rows(r);
         r.panel.vaxelB = 3;
         r.panel.vaxelC = 6;
         r.panel.langdC = 7;
         r.out.dest[1] = 1;
         r.out.dest[2] = 2;
         r.panel.portA = 0.2f;
     },
     false, begaranden({{60001, [](EngineRig& r) { r.panel.langdC = 2; }}})},
    {"a one-shot run ending inside a block, then requests",
     [](EngineRig& r) {
         rows(r);
         ratchetsOchAckord(r);
         r.panel.mode = 2;
         r.panel.portA = 0.5f;
         r.panel.portB = 0.4f;
         r.out.dest[1] = 2;
     },
     true, begaranden({{75000, begaran}, {75001, begaran}, {99999, begaran}})},
    {"the START/STOP IN cable stopping the run and the requests",
     [](EngineRig& r) {
         rows(r);
         ratchetsOchAckord(r);
         r.panel.k[4] = 2;
         r.panel.portA = 0.4f;
         r.panel.kall = 0.5f;
         r.out.dest[1] = 2;
     },
     true, begaranden()},
};

TEST(QuietRuns, AStandingMotorAsTickingEverySample)
{
    for (const Staende& c : kStaende) {
        for (int blockSize : {1, 64, 333, 4096}) {
            SCOPED_TRACE(std::string(c.name) + " / block " + std::to_string(blockSize));
            EngineRig ticked;
            EngineRig runs;
            forbered(ticked, runs, blockSize, c.set, c.startar);
            // A bar clock at its line: a standing motor leaves it there.
            double taktA = 4.0 - 5e-11, taktB = taktA;
            const double inc = 120.0 / 60.0 / 48000.0;
            for (int64_t till : {3, 4000, 4001, 60000, 61234, 200000}) {
                spela(ticked, taktA, inc, till, c.handelser, false);
                spela(runs, taktB, inc, till, c.handelser, true);
            }
            EXPECT_EQ(std::memcmp(&taktA, &taktB, sizeof taktA), 0);
            EXPECT_FALSE(ticked.motor.running);
            ASSERT_GT(ticked.only({0x90}).size(), 12u);
            ASSERT_EQ(ticked.stream.size(), runs.stream.size());
            EXPECT_TRUE(ticked.stream == runs.stream);
            same(ticked.motor, runs.motor);
            same(ticked.engine, runs.engine);
        }
    }
}

// Standing, a block with nothing sounding and nothing armed is one run, whether the motor never
// started or stopped itself; and the glides still go on in it.
TEST(QuietRuns, AStandingMotorRunsWholeBlocks)
{
    for (const bool startar : {false, true}) {
        SCOPED_TRACE(startar ? "stopped by its cable" : "never started");
        EngineRig r;
        r.blockSize = 4096;
        r.panel.k[1] = 2;
        r.panel.portA = 0.6f;
        rows(r);
        if (startar) r.start();
        double takt = 0.0;
        // The cable stops the run at step 2; what sounds ends with it.
        spela(r, takt, 1e-5, 4096 * 3, {}, true);
        ASSERT_FALSE(r.motor.running);
        const float vid = r.motor.outA;
        for (int b = 0; b < 8; ++b) {
            r.block();
            EXPECT_EQ(r.engine.spanTakt(r.motor, r.panel, 0, 4096, takt, 1e-5, kLim), 4096) << b;
            r.now += 4096;
        }
        if (startar) EXPECT_NE(vid, r.motor.outA);
    }
}

} // namespace
