#pragma once
// The description of the 181 deep settings: names, range, default and item names.
// Plain data, no framework: the engine's tests, the processor and the editor all read it.

#include <cstdint>

namespace tvinne {

struct SpecRow {
    const char* sv;
    const char* en;
    int32_t min;
    int32_t max;
    int32_t def;
    const char* items; // "|"-separated value names, or null
};

SpecRow spec(int i) noexcept;

} // namespace tvinne
