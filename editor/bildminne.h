#pragma once
// Pictures kept between paints. The panel repaints its LEDs on every tick while the
// sequence runs; what lies under the LEDs changes far less often, so it is drawn once into a
// picture and copied from there. A picture is drawn at the device scale and at the fraction of
// a device pixel where it lands, and copied pixel for pixel, so it looks exactly as drawn
// directly, at any window size.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

namespace bildminne {

// The fraction of a device pixel at which the origin of c falls, when its top-level parent is
// drawn at device scale s.
juce::Point<float> fas(const juce::Component& c, float s);

// A picture of an area w × h at the origin of g, drawn again by rita whenever the device scale,
// the pixel fraction or nyckel (what the picture shows of the state) has changed or ogiltig is
// set, and copied at opacity alfa.
class Bild {
public:
    void rita(juce::Graphics& g, juce::Point<float> fas, int w, int h, float alfa, const juce::String& nyckel,
              const std::function<void(juce::Graphics&)>& rita);
    bool ogiltig = true;
    void slapp() { bild = {}; }
    const juce::String& nyckel() const { return senast; }

private:
    juce::Image bild;
    juce::String senast;
    float skala = 0.0f;
    juce::Point<float> bildFas;
};

// A component's picture of itself and its children, drawn again when the component or a child
// asks to be repainted, or when nyckel (the texts it draws from state that is not its own)
// gives another value.
class Komponentbild : public juce::CachedComponentImage {
public:
    explicit Komponentbild(juce::Component& agare, std::function<juce::String()> nyckel = {});

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override;
    bool invalidate(const juce::Rectangle<int>&) override;
    void releaseResources() override;
    // True when the texts it draws read otherwise than in its picture.
    bool inaktuell() const;

private:
    juce::Component& agare;
    std::function<juce::String()> nyckel;
    Bild bild;
};

} // namespace bildminne
