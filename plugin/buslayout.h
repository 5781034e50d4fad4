#pragma once
// Which main output the plug-in accepts: stereo or mono, nothing else. Input buses are not
// looked at; a layout without an output bus has an empty set here and is refused.

#include <juce_audio_basics/juce_audio_basics.h>

namespace tvinne {

inline bool utgangStods(const juce::AudioChannelSet& mainOut)
{
    return mainOut == juce::AudioChannelSet::stereo() || mainOut == juce::AudioChannelSet::mono();
}

} // namespace tvinne
