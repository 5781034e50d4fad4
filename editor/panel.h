#pragma once
// The front panel: every control of the sequencer at its design size, bound to its parameter.

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TvinneProcessor;

class TvinnePanel : public juce::Component {
public:
    explicit TvinnePanel(TvinneProcessor& processor);
    ~TvinnePanel() override;

    static constexpr int kBredd = 1290;
    static constexpr int kHojd = 780;

    TvinneProcessor& proc;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TvinnePanel)
};
