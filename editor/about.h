#pragma once
// The about card: the maker's product line and the story behind it over the whole panel;
// any click hides it.

#include <juce_gui_basics/juce_gui_basics.h>

class AboutOverlay : public juce::Component {
public:
    AboutOverlay(const juce::String& name, const juce::String& tagline);
    ~AboutOverlay() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;

    juce::String name;
    juce::String tagline;

    // The club of the story: a name, so it reads the same in both languages.
    static constexpr const char* kKlubb = "Slipen";
};
