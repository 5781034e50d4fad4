#include "editor/fonster.h"

#include <cfenv>
#include <cmath>

#include "plugin/processor.h"

namespace {

// Nearest integer, halves to even (the default rounding mode).
int narmast(float v) { return int(std::nearbyint(v)); }

} // namespace

TvinneEditor::TvinneEditor(TvinneProcessor& processor)
    : juce::AudioProcessorEditor(processor), proc(processor), frontPanel(processor)
{
    addAndMakeVisible(frontPanel);
    // The panel covers the window but for part of a pixel at its edges, which paint() fills.
    setOpaque(true);
    setResizable(true, true);
    getConstrainer()->setFixedAspectRatio(double(TvinnePanel::kBredd) / double(TvinnePanel::kHojd));
    setResizeLimits(kMinBredd, kMinHojd, kMaxBredd, kMaxHojd);
    const auto storlek = oppningsStorlek(proc.lasSkala());
    // Sizing while constructing scales the panel but stores nothing: opening the editor leaves
    // the state as it was.
    setSize(storlek.x, storlek.y);
    ready = true;
}

TvinneEditor::~TvinneEditor() = default;

juce::Point<int> TvinneEditor::oppningsStorlek(std::optional<float> skala)
{
    float s = skala.value_or(kStandardSkala);
    // A text that is no number reads as 0, and so does one that reads as "nan".
    if (std::isnan(s))
        s = 0.0f;
    if (s < 0.5f)
        return {kMinBredd, kMinHojd};
    if (s > 1.5f)
        return {kMaxBredd, kMaxHojd};
    const float b = float(TvinnePanel::kBredd) * s;
    const float h = float(TvinnePanel::kHojd) * s;
    return {narmast(b), narmast(h)};
}

void TvinneEditor::paint(juce::Graphics& g)
{
    const auto yta = juce::Rectangle<float>(float(TvinnePanel::kBredd), float(TvinnePanel::kHojd))
                         .transformedBy(frontPanel.getTransform());
    juce::RectangleList<int> kant(getLocalBounds());
    kant.subtract(juce::Rectangle<int>(int(std::floor(yta.getRight())), int(std::floor(yta.getBottom()))));
    g.setColour(juce::Colours::black);
    g.fillRectList(kant);
}

void TvinneEditor::resized()
{
    const float s = float(getWidth()) / float(TvinnePanel::kBredd);
    frontPanel.setBounds(0, 0, TvinnePanel::kBredd, TvinnePanel::kHojd);
    frontPanel.setTransform(juce::AffineTransform::scale(s));
    if (ready && getWidth() > 0)
        proc.sparaSkala(s);
}
