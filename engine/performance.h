#pragma once
// The performance layer: memories A to H, the morph between a memory in play and a target,
// row shift with bleed, and the per-block render of the panel and the engine's deep settings.

#include <atomic>
#include <cstdint>

#include "engine/deepspec.h"
#include "engine/panel.h"

namespace tvinne {

struct MidiEngine;

inline constexpr int kStepValues = 10;                  // a, b, c, slap, tid, on, chance, ratchet, everyN, channel
inline constexpr int kSlotValues = 12 * kStepValues;    // step-major: value k of step i at 10 * i + k
inline constexpr int kMemories = 8;

// One memory, shared without a lock. The counter is odd while a writer is inside the slot;
// a reader that sees it odd, or changed across its copy, drops the copy and never waits.
struct MemorySlot {
    std::atomic<float> values[kSlotValues];
    std::atomic<int32_t> length;                        // 0 = empty, else 1..12
    std::atomic<int32_t> seq;

    MemorySlot() noexcept;
    MemorySlot(const MemorySlot&) = delete;
    MemorySlot& operator=(const MemorySlot&) = delete;

    // One writer at a time (the message thread). The length is held to 0..12 on the way in.
    void write(const float* in, int32_t newLength) noexcept;

    // A consistent copy of all 120 values and the length; false when the slot is empty, being
    // written, or was written during the copy (out is then not to be used).
    bool read(float* out, int32_t& outLength) const noexcept;
};

struct Performance {
    MemorySlot memory[kMemories];
    Panel base;
    int32_t deep[kDeepCount];                                  // each setting's default until the first block
    std::atomic<int32_t> uiMemory{0};
    double barClock = 0.0;
    int32_t bar = 0;
    int32_t chainPos = 0;
    int32_t active = 0;                                 // 0 panel, 1..8 memories A..H
    bool heldToBar = false;

    Performance() noexcept;
    Performance(const Performance&) = delete;
    Performance& operator=(const Performance&) = delete;

    // Builds the block's panel from base and writes the engine's deep settings and variation
    // boost; nothing else of the engine is touched, and no field of this record changes but
    // the audio thread's own memo of the last render.
    void render(Panel& panel, MidiEngine& engine) const noexcept;
    // render, and whether the engine's deep settings came out as they were; where they did
    // not, fore holds them as they were.
    bool render(Panel& panel, MidiEngine& engine, int32_t* fore) const noexcept;

private:
    void renderAfresh(Panel& panel, MidiEngine& engine) const noexcept;

    // The last render, its inputs beside its outputs: the same base, settings, memories (by
    // their counters, even and unchanged) and bar give the same panel and settings.
    struct Memo {
        bool valid = false;
        Panel base;
        int32_t deep[kDeepCount] = {};
        int32_t active = 0;
        int32_t bar = 0;
        int32_t seqActive = 0;
        int32_t seqTarget = 0;
        Panel panel;
        int32_t out[kDeepCount] = {};
        float variationBoost = 0.0f;
    };
    mutable Memo memo;
};

} // namespace tvinne
