#pragma once
// Host-free driver of the MIDI engine: the motor rig's panel and deep settings, the output
// parameters at their defaults, and blocks run the way the block driver runs them (deep
// settings into the engine, output settings, one refresh, then the samples). Every
// emitted message is kept with its absolute sample.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <vector>

#include "engine/midiengine.h"
#include "tests/engine/driver.h"

namespace tvtest {

struct Msg {
    int64_t sample;
    int status;
    int data1;
    int data2;
    bool operator==(const Msg& o) const
    {
        return sample == o.sample && status == o.status && data1 == o.data1 && data2 == o.data2;
    }
};

inline std::ostream& operator<<(std::ostream& os, const Msg& m)
{
    const char* hex = "0123456789ABCDEF";
    return os << "{" << m.sample << ": " << hex[(m.status >> 4) & 15] << hex[m.status & 15] << " " << m.data1 << " "
              << m.data2 << "}";
}

struct EngineRig {
    tvinne::Panel panel = defaultPanel();
    Deep deep;
    Outputs out;
    tvinne::Motor motor;
    tvinne::MidiEngine engine;
    double sampleRate;
    int blockSize = 256;
    int64_t now = 0;
    std::vector<Msg> stream;

    explicit EngineRig(double rate = 48000.0) : sampleRate(rate)
    {
        motor.sampleRate = rate;
        motor.nollstall();
    }

    auto emitter()
    {
        const int64_t blockStart = now - now % blockSize;
        return [this, blockStart](int status, int d1, int d2, int offset) {
            stream.push_back({blockStart + offset, status, d1, d2});
        };
    }

    // Block start: the performance layer's share (direction, swing, the deep settings), the
    // output settings, one refresh.
    void block()
    {
        deep.toPanel(panel);
        std::copy(deep.v, deep.v + 181, engine.deep);
        for (int i = 0; i < 4; ++i) {
            engine.dest[i] = out.dest[i];
            engine.cc[i] = out.cc[i];
        }
        std::copy(out.trig, out.trig + 12, engine.trig);
        engine.channel = out.channel;
        engine.baseNote = out.baseNote;
        engine.trigChannel = out.trigChannel;
        engine.trigNote = out.trigNote;
        engine.velocityScale = out.velocityScale;
        engine.navMute = out.navMute;
        engine.navBehaviour = out.navBehaviour;
        engine.multi = out.multi;
        engine.gateC = out.gateC;
        engine.pulseNote = out.pulseNote;
        motor.refresh(panel);
    }

    // Transport start as the block driver serves it: the mechanics start from their Seed.
    void start()
    {
        block();
        engine.reset();
        motor.startStop(panel);
    }

    // Quiet samples go in spans, as the block driver runs them; tickEvery runs every sample
    // through tick, for the spans to be held against.
    bool tickEvery = false;

    void run(int64_t samples)
    {
        for (int64_t n = 0; n < samples; ++n, ++now) {
            if (now % blockSize == 0) block();
            const int offset = (int) (now % blockSize);
            if (!tickEvery) {
                const int64_t most = std::min<int64_t>(samples - n, blockSize - offset);
                const int64_t q = engine.span(motor, panel, offset, most, [] { return true; });
                if (q > 0) {
                    n += q - 1;
                    now += q - 1;
                    continue;
                }
            }
            engine.tick(motor, panel, sampleRate, offset, emitter());
        }
    }

    // Runs sample by sample and calls f() after every sample in which row A triggered.
    template <class F>
    void runTriggers(int64_t samples, F f)
    {
        for (int64_t n = 0; n < samples; ++n) {
            const int64_t before = engine.stepCount;
            run(1);
            if (engine.stepCount != before) f();
        }
    }

    // A flush before the next sample, at that sample's offset.
    void flush() { engine.flush((int) (now % blockSize), emitter()); }

    std::vector<Msg> between(int64_t from, int64_t to) const
    {
        std::vector<Msg> r;
        for (const Msg& m : stream)
            if (m.sample >= from && m.sample < to) r.push_back(m);
        return r;
    }

    // Messages whose kind (the status byte's high half) is one of those given.
    std::vector<Msg> only(std::initializer_list<int> kinds) const
    {
        std::vector<Msg> r;
        for (const Msg& m : stream)
            for (int k : kinds)
                if ((m.status & 0xF0) == k) r.push_back(m);
        return r;
    }
};

// What a motor and an engine keep between samples, to the bit: for runs held against ticks.
inline void same(const tvinne::Motor& a, const tvinne::Motor& b)
{
    EXPECT_EQ(std::memcmp(&a.phase, &b.phase, sizeof a.phase), 0);
    EXPECT_EQ(std::memcmp(&a.elapsed, &b.elapsed, sizeof a.elapsed), 0);
    EXPECT_EQ(a.step, b.step);
    EXPECT_EQ(a.running, b.running);
    EXPECT_EQ(a.started, b.started);
    EXPECT_EQ(a.gearIdxB, b.gearIdxB);
    EXPECT_EQ(a.gearIdxC, b.gearIdxC);
    EXPECT_EQ(a.gateRemaining, b.gateRemaining);
    EXPECT_EQ(std::memcmp(&a.outA, &b.outA, sizeof a.outA), 0);
    EXPECT_EQ(std::memcmp(&a.outB, &b.outB, sizeof a.outB), 0);
    EXPECT_EQ(a.rng, b.rng);
}

inline void same(const tvinne::MidiEngine& a, const tvinne::MidiEngine& b)
{
    for (int s = 0; s < tvinne::kVoices; ++s) {
        const tvinne::Voice& x = a.voices[s];
        const tvinne::Voice& y = b.voices[s];
        EXPECT_EQ(x.note, y.note) << s;
        EXPECT_EQ(x.gateLeft, y.gateLeft) << s;
        EXPECT_EQ(std::memcmp(&x.ratchetCountdown, &y.ratchetCountdown, sizeof(double)), 0) << s;
        EXPECT_EQ(x.ratchetsLeft, y.ratchetsLeft) << s;
        EXPECT_EQ(x.sounding, y.sounding) << s;
    }
    EXPECT_EQ(a.occupied, b.occupied);
    EXPECT_EQ(a.ccCounter, b.ccCounter);
    EXPECT_EQ(a.lastGate, b.lastGate);
    EXPECT_EQ(a.armed, b.armed);
    EXPECT_EQ(a.portaValue, b.portaValue);
}

// The figures the panel's clock gives a SYNK step: samples per step and the note gate.
inline double stepSamples(double bpm, float speed, double sampleRate)
{
    const double rate = bpm / 60.0 / tvinne::kSynkSlag[tvinne::synkIndex(speed)];
    return 1.0 / (rate / sampleRate);
}

inline int64_t noteGate(double stepLength, float duty, int ratchets)
{
    const int64_t g = (int64_t) (stepLength * ((double) duty * 0.93 + 0.03) / ratchets);
    return g < 1 ? 1 : g;
}

// The motor's own gate of a step.
inline int64_t motorGate(double bpm, float speed, double sampleRate, float duty)
{
    const double r = bpm / 60.0 / tvinne::kSynkSlag[tvinne::synkIndex(speed)];
    const int64_t g = (int64_t) (1.0 / r * (0.03 + 0.93 * (double) duty) * sampleRate);
    return g < 1 ? 1 : g;
}

inline void sortBySample(std::vector<Msg>& v)
{
    std::stable_sort(v.begin(), v.end(), [](const Msg& a, const Msg& b) { return a.sample < b.sample; });
}

// The engine's generator written out on its own.
struct XorShift32 {
    uint32_t x = 1;
    float next()
    {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return (float) (x >> 8) * 0x1p-24f;
    }
};

} // namespace tvtest
