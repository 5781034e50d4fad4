#pragma once
// The per-sample MIDI engine. (Skeleton: voices and outputs arrive with the note stage.)

#include "engine/expansion.h"
#include "engine/motor.h"

namespace tvinne {

struct MidiEngine : Expansion {
};

} // namespace tvinne
