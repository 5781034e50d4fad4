#pragma once
// The labelled rotary control of the front panel: a slider drawn by the look-and-feel, and
// below it the caption and the value as text.

#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class Knob : public juce::Component {
public:
    Knob();
    ~Knob() override;

    // Binds the knob to the parameter with that identifier and sets its caption; an unknown
    // identifier leaves it unbound.
    void attach(juce::AudioProcessorValueTreeState& state, const juce::String& parameterId,
                const juce::String& caption);

    void paint(juce::Graphics& g) override;
    void resized() override;

    juce::Slider slider;
    // The caption in its Swedish form, translated at every paint.
    juce::String label;
    std::unique_ptr<juce::SliderParameterAttachment> attachment;

    // Height of the text strip under the slider.
    static constexpr int kRemsa = 26;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(Knob)
};
