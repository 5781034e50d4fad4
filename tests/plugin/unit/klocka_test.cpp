// The clock port's arithmetic, without a device: the tempo estimate from incoming timing
// clocks and the schedule of outgoing clock, start and stop.

#include <gtest/gtest.h>

#include <vector>

#include "plugin/block/klocka.h"

namespace {

// Drives the clock arithmetic with invented times, so no test waits or needs a device. Incoming
// bytes go through ta, with times in seconds; the transport, tempo and last clock time it updates
// live here and carry over from call to call, so a case that needs a clean start makes a new In.
// The outgoing side uses Utgang, with times in milliseconds, and a callback that records or counts
// the bytes sent.
struct In {
    std::atomic<int> transport{0};
    std::atomic<double> inBpm{0.0};
    double lastClock = 0.0;
    void ta(uint8_t status, double t) { tvinne::klocka::ta(status, t, transport, inBpm, lastClock); }
};

TEST(Klocka, ClocksAFortyEighthOfASecondApartGive120AndThenSmooth)
{
    In in;
    in.ta(0xF8, 1.0);
    EXPECT_EQ(in.inBpm.load(), 0.0) << "the first interval, from time 0, is too long";
    // At 24 clocks per quarter note, 1/48 s gives 60 / (24 / 48) = 120. With no earlier tempo the
    // value is taken whole, not smoothed up from 0.
    in.ta(0xF8, 1.0 + 1.0 / 48.0);
    EXPECT_NEAR(in.inBpm.load(), 120.0, 1e-9);
    // 20 ms alone means 125 BPM; it weighs a tenth, so the estimate moves only to 120.5.
    in.ta(0xF8, 1.0 + 1.0 / 48.0 + 0.020);
    EXPECT_NEAR(in.inBpm.load(), 0.9 * 120.0 + 12.5, 1e-9);
}

TEST(Klocka, IntervalsOutsideTheWindowOnlyMoveTheLastClock)
{
    // Both limits are themselves outside the window: exactly 5 ms and exactly 250 ms are rejected
    // too.
    for (double dt : {0.004, 0.005, 0.25, 0.3}) {
        In in;
        in.inBpm.store(120.0);
        in.ta(0xF8, dt); // from the last clock at 0
        EXPECT_EQ(in.inBpm.load(), 120.0) << dt;
        EXPECT_EQ(in.lastClock, dt) << dt;
    }
}

TEST(Klocka, StartAndContinueStartStopStops)
{
    struct Fall {
        uint8_t status;
        int transport;
    };
    for (const Fall& f : {Fall{0xFA, 1}, Fall{0xFB, 1}, Fall{0xFC, -1}, Fall{0x90, 0}, Fall{0xFE, 0}}) {
        In in;
        in.ta(f.status, 1.0);
        EXPECT_EQ(in.transport.load(), f.transport) << int(f.status);
        EXPECT_EQ(in.inBpm.load(), 0.0);
    }
}

TEST(Klocka, OutgoingIntervalFollowsTheTempoWithinItsLimits)
{
    // 60000 / (24 * 120) ms.
    EXPECT_NEAR(tvinne::klocka::intervall(120.0), 20.833333, 1e-6);
    EXPECT_EQ(tvinne::klocka::intervall(5.0), 250.0);
    EXPECT_EQ(tvinne::klocka::intervall(1000.0), 5.0);
    // 10 and 500 BPM land exactly on the limits; tempos beyond them are clamped.
    EXPECT_EQ(tvinne::klocka::intervall(10.0), 250.0);
    EXPECT_EQ(tvinne::klocka::intervall(500.0), 5.0);
}

TEST(Klocka, RunningSendsStartThenClockAndStoppingSendsOneStop)
{
    tvinne::klocka::Utgang ut;
    std::vector<int> sent;
    const auto send = [&](uint8_t b) { sent.push_back(b); };
    ut.pass(100.0, false, 120.0, send);
    EXPECT_TRUE(sent.empty());
    ut.pass(100.0, true, 120.0, send);
    EXPECT_EQ(sent, (std::vector<int>{0xFA, 0xF8}));
    sent.clear();
    ut.pass(110.0, true, 120.0, send);
    EXPECT_TRUE(sent.empty());
    ut.pass(120.9, true, 120.0, send); // 100 + 20.83
    EXPECT_EQ(sent, (std::vector<int>{0xF8}));
    sent.clear();
    ut.pass(121.0, false, 120.0, send);
    ut.pass(122.0, false, 120.0, send);
    EXPECT_EQ(sent, (std::vector<int>{0xFC}));
}

TEST(Klocka, ALateWakeUpSendsOneClockNotABurst)
{
    tvinne::klocka::Utgang ut;
    int clocks = 0;
    const auto send = [&](uint8_t b) { clocks += b == 0xF8; };
    ut.pass(0.0, true, 500.0, send);      // 5 ms apart
    ut.pass(100.0, true, 500.0, send);    // 95 ms late
    EXPECT_EQ(clocks, 2);
    // The missed clock was due at 5. The next is set 1 ms after the late pass, not at 10, which
    // would already be past and would send again at 100.5.
    EXPECT_EQ(ut.next, 101.0);
    ut.pass(100.5, true, 500.0, send);
    EXPECT_EQ(clocks, 2);
}

TEST(Klocka, LeavingTheLoopWhileRunningSendsStop)
{
    tvinne::klocka::Utgang ut;
    std::vector<int> sent;
    const auto send = [&](uint8_t b) { sent.push_back(b); };
    ut.slut(send);
    EXPECT_TRUE(sent.empty());
    ut.pass(0.0, true, 120.0, send);
    sent.clear();
    ut.slut(send);
    EXPECT_EQ(sent, (std::vector<int>{0xFC}));
}

} // namespace
