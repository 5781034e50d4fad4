// The output layouts the plug-in accepts: stereo or mono main output, nothing else.

#include <gtest/gtest.h>

#include "plugin/buslayout.h"

namespace {

TEST(BusLayout, StereoAndMonoAreAcceptedEverythingElseRefused)
{
    using juce::AudioChannelSet;
    EXPECT_TRUE(tvinne::utgangStods(AudioChannelSet::stereo()));
    EXPECT_TRUE(tvinne::utgangStods(AudioChannelSet::mono()));
    EXPECT_FALSE(tvinne::utgangStods(AudioChannelSet::create5point1()));
    EXPECT_FALSE(tvinne::utgangStods(AudioChannelSet::quadraphonic()));
    EXPECT_FALSE(tvinne::utgangStods(AudioChannelSet::disabled()));
    EXPECT_FALSE(tvinne::utgangStods(AudioChannelSet::discreteChannels(2)));
}

} // namespace
