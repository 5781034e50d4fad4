#include "editor/fonster.h"

#include <cmath>

#include "plugin/avrundning.h"
#include "plugin/processor.h"

TvinneEditor::TvinneEditor(TvinneProcessor& processor)
    : juce::AudioProcessorEditor(processor), proc(processor), frontPanel(processor), begransare(*this)
{
    addAndMakeVisible(frontPanel);
    // The panel covers the window but for part of a pixel at its edges, which paint() fills.
    setOpaque(true);
    setResizable(true, true);
    begransare.setFixedAspectRatio(double(TvinnePanel::kBredd) / double(TvinnePanel::kHojd));
    begransare.setSizeLimits(kMinBredd, kMinHojd, kMaxBredd, kMaxHojd);
    setConstrainer(&begransare);
    const auto storlek = oppningsStorlek(proc.lasSkala());
    // Sizing while constructing scales the panel but stores nothing: opening the editor leaves
    // the state as it was.
    setSize(storlek.x, storlek.y);
    ready = true;
}

TvinneEditor::~TvinneEditor() = default;

void TvinneEditor::Begransare::checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& old,
                                           const juce::Rectangle<int>& limits, bool isStretchingTop,
                                           bool isStretchingLeft, bool isStretchingBottom, bool isStretchingRight)
{
    const bool avVard = agare.franVarden(bounds);
    // While the corner is held, a host that sizes its window back is not followed: the host's
    // window is sized when the drag ends.
    if (avVard && agare.horndrag.pagar && agare.hornetDras()) {
        bounds = old;
        return;
    }
    agare.egenAndring = !avVard && agare.hornetDras();
    const auto horn = bounds.getPosition();
    if (avVard) {
        // The host's window: its width alone sets the scale, as the right edge moving would.
        isStretchingTop = isStretchingLeft = isStretchingBottom = false;
        isStretchingRight = true;
    } else if (!isStretchingTop && !isStretchingLeft) {
        // Unless the top or the left edge itself is dragged, the bottom and the right edge move.
        isStretchingBottom = isStretchingRight = true;
    }
    juce::ComponentBoundsConstrainer::checkBounds(bounds, old, limits, isStretchingTop, isStretchingLeft,
                                                  isStretchingBottom, isStretchingRight);
    if (!isStretchingTop && !isStretchingLeft)
        bounds.setPosition(horn);
}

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
    return {int(tvinne::jamn(b)), int(tvinne::jamn(h))};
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

// The editor's own corner is being dragged.
bool TvinneEditor::hornetDras() const
{
    const auto mus = juce::Desktop::getInstance().getMainMouseSource();
    auto* under = mus.getComponentUnderMouse();
    return mus.isDragging() && under != nullptr && under->getParentComponent() == this &&
           dynamic_cast<juce::ResizableCornerComponent*>(under) != nullptr && getTopLevelComponent() != this;
}

// A host's resize asks for the whole of the window around the editor.
bool TvinneEditor::franVarden(juce::Rectangle<int> mal) const
{
    auto* far = getParentComponent();
    return far != nullptr && getLocalArea(far, far->getLocalBounds()).getBottomRight() == mal.getBottomRight();
}

void TvinneEditor::parentSizeChanged() { sattMinstaStorlek(); }

void TvinneEditor::parentHierarchyChanged()
{
    sattMinstaStorlek();
    fokusvakt.fonsterBytt();
}

void TvinneEditor::resized()
{
    if (ready && egenAndring)
        egenStorlek();
    egenAndring = false;
    const float s = float(getWidth()) / float(TvinnePanel::kBredd);
    frontPanel.setBounds(0, 0, TvinnePanel::kBredd, TvinnePanel::kHojd);
    frontPanel.setTransform(juce::AffineTransform::scale(s));
    // Only a new width is a new scale: the framework's host wrapper sets the opening size once
    // more through its constrainer, whose height can differ by a pixel, and that must leave the
    // saved state as it was.
    if (ready && getWidth() > 0 && getWidth() != oppningsStorlek(proc.lasSkala()).x)
        proc.sparaSkala(s);
}
