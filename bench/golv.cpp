// The framework's floor: an LV2 instrument built with the same framework, bus layout and the
// same 320 parameters as TVINNE, whose block only clears its audio. What the framework's
// wrapper costs per block around it is what no work inside processBlock can win back, so the
// plug-in benchmark sets TVINNE beside it.

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/processor.h"

namespace {

class GolvProcessor : public juce::AudioProcessor {
public:
    GolvProcessor()
        : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
          apvts(*this, nullptr, "TVINNE", TvinneProcessor::layout())
    {
    }

    const juce::String getName() const override { return "TvinneGolv"; }
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer&) override { audio.clear(); }
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    bool isMidiEffect() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    // The parameter tree as a state chunk, so the benchmark's busy patch restores onto it the
    // same way as onto TVINNE.
    void getStateInformation(juce::MemoryBlock& dest) override
    {
        if (const auto xml = apvts.copyState().createXml())
            copyXmlToBinary(*xml, dest);
    }
    void setStateInformation(const void* data, int sizeInBytes) override
    {
        if (const auto xml = getXmlFromBinary(data, sizeInBytes))
            if (xml->hasTagName(apvts.state.getType()))
                apvts.replaceState(juce::ValueTree::fromXml(*xml));
    }

private:
    juce::AudioProcessorValueTreeState apvts;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(GolvProcessor)
};

} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new GolvProcessor(); }
