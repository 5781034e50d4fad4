// Step advance: directions, the RESET cable, STEP IN and START/STOP IN cables, one-shot ends,
// creep at the loop wrap and the gear positions at each step change.

#include <cmath>

#include "engine/motor.h"

namespace tvinne {

namespace {

// Moves the motor to its next step. framat proposes a candidate from the direction, lets the RESET
// position and the step's cable redirect, skip or refuse it, and writes step only once one is
// accepted; otherwise it stops the motor and returns false. When an accepted step closes a loop
// the creep offsets take a random walk, and then both gears move on. Creep and the random
// directions draw from the same generator, so the order of draws matters.
int32_t posMod(int32_t v, int32_t m) noexcept { return ((v % m) + m) % m; }

void creepWalk(Motor& m, float* w, float kryp, float s, float lim) noexcept
{
    const float step = kryp * s;
    const float hi = kryp * lim;
    const float lo = -hi;
    for (int i = 0; i < 12; ++i) {
        const float u = m.draw();
        // The 0.93 pulls each offset back toward zero, so the walk does not settle at its limits.
        float v = u * step + w[i] * 0.93f;
        if (v < lo) v = lo;
        if (v > hi) v = hi;
        w[i] = v;
    }
}

} // namespace

void Motor::krypa(const Panel& p) noexcept
{
    if (!(p.kryp > 0.0f)) return;
    // Row A turns an offset into volts times 2, or times 10 in the 5 V range; with kryp at 1 both
    // limits come to 0.02 V.
    creepWalk(*this, creepA, p.kryp, p.range5 ? 0.0006f : 0.003f, p.range5 ? 0.002f : 0.01f);
    creepWalk(*this, creepB, p.kryp, 0.014f, 0.045f);
    creepWalk(*this, creepC, p.kryp, 0.025f, 0.08f);
    creepWalk(*this, creepTid, p.kryp, 0.04f, 0.15f);
}

void Motor::gearAtStep(int32_t vaxel, int32_t langd, int32_t& idx, double& frac, int32_t adv) noexcept
{
    if (vaxel <= 0) return;
    const double r = kVaxel[vaxel < 8 ? vaxel : 8];
    const int32_t n = clampI(langd, 1, 12);
    const double s = r + frac;
    // With a ratio of 1.5 the index moves 1 and carries 0.5, then moves 2 and carries 0. The 1e-9
    // counts a sum just under a whole number as whole, and adv takes off the moves gear already
    // made inside the old step.
    const int32_t a = (int32_t) std::floor(s + 1e-9);
    idx = posMod(3 * n + idx + a - adv, n);
    frac = s - a > 0.0 ? s - a : 0.0;
}

bool Motor::framat(const Panel& p) noexcept
{
    const int32_t old = step;
    const int32_t len = layoutLength(p);
    const int32_t e = loopLength(p);
    const int32_t resetStep = clampI(p.reset, 0, 12);
    const bool oneShot = runType(p) == 2;
    const int32_t dir = p.direction;
    int32_t n = step;
    int32_t budget = 25;

    for (;;) {
        int32_t cand = 0;
        bool atStart = false; // the candidate is position 0 with its own cable, past the reset rule
        if (dir == 0) {
            cand = n + 1;
            if (cand >= len) {
                if (oneShot && running) break;
                cand = 0;
                atStart = true;
            }
        } else {
            ++cycleCount;
            // The start step is not counted but skipped candidates are: with e at 8, the eighth
            // candidate ends the run.
            if (cycleCount >= e && oneShot && running) break;
            if (e == 1) {
                cand = 0;
                atStart = true;
            } else if (dir == 1) {
                cand = (n + e - 1) % e;
            } else if (dir == 2) {
                const int32_t f = e - 1;
                if (n >= f) {
                    pendulumDir = -1;
                    cand = n - 1;
                } else if (n > 0) {
                    cand = n + pendulumDir;
                } else {
                    pendulumDir = 1;
                    cand = n + 1;
                }
                if (cand < 0) {
                    cand = 0;
                    atStart = true;
                } else if (cand > f) {
                    cand = f;
                }
            } else if (dir == 3) {
                const float u = draw();
                const float x = (u + 1.0f) * 0.5f * (float) e;
                cand = (int32_t) x;
                if (!(x >= 0.0f)) {
                    cand = 0;
                    atStart = true;
                } else if (cand > e - 1) {
                    // A draw can round up to exactly 1, which makes x equal e.
                    cand = e - 1;
                }
            } else {
                const float u = draw();
                cand = u < 0.0f ? (n + e - 1) % e : (n + e + 1) % e;
            }
        }

        if (!atStart && resetStep >= 2 && cand % 12 == resetStep - 1) {
            if (oneShot && running) break;
            cand = 0;
        }

        const int32_t cable = cableOf(p, cand);
        if (cable == 2) break;
        if (cable == 1) {
            // The 25th skip gives up, so a layout where every step is skipped cannot loop for
            // ever.
            if (--budget == 0) break;
            n = cand;
            continue;
        }

        step = cand;
        const bool wrapped = dir == 0 ? step <= old : cycleCount % e == 0;
        if (wrapped) krypa(p);
        gearAtStep(p.vaxelB, p.langdB, gearIdxB, gearFracB, advB);
        gearAtStep(p.vaxelC, p.langdC, gearIdxC, gearFracC, advC);
        return true;
    }

    stoppa();
    return false;
}

} // namespace tvinne
