// Memories, morph, shift and bleed. Everything here is single precision so that a morph
// lands on the same float on every build.

#include "engine/performance.h"

#include <cmath>
#include <cstring>

#include "engine/midiengine.h"
#include "engine/deepspec.h"

namespace tvinne {

MemorySlot::MemorySlot() noexcept
{
    for (auto& v : values) v.store(0.0f, std::memory_order_relaxed);
    length.store(0, std::memory_order_relaxed);
    seq.store(0, std::memory_order_relaxed);
}

void MemorySlot::write(const float* in, int32_t newLength) noexcept
{
    seq.fetch_add(1);
    for (int i = 0; i < kSlotValues; ++i) values[i].store(in[i]);
    length.store(clampI(newLength, 0, 12));
    seq.fetch_add(1);
}

bool MemorySlot::read(float* out, int32_t& outLength) const noexcept
{
    const int32_t before = seq.load();
    const int32_t len = length.load();
    // A length stored past write() is still kept inside the rows: nothing plays from a
    // negative one, and anything above 12 is the whole row.
    if (len <= 0 || (before & 1) != 0) return false;
    for (int i = 0; i < kSlotValues; ++i) out[i] = values[i].load();
    if (seq.load() != before) return false;
    outLength = len > 12 ? 12 : len;
    return true;
}

Performance::Performance() noexcept
{
    for (int i = 0; i < kDeepCount; ++i) deep[i] = spec(i).def;
}

namespace {

// The panel standing in for a memory: its own values, whatever SLAP PA and TID PA say.
void panelValues(const Panel& p, const int32_t* d, float* out) noexcept
{
    for (int i = 0; i < 12; ++i) {
        float* v = out + kStepValues * i;
        v[0] = p.a[i];
        v[1] = p.b[i];
        v[2] = p.c[i];
        v[3] = p.slap[i];
        v[4] = p.tid[i];
        v[5] = p.on[i] ? 1.0f : 0.0f;
        v[6] = (float) d[djupnr::chans + i];
        v[7] = (float) d[djupnr::studs + i];
        v[8] = (float) d[djupnr::vartVarv + i];
        v[9] = (float) d[djupnr::stegKanal + i];
    }
}

// Rounded halves away from zero, then held to the setting's range. Clamping the float first
// gives the same whole number and keeps a wild value off the integer conversion.
int32_t wholeIn(float v, int32_t lo, int32_t hi) noexcept
{
    const float r = std::round(v);
    if (!(r >= (float) lo)) return lo;
    if (r > (float) hi) return hi;
    return (int32_t) r;
}

void shiftRow(float* row, int32_t shift, float bleed) noexcept
{
    // Unshifted and unbled, each value gains a zero: a finite value other than zero stays
    // itself, and only a zero takes the sum's sign.
    if (shift % 12 == 0 && bleed == 0.0f) {
        bool finite = true;
        for (int i = 0; i < 12; ++i) finite = finite && std::fabs(row[i]) < 1.0e30f;
        if (finite) {
            float prev = row[11];
            for (int i = 0; i < 12; ++i) {
                const float x = row[i];
                if (x == 0.0f) row[i] = x + ((prev - x) * bleed) * 0.005f;
                prev = x;
            }
            return;
        }
    }
    float copy[12];
    for (int i = 0; i < 12; ++i) copy[i] = row[i];
    // Any shift lands on a step; the settings keep it within -11..11.
    const int32_t s = ((shift % 12) + 12) % 12;
    for (int i = 0; i < 12; ++i) {
        const int j = (i - s + 12) % 12;
        const int n = (j + 11) % 12;
        row[i] = copy[j] + ((copy[n] - copy[j]) * bleed) * 0.005f;
    }
}

} // namespace

void Performance::render(Panel& panel, MidiEngine& engine) const noexcept
{
    int32_t fore[kDeepCount];
    render(panel, engine, fore);
}

bool Performance::render(Panel& panel, MidiEngine& engine, int32_t* fore) const noexcept
{
    const int32_t t = deep[djupnr::mot];
    const auto seqOf = [this](int32_t m) { return m >= 1 && m <= kMemories ? memory[m - 1].seq.load() : 0; };
    const int32_t sa = seqOf(active);
    const int32_t st = seqOf(t);
    const bool still = (sa & 1) == 0 && (st & 1) == 0;
    if (still && memo.valid && memo.active == active && memo.bar == bar && memo.seqActive == sa && memo.seqTarget == st
        && std::memcmp(memo.deep, deep, sizeof deep) == 0 && std::memcmp(&memo.base, &base, sizeof base) == 0) {
        panel = memo.panel;
        engine.variationBoost = memo.variationBoost;
        if (std::memcmp(engine.deep, memo.out, sizeof memo.out) == 0) return true;
        std::memcpy(fore, engine.deep, sizeof memo.out);
        std::memcpy(engine.deep, memo.out, sizeof memo.out);
        return false;
    }
    std::memcpy(fore, engine.deep, sizeof memo.out);
    renderAfresh(panel, engine);
    const bool same = std::memcmp(fore, engine.deep, sizeof memo.out) == 0;
    // Kept only if no writer came into either memory meanwhile.
    memo.valid = still && seqOf(active) == sa && seqOf(t) == st;
    if (!memo.valid) return same;
    memo.base = base;
    std::memcpy(memo.deep, deep, sizeof deep);
    memo.active = active;
    memo.bar = bar;
    memo.seqActive = sa;
    memo.seqTarget = st;
    memo.panel = panel;
    std::memcpy(memo.out, engine.deep, sizeof memo.out);
    memo.variationBoost = engine.variationBoost;
    return same;
}

void Performance::renderAfresh(Panel& panel, MidiEngine& engine) const noexcept
{
    int32_t* out = engine.deep;
    const int32_t* d = deep;

    panel = base;
    std::memcpy(out, d, sizeof(int32_t) * kDeepCount);

    float source[kSlotValues];
    float target[kSlotValues];
    int32_t length = 0;
    const bool fromMemory = active >= 1 && active <= 8 && memory[active - 1].read(source, length);

    const float e = (float) d[djupnr::morph] / 100.0f;
    int32_t targetLength = 0;
    const int32_t t = d[djupnr::mot];
    const bool toMemory = t >= 1 && t <= 8 && memory[t - 1].read(target, targetLength);

    if (fromMemory || (toMemory && e > 0.0f)) {
        if (!fromMemory) panelValues(base, d, source);
        if (!toMemory) panelValues(base, d, target);
        if (fromMemory) panel.reset = length == 12 ? 0 : length + 1;

        for (int i = 0; i < 12; ++i) {
            float v[kStepValues];
            for (int k = 0; k < kStepValues; ++k) {
                const float s = source[kStepValues * i + k];
                v[k] = s + (target[kStepValues * i + k] - s) * e;
            }
            panel.a[i] = v[0];
            panel.b[i] = v[1];
            panel.c[i] = v[2];
            panel.slap[i] = v[3];
            panel.tid[i] = v[4];
            panel.on[i] = v[5] >= 0.5f;
            out[djupnr::chans + i] = wholeIn(v[6], 0, 100);
            out[djupnr::studs + i] = wholeIn(v[7], 1, 8);
            out[djupnr::vartVarv + i] = wholeIn(v[8], 1, 16);
            out[djupnr::stegKanal + i] = wholeIn(v[9], 0, 16);
        }
        panel.slapPa = true;
        panel.tidPa = true;
    }

    const float bleed = (float) d[djupnr::smitta];
    shiftRow(panel.a, d[djupnr::flyttaA], bleed);
    shiftRow(panel.b, d[djupnr::flyttaB], bleed);
    shiftRow(panel.c, d[djupnr::flyttaC], bleed);

    panel.direction = d[djupnr::riktning];
    panel.swing = (float) d[djupnr::tyngd] * 0.01f;

    const float m = (float) d[djupnr::troghet] * 0.01f;
    if (m > panel.portB) panel.portB = m;
    if (m > panel.portA) panel.portA = m;

    // Bars divides; one written below its range counts as 1.
    const int32_t bars = d[djupnr::takter] < 1 ? 1 : d[djupnr::takter];
    engine.variationBoost = bar % bars == 0 ? (float) d[djupnr::variation] : 0.0f;
}

} // namespace tvinne
