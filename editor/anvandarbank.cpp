// The user bank: the factory programs with search and favourites, and whole settings saved
// to and loaded from patch files.

#include "editor/deeppanel.h"
#include "plugin/processor.h"

using namespace juce;

void DeepPanel::library() {}
