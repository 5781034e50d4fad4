#pragma once
// Host-free test driver: a panel as the parameters' defaults give it, the deep settings with
// their defaults, and a motor clocked sample by sample with every step, trigger and gate edge
// recorded at its sample index.

#include <cstdint>
#include <vector>

#include "engine/motor.h"
#include "engine/panel.h"
#include "engine/deepspec.h"

namespace tvtest {

// The panel the parameter defaults give (not the processor's construction values).
inline tvinne::Panel defaultPanel()
{
    tvinne::Panel p;
    for (int i = 0; i < 12; ++i) {
        p.a[i] = 0.5f;
        p.b[i] = 0.5f;
        p.c[i] = 0.7f;
        p.slap[i] = 0.0f;
        p.on[i] = true;
        p.k[i] = 0;
        p.tid[i] = 0.5f;
    }
    p.gridMode = false;
    p.direction = 0;
    p.swing = 0.0f;
    p.mode = 1;
    p.reset = 0;
    p.speed = 0.7f;
    p.lin = p.x2 = p.d2 = 0.0f;
    p.clockSource = 0;
    p.clockDepth = 1.0f;
    p.fine = false;
    p.ctill = 0;
    p.duty = 0.5f;
    p.portA = p.portB = 0.0f;
    p.range5 = false;
    p.slapPa = false;
    p.vaxelB = p.vaxelC = 0;
    p.langdB = p.langdC = 12;
    p.kall = 0.0f;
    p.tidPa = false;
    p.tidLas = true;
    p.kryp = 0.0f;
    p.synk = true;
    p.bpm = 120.0;
    return p;
}

struct Deep {
    int32_t v[181];
    Deep()
    {
        for (int i = 0; i < 181; ++i) v[i] = tvinne::spec(i).def;
    }
    int32_t& operator[](int i) { return v[i]; }
    // What the performance layer passes on to the panel before any memory plays.
    void toPanel(tvinne::Panel& p) const
    {
        p.direction = v[0];
        p.swing = (float) v[1] * 0.01f;
    }
};

// The output parameters as the layout's defaults give them.
struct Outputs {
    int dest[4] = {1, 2, 4, 0};
    int cc[4] = {1, 74, 71, 16};
    bool trig[12] = {};
    int channel = 1;
    int baseNote = 48;
    int trigChannel = 10;
    int trigNote = 36;
    float velocityScale = 1.0f;
    bool navMute = false;
    int navBehaviour = 0;
    bool multi = false;
    bool gateC = false;
    int pulseNote = 60;
};

enum class Ev { Step, Trigger, GateOpen, GateClose, BStep, CStep, Stopped };

struct MotorEvent {
    int64_t sample;
    Ev kind;
    int32_t step; // the motor's step (or the row position for BStep/CStep)
};

struct MotorRig {
    tvinne::Panel panel = defaultPanel();
    Deep deep;
    tvinne::Motor motor;
    int64_t now = 0;
    std::vector<MotorEvent> events;

    explicit MotorRig(double sampleRate = 48000.0)
    {
        motor.sampleRate = sampleRate;
        motor.nollstall();
    }

    // Block start as the block driver does it: panel complete, one refresh.
    void block()
    {
        deep.toPanel(panel);
        motor.refresh(panel);
    }

    void start()
    {
        block();
        motor.startStop(panel);
    }

    void request()
    {
        motor.stepRequest = true;
    }

    void run(int64_t samples)
    {
        for (int64_t n = 0; n < samples; ++n, ++now) {
            const int32_t stepBefore = motor.step;
            const bool startedBefore = motor.started;
            const bool gateBefore = motor.gateRemaining > 0;
            const bool fire = motor.tick(panel);
            const bool stepped = motor.started && (!startedBefore || motor.step != stepBefore);
            if (stepped) events.push_back({now, Ev::Step, motor.step});
            if (startedBefore && !motor.started) events.push_back({now, Ev::Stopped, motor.step});
            if (fire) events.push_back({now, Ev::Trigger, motor.step});
            if (motor.bStepped) events.push_back({now, Ev::BStep, panel.mode < 3 && panel.vaxelB ? motor.gearIdxB : motor.step});
            if (motor.cStepped) events.push_back({now, Ev::CStep, panel.vaxelC ? motor.gearIdxC : motor.step});
            const bool gateAfter = motor.gateRemaining > 0;
            if (gateAfter && !gateBefore) events.push_back({now, Ev::GateOpen, motor.step});
            if (!gateAfter && gateBefore) events.push_back({now, Ev::GateClose, motor.step});
        }
    }

    std::vector<int64_t> at(Ev kind) const
    {
        std::vector<int64_t> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e.sample);
        return out;
    }

    // Steps (1-based, as on the panel) of the triggers so far.
    std::vector<int> triggeredSteps() const
    {
        std::vector<int> out;
        for (const auto& e : events)
            if (e.kind == Ev::Trigger) out.push_back(e.step + 1);
        return out;
    }

    std::vector<int> positions(Ev kind) const
    {
        std::vector<int> out;
        for (const auto& e : events)
            if (e.kind == kind) out.push_back(e.step);
        return out;
    }

    // Steps visited by n single-step requests, 1-based.
    std::vector<int> stepThrough(int n)
    {
        std::vector<int> out;
        for (int i = 0; i < n; ++i) {
            request();
            run(1);
            out.push_back(motor.step + 1);
        }
        return out;
    }
};

// The motor generator's draw, written out independently of the engine.
struct XorShift64 {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    float next()
    {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return (float) ((double) (x >> 11) / 4503599627370496.0) - 1.0f;
    }
};

} // namespace tvtest
