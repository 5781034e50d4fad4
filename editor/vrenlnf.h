#pragma once
// The editor's look: flat rounded buttons, combo boxes with a small amber arrow and the knurled
// rotary knob; everything else is the framework's V4 drawing in the palette's colours.

#include <juce_gui_basics/juce_gui_basics.h>

class VrenLnF : public juce::LookAndFeel_V4 {
public:
    VrenLnF();

    void drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                              bool highlighted, bool down) override;
    juce::Font getTextButtonFont(juce::TextButton& button, int buttonHeight) override;
    juce::Font getPopupMenuFont() override;
    void drawComboBox(juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                      int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont(juce::ComboBox& box) override;
    void positionComboBoxText(juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                          float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;
};

namespace tvinne::typsnitt {

// The framework's default sans at a height in pixels; JUCE 7 has no font options, so the style
// goes in as the flag that names "Bold" or "Regular".
inline juce::Font fet(float hojd) { return juce::Font(hojd, juce::Font::bold); }
inline juce::Font vanlig(float hojd) { return juce::Font(hojd, juce::Font::plain); }

} // namespace tvinne::typsnitt
