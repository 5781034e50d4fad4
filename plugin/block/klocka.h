#pragma once
// The arithmetic of the MIDI clock port, apart from any device: the tempo estimate from
// incoming timing clocks and the schedule of the outgoing ones.

#include <atomic>
#include <cstdint>

namespace tvinne::klocka {

// One incoming status byte at time t (seconds). Start and continue give transport 1, stop
// gives -1; a timing clock between 5 and 250 ms after the previous one (both exclusive) updates
// the tempo estimate; every timing clock moves lastClock.
inline void ta(uint8_t status, double t, std::atomic<int>& transport, std::atomic<double>& inBpm,
               double& lastClock) noexcept
{
    if (status == 0xFA || status == 0xFB) {
        transport.store(1);
    } else if (status == 0xFC) {
        transport.store(-1);
    } else if (status == 0xF8) {
        const double dt = t - lastClock;
        lastClock = t;
        if (dt > 0.005 && dt < 0.25) {
            const double bpm = inBpm.load();
            // 24 clocks per quarter note; the new interval weighs 0.1
            inBpm.store(bpm > 0.0 ? 0.9 * bpm + 0.25 / dt : 2.5 / dt);
        }
    }
}

// Milliseconds between two outgoing clocks.
inline double intervall(double bpm) noexcept
{
    if (bpm < 10.0)
        return 250.0;
    if (bpm > 500.0)
        return 5.0;
    return 2500.0 / bpm;
}

// The clock thread's own state and one pass of its loop; send takes one status byte.
struct Utgang {
    bool started = false;
    double next = 0.0; // ms

    template <typename Send>
    void pass(double now, bool running, double bpm, Send&& send)
    {
        if (running) {
            if (!started) {
                send(uint8_t(0xFA));
                started = true;
                next = now;
            }
            if (now >= next) {
                send(uint8_t(0xF8));
                const double n = next + intervall(bpm);
                // the floor keeps a late wake-up from sending a burst
                next = n > now + 1.0 ? n : now + 1.0;
            }
        } else if (started) {
            send(uint8_t(0xFC));
            started = false;
            next = now;
        }
    }

    template <typename Send>
    void slut(Send&& send)
    {
        if (started)
            send(uint8_t(0xFC));
        started = false;
    }
};

} // namespace tvinne::klocka
