#pragma once
// The SLUMP randomisers' generator: a 32-bit xorshift, seeded afresh for every press, and the
// techno scale row A's notes are drawn from.

#include <cstdint>

namespace tvinne {

struct Slump {
    // A zero state would stay zero for ever.
    explicit Slump(uint32_t fro) : state(fro != 0 ? fro : 0x9e3779b9u) {}

    // Advances the state and gives a number in [0, 1) from its low 24 bits.
    float draw()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return float(state & 0xffffffu) / 16777216.0f;
    }

    uint32_t state;
};

// Semitone offsets for row A; the repeated 0 and 7 make the root and fifth likelier.
inline constexpr int slumpTon[13] = {-12, -5, -2, 0, 0, 0, 3, 5, 7, 7, 10, 12, 15};

} // namespace tvinne
