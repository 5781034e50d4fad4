#pragma once
// The editor's twelve panel colours and the framework colour ids they fill. Every view draws
// from here or from a literal at the place of use, never from colours of its own.

#include <juce_graphics/juce_graphics.h>

namespace VrenColours {

inline const juce::Colour ground{0xff201f1b};
inline const juce::Colour panel{0xff45463e};
inline const juce::Colour raised{0xff373730};
inline const juce::Colour line{0xff716952};
inline const juce::Colour line2{0xffa99471};
inline const juce::Colour text{0xfff8eed2};
inline const juce::Colour muted{0xffe3d6ba};
inline const juce::Colour sodium{0xffefba68};
inline const juce::Colour sodiumDk{0xffb98343};
inline const juce::Colour cold{0xffbcc9ae};
inline const juce::Colour coldDk{0xff8fa08a};
inline const juce::Colour concrete{0xffd08e58};

} // namespace VrenColours

namespace tvinne::palett {

// One framework colour id and the palette colour it gets.
struct Farg {
    int id;
    juce::Colour colour;
};

// The look-and-feel's colour table, in the order it is set; palettabell.cpp.
extern const Farg kFarger[23];

} // namespace tvinne::palett
