// The processor needs the framework initialised and a message manager on this thread (its
// timer); nothing here runs the message loop.

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include "tests/testmiljo.h"

int main(int argc, char** argv)
{
    tvtest::Testmiljo miljo(argc, argv); // before the framework looks at HOME
    juce::ScopedJuceInitialiser_GUI ramverk;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
