// The modulation pass of a row-A trigger: two LFOs counted in steps, the Noise draw, the
// eleven inputs and the six patched modules, summed into the eight outputs. Depth 0 still
// counts as patched, so a Probability or Random module keeps its place in the order of draws.

#include <cmath>
#include <cstdint>

#include "engine/expansion.h"

namespace tvinne {

namespace {

constexpr double kPi = 3.14159265358979323846;

enum Input { InOff, InA, InB, InC, InAB, InLfo1, InLfo2, InNoise, InGate, InOdd, InRamp, kInputs };

enum Kind {
    Attenuate, Mixer, Invert, Slew, Compare, And, Or, Xor, SampleHold, Switch, Quantize, Divide, Multiply,
    Probability, Random
};

constexpr int kClock = 5; // the Out item that feeds the tempo target

float unit(float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// An LFO of L steps at step count n: phase 0 right after a reset, value 0.5 and rising.
float lfo(int64_t n, int32_t steps) noexcept
{
    const double x = (double) (n % steps);
    return (float) (0.5 + 0.5 * std::sin(2.0 * kPi * x / (double) steps));
}

} // namespace

void Expansion::moduler(const Motor& m, const Panel& p) noexcept
{
    for (float& v : modOut) v = 0.0f;

    const int64_t n = stepCount;
    const float range = p.range5 ? 5.0f : 1.0f;

    float in[kInputs];
    in[InOff] = 0.0f;
    in[InA] = unit(m.stegA(p, m.step) / (2.0f * range) + 0.5f);
    if (p.mode < 3) {
        const int32_t at = p.vaxelB != 0 ? m.gearIdxB : m.step;
        const int32_t j = ((at % 12) + 12) % 12;
        const float v = p.b[j] + m.creepB[j];
        const float bv = v < 0.0f ? -range : (v > 1.0f ? range : (2.0f * v - 1.0f) * range);
        in[InB] = unit(bv / (2.0f * range) + 0.5f);
    } else {
        in[InB] = in[InA];
    }
    in[InC] = unit(m.voltsC / 5.0f);
    in[InAB] = (in[InA] + in[InB]) * 0.5f;
    // The periods divide; one written below 1 plays as a single step.
    in[InLfo1] = lfo(n, djup(djupnr::lfo1Steg, 1, 128));
    in[InLfo2] = lfo(n, djup(djupnr::lfo2Steg, 1, 128));
    in[InNoise] = draw();
    in[InGate] = m.gateRemaining > 0 ? 1.0f : 0.0f;
    in[InOdd] = (float) (n % 2);
    in[InRamp] = (float) (n % 12) / 11.0f;

    for (int mod = 0; mod < 6; ++mod) {
        const int32_t* set = deep + djupnr::moduler + djupnr::kModulFalt * mod;
        const int32_t in1 = clampI(set[0], 0, kInputs - 1);
        const int32_t out = clampI(set[3], 0, 8);
        if (out == 0 || in1 == InOff) continue;

        float w = in[in1];
        const float f = in[clampI(set[1], 0, kInputs - 1)];
        const int32_t k = (int32_t) (6.0f * f) + 2;
        const bool even = n % 2 == 0;

        switch (clampI(set[2], 0, 14)) {
            case Attenuate: break;
            case Mixer: w = (w + f) * 0.5f; break;
            case Invert: w = 1.0f - w; break;
            case Slew: {
                const float s = modState[mod];
                w = s + (w - s) * (0.8f * f + 0.05f);
                modState[mod] = w;
                break;
            }
            case Compare: w = w > f ? 1.0f : 0.0f; break;
            case And: w = (w >= 0.5f && f >= 0.5f) ? 1.0f : 0.0f; break;
            case Or: w = (w >= 0.5f || f >= 0.5f) ? 1.0f : 0.0f; break;
            case Xor: w = ((w >= 0.5f) != (f >= 0.5f)) ? 1.0f : 0.0f; break;
            case SampleHold:
                if (n % k == 0) modState[mod] = w;
                else w = modState[mod];
                break;
            case Switch: w = even ? w : f; break;
            case Quantize: w = std::roundf(12.0f * w) / 12.0f; break;
            case Divide:
                if (out == kClock) w = -w * (float) std::log2((double) k) * 0.5f;
                else w = n % k == 0 ? w : 0.0f;
                break;
            case Multiply:
                if (out == kClock) w = w * (float) std::log2((double) k) * 0.5f;
                else w = std::fmod((float) k * w, 1.0f);
                break;
            case Probability: w = w > draw() ? 1.0f : 0.0f; break;
            case Random: w = w * draw(); break;
        }

        const float sum = modOut[out] + ((float) set[4] * w) / 100.0f;
        modOut[out] = sum < -1.0f ? -1.0f : (sum > 1.0f ? 1.0f : sum);
    }
}

} // namespace tvinne
