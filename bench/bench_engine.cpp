// Real-time ratios of the engine at 48 kHz: how many times faster than real time one
// instance runs. A program to read, not a timed test.

#include <benchmark/benchmark.h>

#include "engine/motor.h"
#include "engine/panel.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

tvinne::Panel motorPanel()
{
    tvinne::Panel p;
    for (int i = 0; i < 12; ++i) {
        p.a[i] = 0.5f + 0.04f * (float) i;
        p.b[i] = 0.5f;
        p.c[i] = 0.7f;
    }
    p.mode = 1;
    p.speed = 0.7f;
    p.range5 = false;
    return p;
}

// The busy motor: creep, step times with LAS TAKT, gears, glide, clock modulation.
tvinne::Panel busyMotorPanel()
{
    tvinne::Panel p = motorPanel();
    p.speed = 1.0f; // 1/32
    p.kryp = 1.0f;
    p.kall = 1.0f;
    p.tidPa = true;
    for (int i = 0; i < 12; ++i) p.tid[i] = (float) i / 11.0f;
    p.vaxelB = 7;
    p.vaxelC = 3;
    p.langdC = 5;
    p.portA = 0.3f;
    p.portB = 0.2f;
    p.ctill = 1;
    p.direction = 4;
    p.reset = 10;
    return p;
}

void runMotor(benchmark::State& state, const tvinne::Panel& panel)
{
    tvinne::Motor motor;
    motor.sampleRate = kRate;
    motor.nollstall();
    motor.refresh(panel);
    motor.startStop(panel);
    int64_t samples = 0;
    for (auto _ : state) {
        motor.refresh(panel);
        int fired = 0;
        for (int n = 0; n < kBlock; ++n) fired += motor.tick(panel) ? 1 : 0;
        benchmark::DoNotOptimize(fired);
        samples += kBlock;
    }
    state.counters["realtime_x"] = benchmark::Counter((double) samples / kRate, benchmark::Counter::kIsRate);
}

void MotorDefault(benchmark::State& state) { runMotor(state, motorPanel()); }
void MotorBusy(benchmark::State& state) { runMotor(state, busyMotorPanel()); }

} // namespace

BENCHMARK(MotorDefault)->MinTime(1.0);
BENCHMARK(MotorBusy)->MinTime(1.0);

BENCHMARK_MAIN();
