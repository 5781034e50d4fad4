#pragma once
// How a preset becomes front-panel parameter values: the list the processor's preset
// application writes, one parameter at a time, in this order.

#include <array>

#include "presets/preset.h"

namespace tvinne {

struct ParamVarde {
    char id[16];  // parameter identifier, e.g. "a1", "slapPa", "clockSource"
    float varde;  // in the parameter's own units: item index, integer, 0/1 switch, 0..1 knob
};

inline constexpr int kPresetVarden = 107;
using PresetVarden = std::array<ParamVarde, kPresetVarden>;

// The creep offsets are cleared (HEM) between "clockDepth" and "lin": after writing the
// values before this position and before the one at it.
inline constexpr int kHemPosition = 102;

// The 107 values of one bank entry, in the order they are written:
// range5, mode, reset, speed, synk, duty, portA, portB, vaxelB, langdB, vaxelC, langdC,
// per step n = 1..12 an, bn, cn, slapn, kn; slapPa; per step onn, tidn; tidPa, tidLas,
// kryp, kall, clockDepth; [HEM]; lin, x2, d2, ctill, clockSource.
// SLAP PA, TID PA and CLOCK DEPTH are derived from the record, not stored in it.
PresetVarden presetVarden(const Preset& p) noexcept;

// The row A knob position of a semitone value: v / 24 + 0.5, limited to 0..1.
float radAKnopp(int32_t v) noexcept;

// The SPEED knob position in the middle of SYNK division s's eighth.
float speedKnopp(int32_t s) noexcept;

// Whether applying a preset returns deep setting d to its default. The clock ports, the
// panel look, the per-output MIDI settings, the NAV behaviours and 178..180 are left alone.
bool presetAterstallerDeep(int d) noexcept;

} // namespace tvinne
