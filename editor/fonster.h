#pragma once
// The editor window: the front panel at its design size, scaled to the window's width within
// fixed limits at the panel's aspect ratio; the scale is kept with the plug-in state.

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/panel.h"

class TvinneProcessor;

class TvinneEditor : public juce::AudioProcessorEditor {
public:
    explicit TvinneEditor(TvinneProcessor& processor);
    ~TvinneEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    static constexpr int kMinBredd = 645, kMinHojd = 390;
    static constexpr int kMaxBredd = 1935, kMaxHojd = 1170;
    static constexpr float kStandardSkala = 0.85f;

    // The window size a stored scale opens at (absent: the default scale).
    static juce::Point<int> oppningsStorlek(std::optional<float> skala);

    TvinneProcessor& proc;
    TvinnePanel frontPanel;

private:
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TvinneEditor)
};
