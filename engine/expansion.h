#pragma once
// The engine's copy of the deep settings and the mechanics state that acts at row-A triggers:
// cycles, mutation with recall and rebirth, permission to sound, ratchets and the tempo path.

#include <cstdint>

#include "engine/deepspec.h"
#include "engine/motor.h"
#include "engine/panel.h"

namespace tvinne {

struct Expansion {
    int32_t deep[kDeepCount];            // set to each setting's default by the constructor
    int32_t heldNotes[128] = {};         // written by the block driver
    float modOut[9] = {};                // by Out item: 0 OFF, 1 Pitch, 2 Velocity, 3 Chance, 4 Ratchet,
                                         // 5 Clock, 6 Duty, 7 CC A, 8 CC B
    float modState[6] = {};
    int32_t mutation[12] = {};           // semitones, -12..12
    int32_t savedMutation[12] = {};
    bool allowed[12] = {};
    uint32_t rng = 1;
    int64_t stepCount = 0;
    int64_t cycle = 0;
    int32_t ratchets = 1;
    int32_t navBehaviour = 0;            // 0 Classic, 1 Play, 2 Sparse, 3 Build, 4 Burst, 5 Half, 6 Mute
    float tempoFactor = 1.0f;
    float variationBoost = 0.0f;         // written by the performance layer and at bar lines

    Expansion() noexcept;

    // One draw of the 32-bit xorshift: a float in [0, 1) with 24 significant bits.
    float draw() noexcept;
    void reset() noexcept;

    // Limited to 0..127 and snapped to the scale, the custom degrees or the held notes.
    int quantize(int note) const noexcept;

    // The work of one row-A trigger, ending with the new tempo factor handed to the motor.
    void utlosning(Motor& m, const Panel& p) noexcept;

    // The LFOs, the Noise input and the six modules, run in the middle of the trigger stage.
    void moduler(const Motor& m, const Panel& p) noexcept;

    // A deep setting as used where it divides or indexes: held inside its own range.
    int32_t djup(int i, int32_t lo, int32_t hi) const noexcept { return clampI(deep[i], lo, hi); }
};

} // namespace tvinne
