// The continuous side of the outputs: portamento controllers, the controller and pitch-bend
// values with their schedule, and the flush that silences the engine.

#include <cmath>

#include "engine/midiengine.h"

namespace tvinne {

namespace {

int32_t mod12(int32_t v) noexcept { return ((v % 12) + 12) % 12; }

float unit(float x) noexcept { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// A share 0..1 scaled to 0..top and rounded, halves away from zero.
int32_t scaled(int32_t top, float h) noexcept
{
    const float y = (float) top * h;
    int32_t v;
    if (y >= 0.0f && y < 8388608.0f) {
        // lroundf written out for the common case, where the fraction is exact.
        v = (int32_t) y;
        if (y - (float) v >= 0.5f) ++v;
    } else {
        v = (int32_t) std::lroundf(y);
    }
    return v < 0 ? 0 : (v > top ? top : v);
}

} // namespace

int32_t MidiEngine::outputChannel(const Motor& m, const Panel& p, int i) const noexcept
{
    int32_t position = mod12(m.step);
    if (i == 1 && p.vaxelB != 0 && p.mode < 3) position = mod12(m.gearIdxB);
    if (i == 2 && p.vaxelC != 0) position = mod12(m.gearIdxC);
    return resolveChannel(position, i);
}

void MidiEngine::portamento(const Motor& m, const Panel& p, Utskick& ut) noexcept
{
    portaStep = m.step;
    const bool notesA = dest[0] == 1;
    const bool notesB = dest[1] == 1;
    const float glide = notesA ? p.portA : (notesB ? p.portB : 0.0f);
    // The knob rarely moves; its controller value is kept rather than rounded every sample.
    if (!(glide == portaGlide)) {
        portaGlide = glide;
        portaScaled = scaled(127, unit(glide));
    }
    const int32_t e = portaScaled;

    // Plain step position even when B plays on a geared row: portamento follows row A.
    int32_t ch = deep[djupnr::stegKanal + mod12(m.step)];
    if (ch == 0) ch = notesA ? deep[djupnr::utKanal] : deep[djupnr::utKanal + 1];
    if (ch == 0) ch = channel;
    ch = clampI(ch, 1, 16);

    if (ch != portaCh) {
        if (portaValue > 0) ut.control(portaCh, 65, 0);
        portaCh = ch;
        portaValue = -1;
    }
    if (e != portaValue && (portaValue > 0 || notesA || notesB)) {
        portaValue = e;
        ut.control(ch, 5, e);
        ut.control(ch, 65, e != 0 ? 127 : 0);
    }
}

void MidiEngine::controllers(const Motor& m, const Panel& p, Utskick& ut) noexcept
{
    // A channel's drift is asked only when an output sends it: each costs a handful of sines.
    const auto sends = [this](int i) { return dest[i] == 2 || dest[i] == 3; };
    const bool needA = sends(0) || sends(3);
    const bool needB = sends(1) || sends(3);
    const float a = needA ? m.outA + m.drift(p, 0) : 0.0f;
    const float b = needB ? m.outB + m.drift(p, 1) : 0.0f;
    const float c = (gateC && m.gateRemaining <= 0) ? 0.0f : m.voltsC;
    const float k = p.fine ? 1.0f / 12.0f : 1.0f;
    const float ab = a + k * b;
    const float r = p.range5 ? 5.0f : 1.0f;

    // Drift and glides move the channels between steps; C moves only at a step or gate edge,
    // which end a quiet run, and the rest only at a step or block.
    bool sent = false;
    for (int i = 0; i < 4; ++i) {
        if (dest[i] != 2 && dest[i] != 3) continue;
        const int32_t ch = outputChannel(m, p, i);
        float h;
        if (i == 0) h = unit(unit(a / (2.0f * r) + 0.5f) + modOut[7]);
        else if (i == 1) h = unit(unit(b / (2.0f * r) + 0.5f) + modOut[8]);
        else if (i == 2) h = unit(c / 5.0f);
        else h = unit(ab / (2.0f * r * (1.0f + k)) + 0.5f);

        const bool bend = dest[i] == 3;
        const int32_t format = djup(djupnr::format + i, 0, 2);
        const int32_t v = (bend || format != 0) ? scaled(16383, h) : scaled(127, h);
        if (v == lastValue[i] && ch - 1 == lastCh[i]) continue;
        lastValue[i] = v;
        lastCh[i] = ch - 1;
        sent = true;

        if (bend) {
            ut.bend(ch, v);
            chanUsed[ch - 1] = true;
            continue;
        }
        const int32_t number = clampI(cc[i], 0, 127);
        if (format == 0) {
            ut.control(ch, number, v);
        } else if (format == 1) {
            const int32_t n = number % 32;
            ut.control(ch, n, v >> 7);
            ut.control(ch, n + 32, v & 127);
        } else {
            const int32_t nrpn = djup(djupnr::nrpn + i, 0, 16383);
            ut.control(ch, 99, nrpn >> 7);
            ut.control(ch, 98, nrpn & 127);
            ut.control(ch, 6, v >> 7);
            ut.control(ch, 38, v & 127);
        }
        const int32_t extra = deep[djupnr::extraCc + i];
        if (extra >= 0) ut.control(ch, extra < 127 ? extra : 127, scaled(127, h));
    }
    ccStill = !sent && !(p.kall > 0.0f) && m.outA == m.targetA && m.outB == m.targetB;
    ccStep = m.step;
    ccGearB = m.gearIdxB;
    ccGearC = m.gearIdxC;
}

void MidiEngine::flush(Utskick& ut) noexcept
{
    for (int slot = 0; slot < kVoices; ++slot) releaseVoice(slot, ut);
    for (int i = 0; i < 16; ++i) {
        if (!chanUsed[i]) continue;
        ut.push(0xE0 | i, 0x00, 0x40);
        chanUsed[i] = false;
    }
    if (portaValue > 0) ut.control(clampI(portaCh, 1, 16), 65, 0);
    portaValue = -1;
    for (int32_t& v : lastValue) v = -1;
    armed = false;
}

} // namespace tvinne
