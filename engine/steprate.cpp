// Step rate, step time and the per-sample glide and phase increments.

#include <cmath>

#include "engine/motor.h"

namespace tvinne {

namespace {

// NaN-safe clamp: a rate that is not a number takes the lower bound.
double clampRate(double r, double lo, double hi) noexcept
{
    if (!(r >= lo)) return lo;
    return r > hi ? hi : r;
}

float clampF(float v, float lo, float hi) noexcept
{
    if (!(v >= lo)) return lo;
    return v > hi ? hi : v;
}

float glideCoefficient(float knob, double sampleRate) noexcept
{
    // Compared as the knob's own float, so a knob set to 0.001 means no glide.
    if (!(knob > 0.001f)) return 1.0f;
    const double t = knob;
    // -expm1 keeps the tiny coefficients of long glides exact where 1 - exp would cancel.
    return (float) -std::expm1(-1.0 / ((1.5 * t * t + 0.002) * sampleRate));
}

// 2^e of one TID knob with its creep: e is -1..1 from the knob, in single precision.
double stepFactor(float tid, float creep) noexcept
{
    const float v = tid + creep;
    float e;
    if (v < 0.0f) e = -1.0f;
    else if (v > 1.0f) e = 1.0f;
    else e = 2.0f * (v - 0.5f);
    return std::exp2((double) e);
}

} // namespace

int synkIndex(float speed) noexcept
{
    // floor() of a product from 0 to 7 is its whole part: no library call, the same index.
    const float f = speed * 8.0f;
    if (!(f >= 0.0f)) return 0;
    if (f >= 7.0f) return 7;
    return (int) f;
}

double Motor::baseRate(const Panel& p) const noexcept
{
    if (p.synk) return p.bpm / 60.0 / kSynkSlag[synkIndex(p.speed)];
    const float s = clampF(p.speed, 0.0f, 1.0f);
    return 0.25 * std::pow(120.0, (double) s);
}

double Motor::modulate(const Panel& p, double r) const noexcept
{
    float s;
    switch (p.clockSource) {
        case 1: s = targetA; break;
        case 2: s = targetB; break;
        case 3: s = p.fine ? targetA + targetB / 12.0f : targetA + targetB; break;
        default: s = voltsC; break;
    }
    const float u = clampF(s, 0.0f, 5.0f) * p.clockDepth;
    float lin = p.lin, x2 = p.x2, d2 = p.d2;
    if (p.ctill == 1) lin += u;
    else if (p.ctill == 2) x2 += u;
    else if (p.ctill == 3) d2 += u;
    r *= 1.0 + (double) clampF(lin, 0.0f, 10.0f) / 5.0;
    r *= std::exp2((double) clampF(x2, 0.0f, 10.0f));
    r /= std::exp2((double) clampF(d2, 0.0f, 10.0f));
    return clampRate(r, 0.01, 2000.0);
}

double Motor::stepHz(const Panel& p) const noexcept
{
    const double r = baseRate(p);
    if (p.gridMode) return r;
    return modulate(p, r);
}

double Motor::tidFaktor(const Panel& p, int32_t s) const noexcept
{
    if (!p.tidPa) return 1.0;
    const int32_t i = ((s % 12) + 12) % 12;
    const double f = stepFactor(p.tid[i], creepTid[i]);
    if (!p.tidLas) return f;

    const int32_t r = clampI(p.reset, 0, 12);
    const int32_t n = r <= 1 ? 12 : r - 1;
    int32_t count = 0;
    double sum = 0.0;
    for (int32_t j = 0; j < n; ++j) {
        const int32_t cable = cableOf(p, j);
        if (cable == 2) break;
        if (cable == 1) continue;
        ++count;
        sum += stepFactor(p.tid[j], creepTid[j]);
    }
    return f * count / (sum > 0.001 ? sum : 0.001);
}

void Motor::refresh(const Panel& p) noexcept
{
    // The coefficients move only with their knobs and the rate: a library call each, kept.
    if (!(p.portA == glideKnobA && sampleRate == glideRateA)) {
        glideKnobA = p.portA;
        glideRateA = sampleRate;
        glideOfA = glideCoefficient(p.portA, sampleRate);
    }
    if (!(p.portB == glideKnobB && sampleRate == glideRateB)) {
        glideKnobB = p.portB;
        glideRateB = sampleRate;
        glideOfB = glideCoefficient(p.portB, sampleRate);
    }
    glideA = glideOfA;
    glideB = glideOfB;

    double r = baseRate(p);
    if (!p.gridMode) {
        r = modulate(p, r);
        if (p.tidPa) {
            const double f = tidFaktor(p, step);
            r /= (f > 0.05 ? f : 0.05);
        }
        r *= tempoFactor;
    }
    phaseInc = clampRate(r, 0.005, 2000.0) / sampleRate;
}

} // namespace tvinne
