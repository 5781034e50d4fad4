// Transport, DAW grid and memory chain: whether the motor starts, stops, restarts or moves in
// this block, where it stands on the host's grid, and the bar lines that walk the chain of
// memories (the bar clock itself runs in the block driver's sample loop).

#include <cmath>

#include "plugin/processor.h"

namespace {

using tvinne::Panel;

// The steps a pass through the row plays, in walk order: up to the first step wired to RESET IN
// or START/STOP IN, without the steps wired to STEP IN.
int spelbara(const Panel& p, int32_t* steg) noexcept
{
    const int langd = p.mode >= 3 ? 24 : 12;
    int antal = 0;
    for (int i = 0; i < langd; ++i) {
        const int s = i % 12;
        if ((p.reset >= 2 && s == p.reset - 1) || p.k[s] == 2)
            break;
        if (p.k[s] == 1)
            continue;
        steg[antal++] = i;
    }
    return antal;
}

double inom(double v, double lo, double hi) noexcept { return v < lo ? lo : (v > hi ? hi : v); }

} // namespace

Transport TvinneProcessor::transport(const Spelhuvud& ph, const Blockvarden& u, int klockHandelse, int32_t forraMode,
                                     bool forraGrid, float forraSpeed) noexcept
{
    const int32_t* d = performance.deep;
    Transport t;

    // 1, 2. Following the host, and whether it moved under us.
    const bool foljer = d[tvinne::djupnr::klockaIn] == 0 && ph.harPosition && u.vard;
    const bool spelar = foljer && ph.spelar;
    bool flyttad = false;
    if (spelar) {
        panel.gridMode = panel.synk && d[tvinne::djupnr::dawRutnat] != 0 && panel.mode % 3 != 0;
        flyttad = ph.giltig && expectedPpqValid && std::fabs(ph.ppq - expectedPpq) > 0.05;
    } else {
        panel.gridMode = false;
    }

    // 3. Requests and changes.
    const bool reset = taBegaran(resetPressed);
    const bool resync = taBegaran(resyncRequested);
    const bool modeAndrad = panel.mode != forraMode;
    const bool gridAndrad = panel.gridMode
        && (!forraGrid || tvinne::synkIndex(panel.speed) != tvinne::synkIndex(forraSpeed));
    const bool startStop = taBegaran(startStopPressed);
    const bool gick = motor.running;

    // 4.
    t.restart = resync || reset || modeAndrad || gridAndrad;

    bool handelse = false;
    if (spelar) {
        // 5. A playing host.
        if (!hostWasPlaying || flyttad || resync || modeAndrad || gridAndrad) {
            motor.stoppa();
            motor.startStop(panel);
            if (!reset && ph.giltig && panel.synk && panel.mode % 3 == 1)
                lokalisera(ph.ppq);
            handelse = true;
        } else if (reset) {
            motor.stoppa();
            if (gick)
                motor.startStop(panel);
            handelse = true;
        }
    } else if (foljer && hostWasPlaying) {
        // 6. The host has just stopped: the motor stays stopped whatever else asks.
        motor.stoppa();
        handelse = true;
    } else if (resync || reset || modeAndrad) {
        motor.stoppa();
        if (gick)
            motor.startStop(panel);
        handelse = true;
    }

    // 7. START / STOP.
    if (startStop) {
        if (gick)
            motor.stoppa();
        else if (panel.mode % 3 != 0) {
            if (!motor.running)
                motor.startStop(panel);
        } else
            motor.stoppa();
        handelse = true;
    }

    // 8. The clock port.
    if (klockHandelse == -1) {
        motor.stoppa();
        handelse = true;
    } else if (klockHandelse == 1) {
        motor.stoppa();
        motor.startStop(panel);
        handelse = true;
    }

    // 9. A new beginning for the bars and the chain.
    t.event = handelse;
    if (handelse) {
        barPending = false;
        performance.barClock = foljer && ph.giltig && !reset && ph.ppq > 0.0 ? std::fmod(ph.ppq, 4.0) : 0.0;
        performance.bar = 0;
        performance.chainPos = 0;
        performance.heldToBar = false;
        std::fill(std::begin(engine.heldNotes), std::end(engine.heldNotes), 0);
    }
    return t;
}

int32_t TvinneProcessor::valjMinne(bool vidTakt) noexcept
{
    const int32_t* d = performance.deep;
    tvinne::Performance& pf = performance;
    const int32_t kedja = tvinne::clampI(d[tvinne::djupnr::kedja], 0, tvinne::djupnr::kKedjePlatser);
    const int32_t takter = d[tvinne::djupnr::takter] < 1 ? 1 : d[tvinne::djupnr::takter];
    int32_t minne;
    if (vidTakt && ++pf.bar % takter == 0) {
        if (kedja > 0) {
            pf.chainPos = (pf.chainPos + 1) % kedja;
            minne = d[tvinne::djupnr::kedjePlats + pf.chainPos % kedja];
        } else {
            pf.chainPos = 0;
            minne = d[tvinne::djupnr::minne];
        }
    } else if (kedja > 0) {
        minne = d[tvinne::djupnr::kedjePlats + pf.chainPos % kedja];
    } else {
        pf.chainPos = 0;
        minne = d[tvinne::djupnr::minne];
    }
    // An empty memory plays the panel.
    if (minne < 1 || minne > tvinne::kMemories || pf.memory[minne - 1].length.load() == 0)
        return 0;
    return minne;
}

void TvinneProcessor::minnesKedja(const Spelhuvud& ph, Transport& t) noexcept
{
    tvinne::Performance& pf = performance;
    pf.base = panel;

    // While the motor runs, the memory in play changes only at bar lines.
    if (!t.event && pf.heldToBar && !barPending && motor.running) {
        t.skipLock = !ph.giltig;
        return;
    }

    const int32_t minne = valjMinne(barPending);
    const bool andrad = minne != pf.active;
    pf.active = minne;
    pf.uiMemory.store(minne);
    pf.heldToBar = motor.running;
    barPending = false;

    if (!t.event && andrad) {
        t.event = true;
        t.skipLock = true;
        if (motor.running) {
            motor.stoppa();
            motor.startStop(panel);
        }
    } else {
        t.event = t.event || andrad;
        t.skipLock = andrad || t.event || !ph.giltig;
    }
}

void TvinneProcessor::lokalisera(double ppq) noexcept
{
    // Steps per beat: the sync division, or the rate row C drives the clock at.
    const double perSlag = panel.ctill == 0 ? 1.0 / tvinne::kSynkSlag[tvinne::synkIndex(panel.speed)]
                                            : motor.stepHz(panel) * 60.0 / panel.bpm;
    const double x = ppq * perSlag;
    if (!std::isfinite(x))
        return;

    int32_t steg[24];
    double vikt[24];
    const int antal = spelbara(panel, steg);
    if (antal == 0)
        return;
    const bool tid = panel.tidPa && !panel.gridMode;
    double total = 0.0;
    for (int j = 0; j < antal; ++j) {
        vikt[j] = tid ? motor.tidFaktor(panel, steg[j]) : 1.0;
        total += vikt[j];
    }

    double r = std::fmod(x, total);
    if (r < 0.0)
        r += total;
    double spelade = std::floor(x / total) * antal;
    if (total - r < 1e-9) {
        spelade += antal;
        motor.startStep = steg[0];
        motor.phase = 0.0;
    } else {
        for (int j = 0; j < antal; ++j) {
            motor.startStep = steg[j];
            if (r < vikt[j] - 1e-10 || j == antal - 1) {
                motor.phase = inom(r / vikt[j], 0.0, 0.999999);
                break;
            }
            r -= vikt[j];
            spelade += 1.0;
        }
    }

    // Rows B and C stand where their gears have carried them over the steps played.
    const auto vaxel = [spelade](int32_t v, int32_t langd, int32_t& idx, double& frac) {
        const double l = double(langd);
        double g = std::fmod(spelade * tvinne::kVaxel[v], l);
        if (!std::isfinite(g))
            return;
        if (g < 0.0)
            g += l;
        idx = int32_t(g + 1e-9) % langd;
        frac = g - std::floor(g);
    };
    vaxel(tvinne::clampI(panel.vaxelB, 0, 8), tvinne::clampI(panel.langdB, 1, 12), motor.gearIdxB, motor.gearFracB);
    vaxel(tvinne::clampI(panel.vaxelC, 0, 8), tvinne::clampI(panel.langdC, 1, 12), motor.gearIdxC, motor.gearFracC);
}

void TvinneProcessor::rutnatsLas(const Spelhuvud& ph) noexcept
{
    if (!motor.started || !motor.running || !panel.gridMode || !std::isfinite(ph.ppq))
        return;
    const double x = ph.ppq / tvinne::kSynkSlag[tvinne::synkIndex(panel.speed)];

    if (!panel.tidPa) {
        // The smallest move that puts the next sample on the host's grid; the step stays.
        motor.phase = motor.phase + std::remainder(x - (motor.phase + motor.phaseInc), 1.0);
        return;
    }
    if (motor.triggerState > 0 || !std::isfinite(x))
        return;
    int32_t steg[24];
    const int antal = spelbara(panel, steg);
    if (antal == 0)
        return;
    double r = std::fmod(x, double(antal));
    if (r < 0.0)
        r += antal;
    int j = 0;
    while (r >= 1.0 - 1e-10 && j < antal - 1) {
        r -= 1.0;
        ++j;
    }
    r = inom(r, 0.0, 0.999999);
    if (motor.step == steg[j])
        motor.phase = inom(r - motor.phaseInc, 0.0, 0.999999);
}

void TvinneProcessor::taktsteg(int i, Emit& emit, bool flooded) noexcept
{
    tvinne::Performance& pf = performance;
    barPending = false;
    const int32_t minne = valjMinne(true);
    pf.uiMemory.store(minne);
    pf.heldToBar = true;
    if (minne == pf.active) {
        const int32_t takter = pf.deep[tvinne::djupnr::takter] < 1 ? 1 : pf.deep[tvinne::djupnr::takter];
        engine.variationBoost = pf.bar % takter == 0 ? float(pf.deep[tvinne::djupnr::variation]) : 0.0f;
        return;
    }
    // Another memory from this sample on: its notes start with a fresh motor and engine.
    pf.active = minne;
    if (!flooded)
        engine.flush(i, emit);
    motor.stoppa();
    pf.render(panel, engine);
    motor.startStop(panel);
    engine.reset();
    motor.refresh(panel);
}
