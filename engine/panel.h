#pragma once
// The settings snapshot of one audio block and the engine's constant tables.

#include <cstdint>

namespace tvinne {

inline constexpr int32_t kSteps = 12;

// SYNK divisions: step length in beats.
inline constexpr double kSynkSlag[8] = {4.0, 2.0, 1.0, 0.5, 1.0 / 3.0, 0.25, 1.0 / 6.0, 0.125};
inline constexpr const char* kSynkNamn[8] = {"1/1", "1/2", "1/4", "1/8", "1/8T", "1/16", "1/16T", "1/32"};

// Gear ratios of rows B and C: positions moved per step of row A; 0 is locked to row A.
inline constexpr double kVaxel[9] = {1.0, 1.0, 0.75, 2.0 / 3.0, 0.5, 1.25, 4.0 / 3.0, 1.5, 2.0};
inline constexpr const char* kVaxelNamn[9] = {"LÅST", "1:1", "3:4", "2:3", "1:2", "5:4", "4:3", "3:2", "2:1"};

// Plain aggregate, copied by value every block. The initial values are those the processor
// constructs with; every field but bpm is rewritten before the engine first reads it.
struct Panel {
    bool gridMode = false;
    int32_t direction = 0;
    float swing = 0.0f;
    float a[12] = {};
    float b[12] = {};
    float c[12] = {};
    int32_t mode = 1;
    int32_t reset = 0;
    float speed = 0.5f;
    float lin = 0.0f;
    float x2 = 0.0f;
    float d2 = 0.0f;
    int32_t clockSource = 0;
    float clockDepth = 1.0f;
    bool fine = false;
    int32_t ctill = 0;
    float duty = 0.5f;
    float portA = 0.0f;
    float portB = 0.0f;
    bool range5 = true;
    float slap[12] = {};
    bool slapPa = false;
    bool on[12] = {true, true, true, true, true, true, true, true, true, true, true, true};
    int32_t k[12] = {};
    int32_t vaxelB = 0;
    int32_t vaxelC = 0;
    int32_t langdB = 12;
    int32_t langdC = 12;
    float kall = 0.0f;
    float tid[12] = {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f};
    bool tidPa = false;
    bool tidLas = true;
    float kryp = 0.0f;
    bool synk = true;
    double bpm = 120.0;
};

// SPEED to SYNK division 0..7; not-a-number gives 0.
int synkIndex(float speed) noexcept;

// The panel's values are limited where they become an index: these keep a field written from
// outside (a host-grid placement, a saved state) inside the rows.
inline int32_t clampI(int32_t v, int32_t lo, int32_t hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }
inline int32_t layoutLength(const Panel& p) noexcept { return p.mode >= 3 ? 24 : 12; }
inline int32_t loopLength(const Panel& p) noexcept
{
    const int32_t r = clampI(p.reset, 0, 12);
    return r <= 1 ? layoutLength(p) : r - 1;
}
inline int32_t runType(const Panel& p) noexcept { return clampI(p.mode, 0, 5) % 3; }
inline int32_t cableOf(const Panel& p, int32_t pos) noexcept
{
    const int32_t v = p.k[((pos % 12) + 12) % 12];
    return (v == 1 || v == 2) ? v : 0;
}

} // namespace tvinne
