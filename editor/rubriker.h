#pragma once
// A caption line, set as the framework's drawText sets it, but legible where the framework's
// drawing of a small glyph is not.

#include <juce_gui_basics/juce_gui_basics.h>

namespace rubriker {

// Draws text centred in ruta, clipped with an ellipsis, in the current font and colour.
void rita(juce::Graphics& g, const juce::Component& c, const juce::String& text, juce::Rectangle<int> ruta);

} // namespace rubriker
