// The mechanics of a row-A trigger: cycles, mutation, recall and rebirth, permission to sound,
// the ratchet count and the tempo path that feeds the motor. Every random decision takes its
// draw in a fixed order, so one Seed and one run of settings give one performance.

#include <cmath>

#include "engine/expansion.h"

namespace tvinne {

Expansion::Expansion() noexcept
{
    for (int i = 0; i < kDeepCount; ++i) deep[i] = spec(i).def;
}

float Expansion::draw() noexcept
{
    uint32_t x = rng;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    rng = x;
    return (float) (x >> 8) * 0x1p-24f;
}

void Expansion::reset() noexcept
{
    ratchets = 1;
    stepCount = cycle = 0;
    tempoFactor = 1.0f;
    // A state of 0 would stay 0 for ever; a Seed written as 0 plays as the default Seed 1.
    rng = (uint32_t) deep[djupnr::fro];
    if (rng == 0) rng = 1;
    for (float& v : modOut) v = 0.0f;
    for (float& v : modState) v = 0.0f;
    for (int i = 0; i < 12; ++i) {
        allowed[i] = true;
        mutation[i] = savedMutation[i] = 0;
    }
}

void Expansion::utlosning(Motor& m, const Panel& p) noexcept
{
    const int64_t n = stepCount;
    const int32_t s = ((m.step % 12) + 12) % 12;

    // Cycles: the loop the RESET cable sets, or the whole layout.
    const int32_t r = clampI(p.reset, 0, 12);
    const int64_t len = r <= 1 ? (p.mode < 3 ? 12 : 24) : r - 1;
    cycle = n / len;
    if (n % len == 0) {
        bool recalled = false;
        if (deep[djupnr::minnesfel] != 0) {
            const float u = draw();
            if ((float) deep[djupnr::minnesfel] > u * 100.0f) {
                for (int i = 0; i < 12; ++i) mutation[i] = savedMutation[i];
                recalled = true;
            }
        }
        if (!recalled) {
            for (int i = 0; i < 12; ++i) savedMutation[i] = mutation[i];
            for (int i = 0; i < 12; ++i) {
                if (deep[djupnr::sparr + i] != 0) continue;
                const float u1 = draw();
                if ((float) deep[djupnr::mutation] + variationBoost > u1 * 100.0f) {
                    const float u2 = draw();
                    mutation[i] = clampI(mutation[i] + (u2 < 0.5f ? -2 : 2), -12, 12);
                }
            }
        }
        // A negative Rebirth has no meaning; it is off like 0.
        const int32_t rebirth = djup(djupnr::aterfodelse, 0, 64);
        if (rebirth != 0 && cycle > 0 && cycle % rebirth == 0)
            for (int i = 0; i < 12; ++i) mutation[i] = 0;
    }

    moduler(m, p);

    const float f = draw() * 400.0f;
    const float c = draw() * 200.0f;

    for (int i = 0; i < 12; ++i) {
        // Every N divides; one written as 0 counts as 1.
        const int32_t every = djup(djupnr::vartVarv + i, 1, 16);
        if ((cycle + 1) % every != 0) {
            allowed[i] = false;
            continue;
        }
        const float u = draw();
        float pc = (float) deep[djupnr::chans + i] + modOut[3] * 100.0f;
        pc = pc < 0.0f ? 0.0f : (pc > 100.0f ? 100.0f : pc);
        allowed[i] = pc > u * 100.0f;
    }

    if ((float) deep[djupnr::glapp] * 0.5f > c) {
        for (bool& a : allowed) a = false;
    } else if (navBehaviour == 2 && n % 4 != 0) {
        for (bool& a : allowed) a = false;
    }

    const int32_t extra = (int32_t) std::lroundf(7.0f * modOut[4]) + ((float) deep[djupnr::glapp] > c ? 1 : 0) + (navBehaviour == 4 ? 1 : 0);
    ratchets = clampI(djup(djupnr::studs + s, 1, 8) + extra, 1, 8);

    float g = exp2f(2.0f * modOut[5]);
    if ((float) deep[djupnr::tvinnbrott] > f) {
        const float u = draw();
        g = u < 0.5f ? g * 0.5f : g * 2.0f;
    }
    if (navBehaviour == 5) g = g * 0.5f;

    const float prev = (deep[djupnr::svanghjul] != 0 && n == 0) ? 0.25f : tempoFactor;
    stepCount = n + 1;
    tempoFactor = prev + (g - prev) * (1.0f - ((float) deep[djupnr::svanghjul] * 0.95f) / 100.0f);
    m.tempoFactor = (double) tempoFactor;
    m.refresh(p);
}

} // namespace tvinne
