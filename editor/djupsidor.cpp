// The deep settings pages 0..6, cell by cell.

#include "editor/deeppanel.h"
#include "plugin/processor.h"

using namespace juce;

void DeepPanel::control(int, Rectangle<int>, const String&) {}

Label* DeepPanel::label(Rectangle<int>, const String&) { return nullptr; }

void DeepPanel::byggSida(int p)
{
    if (p == 5)
        midiRad();
}
