#pragma once
// Drawing of the hardware: brushed metal plates, slotted screws, patch sockets and titled
// section plates. Nothing is kept between calls.

#include <juce_graphics/juce_graphics.h>

namespace tele {

void metal(juce::Graphics& g, juce::Rectangle<float> bounds, juce::Colour colour, float cornerRadius);
// slotAngle in radians from the positive x axis, turning clockwise on screen.
void screw(juce::Graphics& g, float cx, float cy, float slotAngle);

} // namespace tele

void drawJack(juce::Graphics& g, juce::Rectangle<float> bounds, bool lit);
// title and subtitle are Swedish texts; the subtitle shows only beside a title.
void drawPanel(juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title,
               const juce::String& subtitle);
