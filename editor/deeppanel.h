#pragma once
// The deep settings panel: laid over the front panel below its header, one page at a time,
// every page rebuilt from nothing on each page or language change.

#include <array>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

class TvinneProcessor;

class DeepPanel : public juce::Component {
public:
    explicit DeepPanel(TvinneProcessor& processor);
    ~DeepPanel() override;

    // Deletes the current page's controls and builds page p: 0..6 the settings, 7 the user bank.
    void show(int p);
    void paint(juce::Graphics& g) override;

    // The Swedish or the English literal, as the language shows; null reads as empty.
    static juce::String tr(const char* sv, const char* en);

    // The caption and the control of deep setting index in cell, its name after prefix.
    void control(int index, juce::Rectangle<int> cell, const juce::String& prefix);
    // A caption label inset in cell, held in comps.
    juce::Label* label(juce::Rectangle<int> cell, const juce::String& text);

    // The MIDI page's button the captured MIDI is dragged from (djupmidi.cpp).
    class Drag;

    static constexpr int kFlikar = 7;

    TvinneProcessor* processor;
    std::array<juce::TextButton, kFlikar> tabs;
    juce::OwnedArray<juce::Component> comps;
    juce::OwnedArray<juce::SliderParameterAttachment> sliderAttachments;
    juce::OwnedArray<juce::ButtonParameterAttachment> buttonAttachments;
    juce::OwnedArray<juce::ComboBoxParameterAttachment> comboAttachments;
    int page = -1;
    juce::Label* status = nullptr;
    // The module outputs the front panel's refresh saw last on the patch page.
    std::array<int32_t, 6> modulUt{};

private:
    // The pages 0..6 (djupsidor.cpp), the learn and drag row of page 5 (djupmidi.cpp) and the
    // user bank, page 7 (anvandarbank.cpp).
    void byggSida(int p);
    void midiRad();
    void library();

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DeepPanel)
};
