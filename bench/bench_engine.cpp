// Real-time ratios of the engine at 48 kHz: how many times faster than real time one
// instance runs. A program to read, not a timed test. The whole-engine runs follow the block
// driver's order (snapshot, base and deep settings into the performance layer, render, output
// settings, one refresh, then one tick per sample) and count every heap allocation made while
// they play, through the global operator new replaced below.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "engine/midiengine.h"
#include "engine/motor.h"
#include "engine/panel.h"
#include "tests/engine/driver.h"
#include "engine/performance.h"

// ---- allocation counter ----

namespace {
std::atomic<int64_t> gAllocations{0};

void* counted(std::size_t n)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

void* countedAligned(std::size_t n, std::align_val_t a)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = (std::size_t) a;
    if (void* p = std::aligned_alloc(al, (n + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return countedAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

// The real-time factor as a plain number in the row's label: a counter would be printed with
// an SI prefix, and as a rate with "/s" besides.
std::string realtid(double played, double wall)
{
    char text[48];
    std::snprintf(text, sizeof text, "%.0fx real time", wall > 0 ? played / wall : 0.0);
    return text;
}

// ---- motor alone ----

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
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        motor.refresh(panel);
        int fired = 0;
        for (int n = 0; n < kBlock; ++n) fired += motor.tick(panel) ? 1 : 0;
        benchmark::DoNotOptimize(fired);
        samples += kBlock;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    state.SetLabel(realtid((double) samples / kRate, wall));
}

void MotorDefault(benchmark::State& state) { runMotor(state, motorPanel()); }
void MotorBusy(benchmark::State& state) { runMotor(state, busyMotorPanel()); }

// ---- the whole engine through the block order ----

// The panel and output settings at the parameters' defaults are the tests' own.
using tvtest::Outputs;

struct Patch {
    tvinne::Panel params;     // the panel as the parameters give it
    int32_t deep[181];
    Outputs out;
    float memory[2][tvinne::kSlotValues] = {};
    bool memories = false;
};

// Every parameter at its layout default.
Patch defaultPatch()
{
    Patch s;
    s.params = tvtest::defaultPanel();
    const tvinne::Expansion defaults;
    for (int i = 0; i < 181; ++i) s.deep[i] = defaults.deep[i];
    return s;
}

// Everything at once: six modules (Probability and Random among them) on both LFOs, a morph
// between two memories, ratchets, a four-note chord with microtuning, creep, gears on rows B
// and C, 14-bit and NRPN controllers with an extra controller, drum and pulse notes.
Patch busyPatch()
{
    Patch s = defaultPatch();
    tvinne::Panel& p = s.params;
    for (int i = 0; i < 12; ++i) {
        p.a[i] = 0.2f + 0.05f * (float) i;
        p.b[i] = 0.9f - 0.06f * (float) i;
        p.c[i] = 0.3f + 0.04f * (float) i;
        p.tid[i] = 0.3f + 0.035f * (float) i;
    }
    p.speed = 1.0f; // 1/32: 16 steps a second at 120 BPM
    p.kryp = 1.0f;
    p.kall = 1.0f;
    p.vaxelB = 7;   // 3:2
    p.vaxelC = 8;   // 2:1
    p.langdC = 5;
    p.portA = 0.2f;
    p.portB = 0.3f;
    p.duty = 0.6f;
    p.tidPa = true;

    int32_t* d = s.deep;
    const int32_t modules[6][5] = {
        {7, 0, 13, 3, -40},  // Noise, Probability, Chance
        {1, 5, 14, 1, 30},   // A x draw, Pitch
        {6, 10, 3, 2, -30},  // LFO 2 slewed, Velocity
        {5, 3, 8, 7, 60},    // LFO 1 sampled, CC A
        {10, 2, 12, 4, 20},  // Ramp multiplied, Ratchet
        {4, 8, 11, 5, 15},   // A+B divided, Clock
    };
    for (int m = 0; m < 6; ++m)
        for (int k = 0; k < 5; ++k) d[148 + 5 * m + k] = modules[m][k];
    const int32_t settings[][2] = {
        {15, 4321}, {5, 30}, {13, 10}, {14, 4}, {6, 10}, {8, 40}, {9, 20}, {11, 10}, {12, 30},
        {16, 2}, {18, 5}, {20, 1}, {21, 9}, {22, 13}, {26, 1}, {27, 2}, {28, 50}, {31, 20}, {2, 1}, {10, 30},
        {120, 3}, {127, 1}, {123, 11}, {128, 2}, {132, 300}, {107, 20}, {111, -35},
    };
    for (const auto& kv : settings) d[kv[0]] = kv[1];

    s.out.dest[1] = 2; // B: CC 74 as a 14-bit pair, with controller 11 beside it
    s.out.dest[2] = 2; // C: NRPN 300 on channel 3
    s.out.dest[3] = 1; // AB plays notes too
    s.out.trig[0] = s.out.trig[4] = s.out.trig[8] = s.out.trig[10] = true;
    s.out.multi = true;

    s.memories = true;
    for (int i = 0; i < 12; ++i) {
        const float f = (float) i;
        float* x = s.memory[0] + 10 * i;
        float* y = s.memory[1] + 10 * i;
        const float mx[10] = {0.3f + 0.04f * f, 0.8f - 0.05f * f, 0.4f + 0.03f * f, 0.1f, 0.4f + 0.02f * f, 1.0f,
                              90.0f, 1.0f + (float) (i % 4), 1.0f, 0.0f};
        const float my[10] = {0.7f - 0.03f * f, 0.2f + 0.06f * f, 0.9f - 0.04f * f, 0.0f, 0.6f, i == 5 ? 0.0f : 1.0f,
                              100.0f - 4.0f * f, 2.0f, 1.0f + (float) (i % 2), 0.0f};
        std::copy(mx, mx + 10, x);
        std::copy(my, my + 10, y);
    }
    return s;
}

struct Count {
    int64_t* n;
    void operator()(int, int, int, int) const noexcept { ++*n; }
};

struct Engine {
    Patch patch;
    tvinne::Panel panel;
    std::unique_ptr<tvinne::Performance> perf = std::make_unique<tvinne::Performance>();
    std::unique_ptr<tvinne::MidiEngine> engine = std::make_unique<tvinne::MidiEngine>();
    tvinne::Motor motor;
    int64_t events = 0;

    explicit Engine(const Patch& p) : patch(p)
    {
        motor.sampleRate = kRate;
        motor.nollstall();
        if (patch.memories) {
            perf->memory[0].write(patch.memory[0], 12);
            perf->memory[1].write(patch.memory[1], 12);
        }
        panel = patch.params;
        prepare();
        engine->reset();
        motor.startStop(panel);
    }

    void prepare() noexcept
    {
        // Snapshot, base and deep settings, render.
        panel = patch.params;
        perf->base = panel;
        for (int i = 0; i < 181; ++i) perf->deep[i] = patch.deep[i];
        perf->active = patch.deep[26];
        perf->render(panel, *engine);
        // Output settings, then the block's one refresh.
        tvinne::MidiEngine& e = *engine;
        const Outputs& o = patch.out;
        for (int i = 0; i < 4; ++i) {
            e.dest[i] = o.dest[i];
            e.cc[i] = o.cc[i];
        }
        for (int i = 0; i < 12; ++i) e.trig[i] = o.trig[i];
        e.channel = o.channel;
        e.baseNote = o.baseNote;
        e.trigChannel = o.trigChannel;
        e.trigNote = o.trigNote;
        e.multi = o.multi;
        e.gateC = o.gateC;
        e.pulseNote = o.pulseNote;
        e.navBehaviour = 0;
        // The settings never change between blocks: after one without a flush, the driver
        // would let the engine keep its reads.
        e.keepReads = keep;
        motor.refresh(panel);
    }

    // The block driver's bar clock at 120 BPM, a quarter note 960 ticks.
    static constexpr double kTakt = 120.0 * 16.0 / kRate / 960.0;
    double takt = 0.0;
    bool keep = false;

    void taktSteg() noexcept
    {
        takt += kTakt;
        if (takt >= 4.0 - 1e-10) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
    }

    void block(int length) noexcept
    {
        prepare();
        const int64_t start = events;
        int n = 0;
        while (n < length) {
            const int64_t q = engine->spanTakt(motor, panel, n, length - n, takt, kTakt, 4.0 - 1e-10);
            if (q > 0) {
                if (takt >= 4.0 - 1e-10) takt = takt - 4.0 > 0.0 ? takt - 4.0 : 0.0;
                n += (int) q;
                continue;
            }
            engine->tick(motor, panel, kRate, n, Count{&events});
            taktSteg();
            if (events - start > 1899) break;
            ++n;
        }
        keep = n >= length;
        // The flood guard: the notes end and the motor alone keeps time.
        if (n < length) {
            engine->flush(n, Count{&events});
            for (++n; n < length; ++n) motor.tick(panel);
        }
    }
};

struct Summary {
    std::string name;
    int64_t blocks;
    int64_t allocations;
    double eventsPerSecond;
    double ratio;
};
std::vector<Summary>& summaries()
{
    static std::vector<Summary> s;
    return s;
}

void runEngine(benchmark::State& state, const Patch& patch, const char* name)
{
    const int length = (int) state.range(0);
    Engine rig(patch);
    // A few seconds in first, so the run is past its start.
    for (int i = 0; i < 3 * 48000 / length; ++i) rig.block(length);
    const int64_t events0 = rig.events;
    int64_t samples = 0;
    int64_t blocks = 0;
    const int64_t before = gAllocations.load(std::memory_order_relaxed);
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        rig.block(length);
        samples += length;
        ++blocks;
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const int64_t allocations = gAllocations.load(std::memory_order_relaxed) - before;
    benchmark::DoNotOptimize(rig.events);
    const double played = (double) samples / kRate;
    const double eventsPerSecond = (double) (rig.events - events0) / (played > 0 ? played : 1);
    char rest[96];
    std::snprintf(rest, sizeof rest, ", %lld heap allocations, %.0f events/s", (long long) allocations,
                  eventsPerSecond);
    state.SetLabel(realtid(played, wall) + rest);
    summaries().push_back({std::string(name) + "/" + std::to_string(length), blocks, allocations, eventsPerSecond,
                           wall > 0 ? played / wall : 0});
}

void EngineDefault(benchmark::State& state) { runEngine(state, defaultPatch(), "EngineDefault"); }
void EngineBusy(benchmark::State& state) { runEngine(state, busyPatch(), "EngineBusy"); }

} // namespace

int main(int argc, char** argv)
{
    // Each benchmark's own minimum time, unless the command line asks for one: set on a
    // benchmark, it would win over the flag.
    bool minTimeGiven = false;
    for (int i = 1; i < argc; ++i)
        minTimeGiven = minTimeGiven || std::strncmp(argv[i], "--benchmark_min_time", 20) == 0;
    const auto minTime = [minTimeGiven](benchmark::internal::Benchmark* b, double seconds) {
        if (!minTimeGiven) b->MinTime(seconds);
    };
    minTime(benchmark::RegisterBenchmark("MotorDefault", MotorDefault), 1.0);
    minTime(benchmark::RegisterBenchmark("MotorBusy", MotorBusy), 1.0);
    minTime(benchmark::RegisterBenchmark("EngineDefault", EngineDefault)->Arg(64)->Arg(512), 2.0);
    minTime(benchmark::RegisterBenchmark("EngineBusy", EngineBusy)->Arg(64)->Arg(512), 2.0);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The last run of each benchmark is the measured one.
    std::printf("\nWhole engine at 48 kHz, block length after the name (the last run of each):\n");
    std::vector<Summary> last;
    for (const Summary& s : summaries()) {
        bool found = false;
        for (Summary& l : last)
            if (l.name == s.name) l = s, found = true;
        if (!found) last.push_back(s);
    }
    for (const Summary& s : last)
        std::printf("  %-20s %8.0fx real time  %10lld blocks  %lld heap allocations  %.0f events/s\n", s.name.c_str(),
                    s.ratio, (long long) s.blocks, (long long) s.allocations, s.eventsPerSecond);
    return 0;
}
