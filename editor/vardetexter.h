#pragma once
// The value texts the front panel's knobs show instead of their parameters' own, so the panel
// reads like the hardware: volts, percent, time factors, divisions, note names, gear ratios.
// Each takes the slider's value in the parameter's own units, and has a text for every double.

#include <juce_audio_processors/juce_audio_processors.h>

namespace vardetext {

// Rows A and B around 0 V (bipolar, ±1 V or ±5 V with range5); row C 0 to 5 V.
juce::String spanning(double v, bool bipolar, bool range5);
juce::String slap(double v);
juce::String tid(double v);
juce::String speed(double v, bool synk);
juce::String mode(double v);
juce::String cv(double v);
juce::String ton(double v);
juce::String vaxel(double v);

// Whether a switch of the tree is on, for the two texts that depend on another parameter.
bool pa(juce::AudioProcessorValueTreeState& tree, const juce::String& id);

} // namespace vardetext
