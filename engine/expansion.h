#pragma once
// The engine's copy of the deep settings and the mechanics state that acts at row-A triggers.
// (Skeleton: the mechanics fields arrive with the trigger stage.)

#include <cstdint>

namespace tvinne {

inline constexpr int kDeepCount = 181;

struct Expansion {
    int32_t deep[kDeepCount] = {};
    int32_t heldNotes[128] = {};
    float variationBoost = 0.0f;
};

} // namespace tvinne
