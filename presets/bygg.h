#pragma once
// The two build steps behind tvinne::presets; only bank.cpp (and the tests) call them.

#include "presets/preset.h"

namespace tvinne {

// Writes the 32 factory presets into p, index for index.
void fyllFabrik(FabrikPresets& p);

// Fills the whole bank: defaults, the factory copies in 0..31, then the generated entries.
void byggBank(PresetBank& bank, const FabrikPresets& p);

} // namespace tvinne
