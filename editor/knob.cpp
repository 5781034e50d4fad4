#include "editor/knob.h"

#include "editor/bildminne.h"
#include "editor/palett.h"
#include "editor/rubriker.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"

using namespace juce;

Knob::Knob()
{
    slider.setComponentID("slider");
    slider.setSliderStyle(Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle(Slider::NoTextBox, false, 0, 0);
    slider.setRotaryParameters(1.25f * MathConstants<float>::pi, 2.75f * MathConstants<float>::pi, true);
    slider.onValueChange = [this] { repaint(); };
    slider.setDoubleClickReturnValue(false, 0.0, ModifierKeys::altModifier);
    addAndMakeVisible(slider);
    // The knob is drawn again only when it or its slider asks, or when one of its texts reads
    // otherwise (a language switch, or a value text that follows another parameter).
    setCachedComponentImage(new bildminne::Komponentbild(
        *this, [this] { return sprak::tr(label) + "\n" + slider.getTextFromValue(slider.getValue()); }));
}

Knob::~Knob()
{
    // The attachment listens to the slider, so it goes first.
    attachment.reset();
}

void Knob::attach(AudioProcessorValueTreeState& state, const String& parameterId, const String& caption)
{
    attachment.reset();
    slider.setDoubleClickReturnValue(false, 0.0, ModifierKeys::altModifier);
    label = caption;
    if (auto* p = state.getParameter(parameterId)) {
        attachment = std::make_unique<SliderParameterAttachment>(*p, slider, state.undoManager);
        const double standard = p->convertFrom0to1(p->getDefaultValue());
        slider.setDoubleClickReturnValue(true, standard, ModifierKeys::altModifier);
    }
    repaint();
}

void Knob::resized() { slider.setBounds(0, 0, getWidth(), jmax(getHeight() - kRemsa, 0)); }

void Knob::paint(Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const int remsa = jmin(h, kRemsa);
    const int rubrik = jmin(remsa, 12);

    g.setColour(VrenColours::muted);
    g.setFont(tvinne::typsnitt::vanlig(9.5f));
    rubriker::rita(g, *this, sprak::tr(label), {0, h - remsa, w, rubrik});

    g.setColour(VrenColours::text);
    g.setFont(tvinne::typsnitt::fet(11.0f));
    g.drawText(slider.getTextFromValue(slider.getValue()), 0, h - remsa + rubrik, w, remsa - rubrik,
               Justification::centred, true);
}
