// The engine's sample: motor, gate ends and ratchet repeats, the trigger stage, and the notes
// that the stepping rows start, with their pitch, velocity, channel, gate and ratchets.

#include <cmath>
#include <cstdint>
#include <limits>

#include "engine/midiengine.h"

namespace tvinne {

struct MidiEngine::Ljud {
    const Panel& p;
    double sampleRate;
    int64_t cap;
};

namespace {

int32_t mod12(int32_t v) noexcept { return ((v % 12) + 12) % 12; }

} // namespace

void MidiEngine::freeSlot(int slot) noexcept
{
    voices[slot] = Voice{};
    occupied &= ~(1u << slot);
}

void MidiEngine::tick(Motor& m, const Panel& p, double sampleRate, Utskick& ut) noexcept
{
    const bool wasRunning = m.running;
    const bool fire = m.tick(p);
    if (wasRunning && !m.running) {
        flush(ut);
        return;
    }
    if (navMute) return;

    const int64_t cap = p.gridMode && deep[djupnr::maxnot] != 0 ? gateCap(m) : std::numeric_limits<int64_t>::max();
    if (occupied != 0) upkeep(m, fire, cap, ut);

    if (fire || m.bStepped || m.cStepped) {
        stepSample(m, p, sampleRate, fire, cap, ut);
        return;
    }
    if (!armed) return;
    // Portamento belongs to every armed sample, but run again on what it read last time it sends
    // nothing and changes nothing. What it reads moves only with the motor's step, which swing
    // and slap carry over the boundary ahead of the trigger; with a block's settings, whose first
    // sample forgets the step; and with a memory switched at a bar line, which flushes, so the
    // next armed sample is a step.
    if (m.step != portaStep) portamento(m, p, ut);
    schedule(m, p, ut);
}

int64_t MidiEngine::quietBound(const Motor& m, const Panel& p, int64_t most) noexcept
{
    if (most <= 0 || !m.quiet(p)) return 0;
    if (navMute) return most;
    int64_t k = most;
    if (armed) {
        // Portamento must have read this step, and the controllers wait for their 64th sample
        // or, under C DUTY, the gate's edge. Asked first: a run that ended for the controllers
        // is followed by their sample, which needs no look at the voices.
        if (m.step != portaStep) return 0;
        if (ccStill && (m.step != ccStep || m.gearIdxB != ccGearB || m.gearIdxC != ccGearC)) ccStill = false;
        if (!ccStill && 63 - ccCounter < k) k = 63 - ccCounter;
        if (gateC) {
            const bool g = m.gateRemaining > 0;
            if (g != lastGate) return 0;
            if (g && m.gateRemaining - 1 < k) k = m.gateRemaining - 1;
        }
        if (k <= 0) return 0;
    }
    if (occupied != 0) {
        const int64_t cap = p.gridMode && deep[djupnr::maxnot] != 0 ? gateCap(m) : std::numeric_limits<int64_t>::max();
        for (uint32_t bits = occupied; bits != 0; bits &= bits - 1) {
            const Voice& v = voices[__builtin_ctz(bits)];
            if (v.sounding) {
                // The gate ends at its last count or where the grid's share runs out.
                const int64_t used = v.gateLength - v.gateLeft;
                if (used < 0) return 0;
                if (v.gateLeft - 1 < k) k = v.gateLeft - 1;
                if (cap - 1 - used < k) k = cap - 1 - used;
            }
            if (v.ratchetsLeft != 0) {
                // Taking 1 from a whole-or-more double below 2^52 is exact, so the countdown
                // stays above the strike's threshold for its whole part less one.
                const double x = v.ratchetCountdown;
                if (!(x >= 1.0 && x < 0x1p52)) return 0;
                if ((int64_t) x - 1 < k) k = (int64_t) x - 1;
            }
            if (k <= 0) return 0;
        }
    }
    return k > 0 ? k : 0;
}

void MidiEngine::passQuiet(const Motor& m, int64_t j) noexcept
{
    if (navMute) return;
    for (uint32_t bits = occupied; bits != 0; bits &= bits - 1) {
        Voice& v = voices[__builtin_ctz(bits)];
        if (v.sounding) v.gateLeft -= j;
        // Exact, as each of the j single steps would be (see quietBound).
        if (v.ratchetsLeft != 0) v.ratchetCountdown -= (double) j;
    }
    if (armed) {
        // Each 64th sample resets the count, as schedule() would.
        ccCounter = ccStill ? (int32_t) ((ccCounter + j) % 64) : ccCounter + (int32_t) j;
        lastGate = m.gateRemaining > 0;
    }
}

void MidiEngine::newGateCap(const Motor& m) noexcept
{
    capOffset = m.triggerOffset;
    capInc = m.phaseInc;
    capShare = deep[djupnr::maxnot];
    const double c = (1.0 - m.triggerOffset) / m.phaseInc * (double) deep[djupnr::maxnot] / 100.0;
    capValue = c >= 1.0 ? (c < 9.0e18 ? (int64_t) c : std::numeric_limits<int64_t>::max()) : 1;
}

void MidiEngine::stepSample(Motor& m, const Panel& p, double sampleRate, bool fire, int64_t cap, Utskick& ut) noexcept
{
    armed = true;
    if (fire) utlosning(m, p);
    portamento(m, p, ut);
    stepNotes(m, Ljud{p, sampleRate, cap}, fire, ut);
    lastGate = m.gateRemaining > 0;
    ccCounter = 0;
    controllers(m, p, ut);
}

void MidiEngine::upkeep(const Motor& m, bool fire, int64_t cap, Utskick& ut) noexcept
{
    // Only the occupied slots, in slot order; upkeep frees slots but never fills one.
    for (uint32_t bits = occupied; bits != 0; bits &= bits - 1) {
        const int slot = __builtin_ctz(bits);
        Voice& v = voices[slot];
        // Only a sounding note has a gate to end; a slot waiting for its next strike sends nothing.
        if (v.sounding) {
            --v.gateLeft;
            if (v.gateLeft <= 0 || v.gateLength - v.gateLeft >= cap) {
                ut.noteOff(v.channel, v.note);
                v.sounding = false;
                if (v.ratchetsLeft == 0) {
                    freeSlot(slot);
                    continue;
                }
            }
        }
        const bool rowSteps = slot == 1 ? m.bStepped : slot == 2 ? m.cStepped : slot == 3 ? (fire || m.bStepped) : fire;
        if (rowSteps || v.ratchetsLeft == 0) continue;
        v.ratchetCountdown -= 1.0;
        if (v.ratchetCountdown > 1e-8) continue;
        if (v.sounding) ut.noteOff(v.channel, v.note);
        ut.noteOn(v.channel, v.note, v.velocity);
        v.sounding = true;
        v.ratchetCountdown += v.ratchetInterval;
        --v.ratchetsLeft;
        v.gateLeft = v.gateLength;
    }
}

void MidiEngine::releaseVoice(int slot, Utskick& ut) noexcept
{
    if (slot < 0 || slot >= kVoices) return;
    Voice& v = voices[slot];
    if (v.note < 0) return;
    if (v.sounding) ut.noteOff(v.channel, v.note);
    freeSlot(slot);
}

int32_t MidiEngine::resolveChannel(int32_t position, int i) const noexcept
{
    const int32_t ofStep = deep[djupnr::stegKanal + mod12(position)];
    if (ofStep != 0) return clampI(ofStep, 1, 16);
    const int32_t ofOutput = deep[djupnr::utKanal + i];
    if (ofOutput != 0) return clampI(ofOutput, 1, 16);
    return clampI(channel, 1, 16);
}

void MidiEngine::startNote(const Ljud& l, int slot, int32_t note, int32_t ch, int32_t step, int32_t velocity,
                           double stepLength, int32_t ratchetCount, bool isTrigger, Utskick& ut) noexcept
{
    if (note >= 0) {
        // One note number on one channel lives in one slot only: the later note takes it over.
        for (int j = 0; j < kVoices; ++j) {
            Voice& o = voices[j];
            if (o.note == note && o.channel == ch) {
                if (o.sounding) ut.noteOff(o.channel, o.note);
                freeSlot(j);
            }
        }
    }
    Voice& v = voices[slot];
    v.note = note;
    if (note >= 0) occupied |= 1u << slot;
    else occupied &= ~(1u << slot);
    v.channel = ch;
    v.step = step;
    v.velocity = velocity;
    const double perStrike = stepLength / ratchetCount;
    v.ratchetInterval = v.ratchetCountdown = perStrike > 1.0 ? perStrike : 1.0;

    double gate;
    if (isTrigger) {
        const double most = 0.03 * l.sampleRate;
        gate = perStrike < most ? perStrike : most;
    } else {
        double d = ((double) l.p.duty * 0.93 + 0.03) + (double) modOut[6];
        if (!(d >= 0.01)) d = 0.01;
        if (d > 0.99) d = 0.99;
        gate = stepLength * d / ratchetCount;
    }
    int64_t g = gate >= 1.0 ? (gate < 9.0e18 ? (int64_t) gate : std::numeric_limits<int64_t>::max()) : 1;
    if (g > l.cap) g = l.cap;
    v.gateLeft = v.gateLength = g;

    v.ratchetsLeft = ratchetCount - 1;
    v.sounding = true;
    ut.noteOn(ch, note, velocity);
}

void MidiEngine::stepNotes(const Motor& m, const Ljud& l, bool fire, Utskick& ut) noexcept
{
    const Panel& p = l.p;
    const int32_t s = mod12(m.step);
    const bool long24 = p.mode >= 3;
    const bool gearedB = p.vaxelB != 0 && !long24;
    const bool gearedC = p.vaxelC != 0;

    const bool flag[6] = {fire, m.bStepped, m.cStepped, fire || m.bStepped, fire, fire};
    const int32_t pos[6] = {s, gearedB ? mod12(m.gearIdxB) : s, gearedC ? mod12(m.gearIdxC) : s, s, s, s};

    const float range = p.range5 ? 5.0f : 1.0f;
    const float k = p.fine ? 1.0f / 12.0f : 1.0f;

    // Output values in volts.
    float value[4];
    value[0] = m.stegA(p, m.step);
    if (long24) {
        value[1] = value[0];
    } else {
        const int32_t j = pos[1];
        const float x = p.b[j] + m.creepB[j];
        const float b = x < 0.0f ? -1.0f : (x > 1.0f ? 1.0f : 2.0f * x - 1.0f);
        value[1] = p.range5 ? b * 5.0f : b;
    }
    value[2] = m.voltsC;
    value[3] = value[0] + k * value[1];

    // Velocity of the pitched notes: 100, or the last output set to Velocity.
    float t = 100.0f;
    for (int i = 0; i < 4; ++i) {
        if (dest[i] != 4) continue;
        float h;
        if (i == 0 || i == 1) h = value[i] / (2.0f * range) + 0.5f;
        else if (i == 2) h = value[2] / 5.0f;
        else h = value[3] / ((k + 1.0f) * 2.0f * range) + 0.5f;
        h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
        t = 1.0f + (float) std::lroundf(126.0f * h);
    }
    float y = (modOut[2] * 100.0f + t) * velocityScale;
    if (navBehaviour == 3) y = y * ((float) s * 0.5f / 11.0f + 0.5f);
    const int32_t velocity = y >= 1.0f ? (y <= 127.0f ? (int32_t) std::lroundf(y) : 127) : 1;

    const float dA = m.drift(p, 0);
    const float dB = m.drift(p, 1);
    const float drift[4] = {dA, dB, 0.0f, dA + k * dB};

    // A row's voices end at each of its steps, whether or not a new note follows.
    if (fire) releaseVoice(0, ut);
    if (m.bStepped) releaseVoice(1, ut);
    if (m.cStepped) releaseVoice(2, ut);
    if (fire || m.bStepped) {
        releaseVoice(3, ut);
        if (fire)
            for (int slot = 4; slot < kVoices; ++slot) releaseVoice(slot, ut);
    }

    const double toEnd = (1.0 - m.triggerOffset) / m.phaseInc;
    for (int i = 0; i < 6; ++i) {
        const int32_t at = pos[i];
        if (!flag[i] || !p.on[at] || !allowed[at]) continue;
        int32_t note;
        int32_t ch;
        double factor = 1.0;
        int32_t vel;
        if (i < 4) {
            if (dest[i] != 1) continue;
            const int32_t semis = (int32_t) std::lroundf((value[i] + drift[i]) * 12.0f);
            float pitch = (float) (semis + baseNote + mutation[at]);
            if (deep[djupnr::slitage] != 0) {
                const float u = draw();
                const float wear = 0.1f * (float) cycle;
                pitch = pitch + (u - 0.5f) * (wear < 6.0f ? wear : 6.0f) * (float) deep[djupnr::slitage] / 100.0f;
            }
            if (deep[djupnr::magnetism] != 0) {
                const float base = (float) baseNote;
                const float nearest = std::roundf((pitch - base) / 12.0f) * 12.0f + base;
                pitch = pitch + (nearest - pitch) * (float) deep[djupnr::magnetism] / 100.0f;
            }
            const float raw = 12.0f * modOut[1] + pitch;
            // Far outside the keyboard is the keyboard's edge; lroundf needs a number it can hold.
            const int32_t n = raw > -1000.0f ? (raw < 1000.0f ? (int32_t) std::lroundf(raw) : 1000) : -1000;
            note = quantize(n);
            ch = resolveChannel(at, i);
            if (i == 1) factor = long24 ? 1.0 : kVaxel[clampI(p.vaxelB, 0, 8)];
            if (i == 2) factor = kVaxel[clampI(p.vaxelC, 0, 8)];
            vel = velocity;
            if (deep[djupnr::mikrotoner] != 0) microBend(note, ch, ut);
        } else if (i == 4) {
            if (!trig[s]) continue;
            note = trigNote + s;
            ch = clampI(trigChannel, 1, 16);
            vel = 110;
        } else {
            if (!multi) continue;
            note = pulseNote;
            ch = clampI(trigChannel, 1, 16);
            vel = 110;
        }
        if (note < 0 || note > 127) continue;
        const double stepLength = toEnd / factor;
        const int32_t count = at == s ? ratchets : djup(djupnr::studs + at, 1, 8);
        startNote(l, i, note, ch, at, vel, stepLength, count, i == 4, ut);
        if (i == 0) chordNotes(l, note, ch, at, vel, stepLength, count, ut);
    }
}

} // namespace tvinne
