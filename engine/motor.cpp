// The step motor's per-sample tick, channel values, start/stop, drift, generator and resets.

#include <cmath>
#include <cstring>

#include "engine/motor.h"

namespace tvinne {

namespace {

int32_t posMod(int32_t v, int32_t m) noexcept { return ((v % m) + m) % m; }

// sin of two arguments at once to within 1e-15 for |x| below 800,000, without a branch: the
// half turn found with pi in three parts (the first two of 33 bits, so that k times them is
// exact), then Taylor to the 19th power on it and the sign of the half turn. False where it
// does not hold.
using Par = double __attribute__((vector_size(16)));
using ParBitar = uint64_t __attribute__((vector_size(16)));

bool sinNara(double xa, double xb, double& sa, double& sb) noexcept
{
    if (!(std::fabs(xa) < 800000.0 && std::fabs(xb) < 800000.0))
        return false;
    constexpr double kPerPi = 3.18309886183790671538e-01;
    constexpr double kP1 = 3.14159265346825122833e+00;
    constexpr double kP2 = 1.21542010126079319532e-10;
    constexpr double kP3 = 4.04453249759190126308e-21;
    constexpr double kRunda = 0x1.8p52; // adding it rounds to a whole number in the low bits
    const Par x = {xa, xb};
    const Par hel = x * kPerPi + kRunda;
    const Par k = hel - kRunda;
    const Par r = ((x - k * kP1) - k * kP2) - k * kP3;
    const Par r2 = r * r;
    const Par v = r + r * r2 * (-1.0 / 6 + r2 * (1.0 / 120 + r2 * (-1.0 / 5040 + r2 * (1.0 / 362880
                      + r2 * (-1.0 / 39916800 + r2 * (1.0 / 6227020800.0 + r2 * (-1.0 / 1307674368000.0
                      + r2 * (1.0 / 355687428096000.0 + r2 * (-1.0 / 121645100408832000.0)))))))));
    ParBitar vb, hb;
    std::memcpy(&vb, &v, sizeof vb);
    std::memcpy(&hb, &hel, sizeof hb);
    vb ^= (hb & 1) << 63; // an odd half turn turns the sign
    Par s;
    std::memcpy(&s, &vb, sizeof s);
    sa = s[0];
    sb = s[1];
    return true;
}

} // namespace

float Motor::draw() noexcept
{
    uint64_t x = rng;
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    rng = x;
    return (float) ((double) (x >> 11) * 0x1p-52) - 1.0f;
}

float Motor::stegA(const Panel& p, int32_t s) const noexcept
{
    float v;
    if (p.mode < 3) {
        const int32_t i = posMod(s, 12);
        v = p.a[i] + creepA[i];
    } else {
        const int32_t i = posMod(s, 24);
        v = i < 12 ? p.a[i] + creepA[i] : p.b[i - 12] + creepB[i - 12];
    }
    float volts;
    if (v < 0.0f) volts = -1.0f;
    else if (v > 1.0f) volts = 1.0f;
    else volts = v + v - 1.0f;
    return p.range5 ? volts * 5.0f : volts;
}

float Motor::drift(const Panel& p, int32_t channel) const noexcept
{
    if (!(p.kall > 0.0f)) return 0.0f;
    const double t = elapsed;
    // Both channels, and the voices after the controllers, ask at the same moment: the
    // answers are kept for it.
    if (!(driftMemo.t == t)) {
        driftMemo.t = t;
        driftMemo.e = std::exp(-t / 30.0);
        driftMemo.has[0] = driftMemo.has[1] = false;
    }
    const bool memo = channel == 0 || channel == 1;
    if (memo && driftMemo.has[channel] && driftMemo.kall[channel] == p.kall) return driftMemo.value[channel];
    const double c = 1.37 * channel;
    const double e = driftMemo.e;
    const double x1 = 0.23 * t + c, x2 = 0.071 * t + 2.0 * c + 1.0, x3 = 1.9 * t + c, x4 = 0.61 * t + 3.1 * c;
    const auto varde = [e, &p](double s1, double s2, double s3, double s4) {
        const double slow = 0.25 * e * (0.6 * s1 + 0.4 * s2 + 1.0);
        const double fast = 0.015 * e * (0.5 * s3 + 0.5 * s4);
        return (float) ((slow + fast) * p.kall);
    };
    // Each step from the sines to the float never decreases as a sine grows, so where the value
    // is the same with every sine 1e-12 below and above its own (far more than the library's
    // sine and the one here differ), it is the library's value too; else the library decides.
    constexpr double kMarg = 1e-12;
    double s1, s2, s3, s4;
    float v = 0.0f;
    bool known = false;
    if (sinNara(x1, x2, s1, s2) && sinNara(x3, x4, s3, s4)) {
        v = varde(s1 - kMarg, s2 - kMarg, s3 - kMarg, s4 - kMarg);
        known = v == varde(s1 + kMarg, s2 + kMarg, s3 + kMarg, s4 + kMarg);
    }
    if (!known)
        v = varde(std::sin(x1), std::sin(x2), std::sin(x3), std::sin(x4));
    if (memo) {
        driftMemo.value[channel] = v;
        driftMemo.kall[channel] = p.kall;
        driftMemo.has[channel] = true;
    }
    return v;
}

void Motor::stoppa() noexcept
{
    tempoFactor = 1.0;
    phase = 0.0;
    step = startStep = advB = advC = 0;
    running = started = false;
    stepRequest = false;
    gateRemaining = 0;
    gearIdxB = gearIdxC = 0;
    triggerState = -1;
    gearFracB = gearFracC = 0.0;
}

void Motor::hem() noexcept
{
    for (int i = 0; i < 12; ++i) creepA[i] = creepB[i] = creepC[i] = creepTid[i] = 0.0f;
}

void Motor::nollstall() noexcept
{
    stoppa();
    gateLength = 0;
    outA = outB = voltsC = targetA = targetB = 0.0f;
    elapsed = 0.0;
    hem();
}

void Motor::startStop(const Panel& p) noexcept
{
    if (runType(p) == 0) return;
    tempoFactor = 1.0;
    phase = 0.0;
    step = startStep = advB = advC = 0;
    gateRemaining = 0;
    gearIdxB = gearIdxC = 0;
    triggerState = -1;
    gearFracB = gearFracC = 0.0;
    if (running) {
        running = started = false;
    } else {
        running = true;
        started = false;
    }
}

bool Motor::gear(bool geared, int32_t vaxel, int32_t langd, int32_t& idx, double frac,
                 int32_t& adv, bool stepped, bool fire, bool justStarted, bool req) noexcept
{
    if (!geared) return fire;
    const int32_t n = clampI(langd, 1, 12);
    idx = posMod(idx, n);
    if (stepped) adv = 0;
    if (!started) return false;
    if (triggerState > 0 && !fire) return false;
    double prog = (phase - triggerOffset) / (1.0 - triggerOffset);
    if (!(prog >= 0.0)) prog = 0.0;
    const double pos = prog * kVaxel[clampI(vaxel, 0, 8)] + frac + 1e-10;
    const int32_t moved = (int32_t) std::floor(pos);
    if (moved > adv && running) {
        idx = posMod(idx + moved - adv, n);
        adv = moved;
        return true;
    }
    return fire && (justStarted || frac < 1e-9 || req);
}

void Motor::openGate(const Panel& p) noexcept
{
    double r = stepHz(p);
    if (!p.gridMode && p.tidPa) {
        const double f = tidFaktor(p, step);
        r = r / (f > 0.05 ? f : 0.05);
    }
    const double t = r > 0.01 ? 1.0 / r : 100.0;
    double d;
    if (p.duty < 0.0f) d = 0.03;
    else if (p.duty > 1.0f) d = 0.03 + 0.93;
    else if (p.duty >= 0.0f) d = 0.03 + 0.93 * p.duty;
    else d = 0.03; // not a number
    // Taken left to right and truncated: the gate figures depend on it.
    const int64_t len = (int64_t) (t * d * sampleRate);
    gateLength = len < 1 ? 1 : len;
    gateRemaining = p.on[posMod(step, 12)] ? gateLength : 0;
}

bool Motor::tickFull(const Panel& p) noexcept
{
    const bool req = stepRequest;

    bool stepped = false;
    bool justStarted = false;

    if (!started) {
        if (running || req) {
            started = true;
            stepRequest = false;
            pendulumDir = 1;
            cycleCount = 0;
            const int32_t e = loopLength(p);
            // The start step may come from outside (a host-grid placement): keep it on the layout.
            int32_t s = posMod(startStep, layoutLength(p));
            if (p.direction == 1) s = (e - 1) - (s % e);
            step = s;
            startStep = 0;
            justStarted = true;
            const int32_t cable = cableOf(p, s);
            if (cable == 2) {
                stoppa();
                return false;
            }
            stepped = cable != 1 || framat(p);
        }
    } else {
        stepRequest = false;
        const double i0 = phaseInc;
        bool moved = false;
        if (req) {
            phase = 0.0;
            moved = framat(p);
        } else if (running) {
            phase += phaseInc;
            if (phase >= 0.9999999999) {
                phase = phase - 1.0 > 0.0 ? phase - 1.0 : 0.0;
                moved = framat(p);
            }
        }
        if (moved) {
            refresh(p);
            // The left-over phase belongs to the old step's rate.
            phase = phase * (phaseInc / i0);
            stepped = true;
        }
    }

    if (stepped) {
        refresh(p);
        triggerState = 1;
        if (req || p.gridMode) {
            triggerOffset = 0.0;
        } else {
            const double w = (step % 2 == 1) ? (double) p.swing * 0.44 : 0.0;
            const double l = p.slapPa ? (double) p.slap[posMod(step, 12)] * 0.45 : 0.0;
            const double sum = w + l;
            triggerOffset = sum >= 0.89 ? 0.89 : (sum > 0.0 ? sum : 0.0);
        }
    }

    const bool fire = triggerState > 0 && phase + 1e-10 >= triggerOffset;

    const bool gearedB = p.vaxelB != 0 && p.mode < 3;
    const bool gearedC = p.vaxelC != 0;
    const bool bStep = !gearedB ? fire : gear(gearedB, p.vaxelB, p.langdB, gearIdxB, gearFracB, advB, stepped, fire, justStarted, req);
    const bool cStep = !gearedC ? fire : gear(gearedC, p.vaxelC, p.langdC, gearIdxC, gearFracC, advC, stepped, fire, justStarted, req);
    bStepped = bStep;
    cStepped = cStep;

    if (bStep) {
        if (p.mode >= 3) {
            targetB = stegA(p, step);
        } else {
            const int32_t i = posMod(gearedB ? gearIdxB : step, 12);
            const float v = p.b[i] + creepB[i];
            float volts;
            if (v < 0.0f) volts = -1.0f;
            else if (v > 1.0f) volts = 1.0f;
            else volts = 2.0f * v - 1.0f;
            targetB = p.range5 ? volts * 5.0f : volts;
        }
        refresh(p);
    }
    if (cStep) {
        const int32_t j = posMod(gearedC ? gearIdxC : step, 12);
        const float v = p.c[j] + creepC[j];
        voltsC = v < 0.0f ? 0.0f : (v > 1.0f ? 5.0f : 5.0f * v);
        refresh(p);
    }
    if (fire) {
        triggerState = -1;
        targetA = stegA(p, step);
        refresh(p);
        openGate(p);
    } else if (gateRemaining > 0) {
        --gateRemaining;
    }

    // A channel at its target stays there; skipping the arithmetic then changes no bit.
    glides();
    return fire;
}

} // namespace tvinne
