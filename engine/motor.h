#pragma once
// The step motor: clock, step counter, trigger and gate, gears, voltages with glide, creep.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/panel.h"
#include "engine/summa.h"

namespace tvinne {

struct Motor {
    double tempoFactor = 1.0;
    int32_t pendulumDir = 1;
    int32_t cycleCount = 0;
    bool bStepped = false;
    bool cStepped = false;
    float glideA = 1.0f;
    float glideB = 1.0f;
    double sampleRate = 48000.0;
    double phase = 0.0;
    int32_t step = 0;
    int32_t startStep = 0;
    int32_t advB = 0;
    int32_t advC = 0;
    double phaseInc = 1.0 / 6000.0;
    double triggerOffset = 0.0;
    bool running = false;
    bool started = false;
    bool stepRequest = false; // set and consumed on the audio thread only
    int64_t gateRemaining = 0;
    int64_t gateLength = 0;
    int64_t triggerState = -1;
    int32_t gearIdxB = 0;
    int32_t gearIdxC = 0;
    double gearFracB = 0.0;
    double gearFracC = 0.0;
    double elapsed = 0.0;
    float outA = 0.0f;
    float outB = 0.0f;
    float voltsC = 0.0f;
    float targetA = 0.0f;
    float targetB = 0.0f;
    float creepA[12] = {};
    float creepB[12] = {};
    float creepC[12] = {};
    float creepTid[12] = {};
    uint64_t rng = 0x9E3779B97F4A7C15ull;

    // One sample; true when row A triggers.
    bool tick(const Panel& p) noexcept
    {
        bStepped = cStepped = false;
        // The reciprocal is kept, not divided anew every sample; it is the same double either way.
        if (sampleRate != invRateOf) {
            invRateOf = sampleRate;
            invRate = 1.0 / sampleRate;
        }
        elapsed += invRate;
        // Most samples of a run: no request, the trigger fired, no gear moving inside the step and
        // the phase short of its wrap. Only the clock, the gate count and the glides move, with
        // the same arithmetic as the full tick.
        if (!stepRequest && triggerState <= 0) {
            if (started && running) {
                const double next = phase + phaseInc;
                if (next < 0.9999999999 && gearsStill(p, next)) {
                    phase = next;
                    if (gateRemaining > 0) --gateRemaining;
                    glides();
                    return false;
                }
            } else if (!running && gearsInPlace(p)) {
                // A standing motor without a request takes no step and its gears keep their
                // places: the same gate count and glides.
                if (gateRemaining > 0) --gateRemaining;
                glides();
                return false;
            }
        }
        return tickFull(p);
    }
    // Whether the next sample takes tick's quiet path, for a running motor but for the phase's
    // wrap, which quietSpan checks sample by sample.
    bool quiet(const Panel& p) const noexcept
    {
        if (stepRequest || triggerState > 0 || sampleRate != invRateOf) return false;
        return running ? started : gearsInPlace(p);
    }
    // Whether each geared row's place is inside its row already, where a tick would put it.
    bool gearsInPlace(const Panel& p) const noexcept
    {
        return (p.vaxelB == 0 || p.mode >= 3 || gearInPlace(gearIdxB, p.langdB))
               && (p.vaxelC == 0 || gearInPlace(gearIdxC, p.langdC));
    }
    // Whether neither geared row moves at phase ph: the gears' own arithmetic, without the move.
    bool gearsStill(const Panel& p, double ph) const noexcept
    {
        const bool gB = p.vaxelB != 0 && p.mode < 3;
        const bool gC = p.vaxelC != 0;
        if (!gB && !gC) return true;
        if ((gB && !gearInPlace(gearIdxB, p.langdB)) || (gC && !gearInPlace(gearIdxC, p.langdC))) return false;
        const double prog = gearProgress(ph);
        return !(gB && gearMoves(prog, kVaxel[clampI(p.vaxelB, 0, 8)], gearFracB, advB))
               && !(gC && gearMoves(prog, kVaxel[clampI(p.vaxelC, 0, 8)], gearFracC, advC));
    }
    // Up to `most` quiet samples in one go, where quiet() holds: the same additions in the same
    // order as that many ticks, stopping short of the sample whose phase wraps and after a
    // sample for which each() says no. Returns the samples advanced.
    template <class Each>
    int64_t quietSpan(const Panel& p, int64_t most, Each each) noexcept
    {
        const double inc = phaseInc;
        const double ir = invRate;
        double ph = phase;
        double el = elapsed;
        int64_t j = 0;
        const bool gB = p.vaxelB != 0 && p.mode < 3;
        const bool gC = p.vaxelC != 0;
        if (!running) {
            // Standing: no phase, no wrap, the gears in place.
            while (j < most) {
                el += ir;
                glides();
                ++j;
                if (!each()) break;
            }
        } else if (gB || gC) {
            if ((gB && !gearInPlace(gearIdxB, p.langdB)) || (gC && !gearInPlace(gearIdxC, p.langdC))) return 0;
            const double fB = kVaxel[clampI(p.vaxelB, 0, 8)];
            const double fC = kVaxel[clampI(p.vaxelC, 0, 8)];
            // Where the gears move, found once a step and move; the run stops short of it.
            const double first = ph + inc;
            double stop = 0.9999999999;
            const bool found = (!gB || edgeOf(edgeB, first, fB, gearFracB, advB, stop))
                               && (!gC || edgeOf(edgeC, first, fC, gearFracC, advC, stop));
            while (found && j < most) {
                const double next = ph + inc;
                if (!(next < stop)) break;
                ph = next;
                el += ir;
                glides();
                ++j;
                if (!each()) break;
            }
            while (!found && j < most) {
                const double next = ph + inc;
                if (!(next < 0.9999999999)) break;
                const double prog = gearProgress(next);
                if ((gB && gearMoves(prog, fB, gearFracB, advB)) || (gC && gearMoves(prog, fC, gearFracC, advC))) break;
                ph = next;
                el += ir;
                glides();
                ++j;
                if (!each()) break;
            }
        } else if (outA == targetA && outB == targetB) {
            while (j < most) {
                const double next = ph + inc;
                if (!(next < 0.9999999999)) break;
                ph = next;
                el += ir;
                ++j;
                if (!each()) break;
            }
        } else {
            while (j < most) {
                const double next = ph + inc;
                if (!(next < 0.9999999999)) break;
                ph = next;
                el += ir;
                glides();
                ++j;
                if (!each()) break;
            }
        }
        phase = ph;
        elapsed = el;
        if (gateRemaining > 0) gateRemaining = gateRemaining > j ? gateRemaining - j : 0;
        if (j > 0) bStepped = cStepped = false;
        return j;
    }
    // quietSpan with the block driver's bar clock for its each(): takt gains tInc every sample
    // of a running motor and the run ends after the sample that takes it to tLim or past; a
    // standing motor's bar clock stands with it. The sums go many at a time (summaUnder), to
    // the same bits, and the glides after them.
    int64_t quietRun(const Panel& p, int64_t most, double& takt, double tInc, double tLim) noexcept
    {
        if (!running) return stillRun(most);
        const auto each = [&takt, tInc, tLim] {
            takt += tInc;
            return !(takt >= tLim);
        };
        if (!std::isfinite(takt) || !std::isfinite(tInc))
            return quietSpan(p, most, each);
        double stop = 0.9999999999;
        const bool gB = p.vaxelB != 0 && p.mode < 3;
        const bool gC = p.vaxelC != 0;
        if (gB || gC) {
            if ((gB && !gearInPlace(gearIdxB, p.langdB)) || (gC && !gearInPlace(gearIdxC, p.langdC))) return 0;
            const double first = phase + phaseInc;
            if ((gB && !edgeOf(edgeB, first, kVaxel[clampI(p.vaxelB, 0, 8)], gearFracB, advB, stop))
                || (gC && !edgeOf(edgeC, first, kVaxel[clampI(p.vaxelC, 0, 8)], gearFracC, advC, stop)))
                return quietSpan(p, most, each);
        }
        double ph = phase;
        int64_t j = summaUnder(ph, phaseInc, stop, most, bandPhase);
        double t = takt;
        const int64_t jt = summaUnder(t, tInc, tLim, j, bandTakt);
        if (jt < j) {
            // The clock reaches its limit in sample jt + 1, the run's last.
            t = t + tInc;
            j = jt + 1;
            ph = phase;
            summaUnder(ph, phaseInc, stop, j, bandPhase);
        }
        double el = elapsed;
        summaUnder(el, invRate, std::numeric_limits<double>::infinity(), j, bandElapsed);
        glidesN(j);
        takt = t;
        phase = ph;
        elapsed = el;
        if (gateRemaining > 0) gateRemaining = gateRemaining > j ? gateRemaining - j : 0;
        if (j > 0) bStepped = cStepped = false;
        return j;
    }
    // Up to `most` quiet samples of a standing motor, where quiet() holds: only the drift clock,
    // the gate count and the glides move, with the arithmetic of as many ticks.
    int64_t stillRun(int64_t most) noexcept
    {
        if (most <= 0) return 0;
        double el = elapsed;
        const int64_t j = summaUnder(el, invRate, std::numeric_limits<double>::infinity(), most, bandElapsed);
        glidesN(j);
        elapsed = el;
        if (gateRemaining > 0) gateRemaining = gateRemaining > j ? gateRemaining - j : 0;
        if (j > 0) bStepped = cStepped = false;
        return j;
    }
    // Value of channel A for step s, in volts.
    float stegA(const Panel& p, int32_t s) const noexcept;
    void startStop(const Panel& p) noexcept;
    // Cold-start drift of channel 0 (A) or 1 (B), in volts.
    float drift(const Panel& p, int32_t channel) const noexcept;

    // Step rate and step time.
    double stepHz(const Panel& p) const noexcept;
    double tidFaktor(const Panel& p, int32_t s) const noexcept;
    void refresh(const Panel& p) noexcept;

    // Step advance; false when it stopped the motor.
    bool framat(const Panel& p) noexcept;
    void krypa(const Panel& p) noexcept;

    // A draw in [-1, 1) from the motor's xorshift64.
    float draw() noexcept;

    // The resets the block driver, framat and the tick apply.
    void stoppa() noexcept;     // stop: rewinds and ends the run
    void nollstall() noexcept;  // full reset: stop plus outputs, drift clock and creep
    void hem() noexcept;        // creep clear (HEM, and whenever a preset is applied)

private:
    bool tickFull(const Panel& p) noexcept;

    // One-pole glide; a channel at its target stays there, so skipping it then changes no bit.
    static float glide(float out, float target, float g) noexcept
    {
        const float n = (target - out) * g + out;
        if (n == out) return target; // converged: snap
        return g >= 1.0f ? target : n;
    }
    void glides() noexcept
    {
        if (outA != targetA) outA = glide(outA, targetA, glideA);
        if (outB != targetB) outB = glide(outB, targetB, glideB);
    }

    // n calls of glides(): the channels share no arithmetic with the clocks or each other, so
    // they go on their own, side by side while both move.
    void glidesN(int64_t n) noexcept
    {
        float a = outA, b = outB;
        const float ta = targetA, tb = targetB, ga = glideA, gb = glideB;
        int64_t i = 0;
        if (a != ta && b != tb && ga < 1.0f && gb < 1.0f) {
            // Until either snaps, a step of glide() is its sum alone.
            for (; i < n; ++i) {
                const float na = (ta - a) * ga + a;
                const float nb = (tb - b) * gb + b;
                if (na == a || nb == b) break;
                a = na;
                b = nb;
            }
        }
        for (; i < n && a != ta && b != tb; ++i) {
            a = glide(a, ta, ga);
            b = glide(b, tb, gb);
        }
        for (int64_t k = i; k < n && a != ta; ++k) a = glide(a, ta, ga);
        for (int64_t k = i; k < n && b != tb; ++k) b = glide(b, tb, gb);
        outA = a;
        outB = b;
    }

    // drift()'s answers at the drift clock's last reading, with the amount they were for.
    struct DriftMemo {
        double t = std::numeric_limits<double>::quiet_NaN();
        double e = 0.0;
        float value[2] = {};
        float kall[2] = {};
        bool has[2] = {};
    };
    mutable DriftMemo driftMemo;

    double invRate = 1.0 / 48000.0; // 1 / sampleRate, kept for the drift clock
    // quietRun's three clocks' grids.
    SummaBand bandPhase, bandTakt, bandElapsed;
    // refresh()'s glide coefficients and the knobs and rate they were made from.
    float glideKnobA = std::numeric_limits<float>::quiet_NaN(), glideKnobB = std::numeric_limits<float>::quiet_NaN();
    double glideRateA = 0.0, glideRateB = 0.0;
    float glideOfA = 1.0f, glideOfB = 1.0f;
    double invRateOf = 48000.0;

    double baseRate(const Panel& p) const noexcept;
    double modulate(const Panel& p, double r) const noexcept;
    // gear() in a sample that is no step and fires nothing, in three parts: its index already
    // inside the row, its progress through the step, and whether floor(pos) passes adv, which
    // for a whole adv is pos reaching adv + 1 (a pos past what an int holds converts to the
    // lowest int there, and moves nothing).
    static bool gearInPlace(int32_t idx, int32_t langd) noexcept { return idx >= 0 && idx < clampI(langd, 1, 12); }
    double gearProgress(double ph) const noexcept
    {
        const double prog = (ph - triggerOffset) / (1.0 - triggerOffset);
        return prog >= 0.0 ? prog : 0.0;
    }
    static bool gearMoves(double prog, double factor, double frac, int32_t adv) noexcept
    {
        const double pos = prog * factor + frac + 1e-10;
        return pos >= (double) adv + 1.0 && pos < 2147483648.0;
    }

    // The lowest phase from lo on at which a geared row moves. Every rounding is monotonic, so
    // whether the row moves at a phase is too (for a whole and not absurd frac and a positive
    // factor): a search over the doubles between lo and 1 finds the edge.
    struct GearEdge {
        double lo = 2.0; // none yet
        double triggerOffset = 0.0;
        double factor = 0.0;
        double frac = 0.0;
        int32_t adv = 0;
        double edge = 0.0;
    };
    GearEdge edgeB, edgeC;
    static uint64_t bitsOf(double x) noexcept
    {
        uint64_t u;
        std::memcpy(&u, &x, sizeof u);
        return u;
    }
    static double ofBits(uint64_t u) noexcept
    {
        double x;
        std::memcpy(&x, &u, sizeof x);
        return x;
    }
    // Lowers stop to the edge; false where no edge can be found and each sample must ask.
    // Inline for the edge already found this step; the search is out of line.
    bool edgeOf(GearEdge& e, double lo, double factor, double frac, int32_t adv, double& stop) const noexcept
    {
        if (!(lo >= 0.0 && lo <= 1.0 && factor > 0.0 && std::fabs(frac) < 1073741824.0
              && triggerOffset >= 0.0 && triggerOffset < 1.0))
            return false;
        if (!(e.lo <= lo && e.triggerOffset == triggerOffset && e.factor == factor && e.frac == frac && e.adv == adv))
            findEdge(e, lo, factor, frac, adv);
        if (e.edge < stop) stop = e.edge;
        return true;
    }
    [[gnu::noinline]] void findEdge(GearEdge& e, double lo, double factor, double frac, int32_t adv) const noexcept
    {
        const auto moves = [&](double ph) { return gearMoves(gearProgress(ph), factor, frac, adv); };
        double edge;
        if (!moves(1.0)) {
            edge = std::numeric_limits<double>::infinity();
        } else if (moves(lo)) {
            edge = lo;
        } else {
            uint64_t a = bitsOf(lo + 0.0), b = bitsOf(1.0); // a does not move, b does
            while (b - a > 1) {
                const uint64_t m = a + (b - a) / 2;
                if (moves(ofBits(m))) b = m;
                else a = m;
            }
            edge = ofBits(b);
        }
        e = {lo, triggerOffset, factor, frac, adv, edge};
    }
    bool gear(bool geared, int32_t vaxel, int32_t langd, int32_t& idx, double frac,
              int32_t& adv, bool stepped, bool fire, bool justStarted, bool req) noexcept;
    void gearAtStep(int32_t vaxel, int32_t langd, int32_t& idx, double& frac, int32_t adv) noexcept;
    void openGate(const Panel& p) noexcept;
};

} // namespace tvinne
