// The MIDI page's learn list, LEARN and CLEAR, and the button the captured MIDI is dragged from.

#include "editor/deeppanel.h"
#include "plugin/processor.h"

using namespace juce;

void DeepPanel::midiRad() {}
