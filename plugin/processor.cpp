// The processor's shell: identity, bus layout, construction and destruction, and the entry
// points that do little.

#include "plugin/processor.h"

#include "editor/fonster.h"
#include "plugin/buslayout.h"
#include "plugin/deepspec.h"
#include "plugin/state/tillstandsutfall.h"
#include "presets/preset.h"

TvinneProcessor::TvinneProcessor()
    : juce::AudioProcessor(BusesProperties().withOutput("Output", juce::AudioChannelSet::stereo(), true)),
      apvts(*this, nullptr, "TVINNE", layout()),
      capture(std::make_unique<Capture>())
{
    using namespace tvinne::param;

    // The engine objects construct themselves in their initial state, both copies of the
    // deep settings at their defaults.
    // Each raw value with the listener that tells the block it changed.
    const auto hamta = [this](int i, const juce::String& id) {
        andringar.lyssna(apvts, i, id);
        return apvts.getRawParameterValue(id);
    };
    for (int n = 1; n <= 12; ++n)
        for (int p = 0; p < 8; ++p)
            rawParams[size_t(12 * p + n - 1)] = hamta(12 * p + n - 1, juce::String(kRawSteg[p]) + juce::String(n));
    for (int i = 0; i < raw::dest - raw::slapPa; ++i)
        rawParams[size_t(raw::slapPa + i)] = hamta(raw::slapPa + i, kRawEnkla[i]);
    for (int u = 0; u < 4; ++u) {
        rawParams[size_t(raw::dest + u)] = hamta(raw::dest + u, juce::String("dest") + kUtgang[u]);
        rawParams[size_t(raw::cc + u)] = hamta(raw::cc + u, juce::String("cc") + kUtgang[u]);
    }
    for (int i = 0; i < raw::antal - raw::keyboard; ++i)
        rawParams[size_t(raw::keyboard + i)] = hamta(raw::keyboard + i, kRawSena[i]);

    for (int i = 0; i < kDeepAntal; ++i)
        rawDeep[size_t(i)] = hamta(raw::antal + i, "tv2_" + juce::String(i));

    for (auto& c : ccMap)
        c.store(-1);
    for (auto& c : pendingCc)
        c.store(-1);
    for (auto& c : pendingStepValues)
        c.store(-1);

    startTimer(20);

    // The first processor in the process builds the bank here, not on a host's first
    // program query.
    (void)tvinne::presets();
}

TvinneProcessor::~TvinneProcessor()
{
    // The host may free us on its own thread while the message thread is inside the tree's
    // flush or the hand-off, which stopping a timer does not wait for. Parked until apvts is
    // gone, the message thread cannot enter either, nor find a freed one in its queue.
    stopp = std::make_unique<Meddelandestopp>(1000);
    stopTimer();
    ports.close();
}

const juce::String TvinneProcessor::getName() const { return "TVINNE"; }

// prepareToPlay, releaseResources and processBlock: block.cpp.

double TvinneProcessor::getTailLengthSeconds() const { return 0.0; }
bool TvinneProcessor::acceptsMidi() const { return true; }
bool TvinneProcessor::producesMidi() const { return true; }
bool TvinneProcessor::isMidiEffect() const { return false; }
bool TvinneProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* TvinneProcessor::createEditor()
{
    return new TvinneEditor(*this);
}

int TvinneProcessor::getNumPrograms()
{
    (void)tvinne::presets();
    return tvinne::kProgramAntal;
}

int TvinneProcessor::getCurrentProgram()
{
    const int p = currentProgram.load();
    return p < 0 ? 0 : p;
}

void TvinneProcessor::setCurrentProgram(int index)
{
    applyPreset(index);
    // The host's program key hears whether the index named one of the programs.
    tvinne::tillstand::senasteUtfall() = index >= 0 && index < tvinne::kProgramAntal ? tvinne::tillstand::Utfall::taget
                                                                                      : tvinne::tillstand::Utfall::vagrat;
}

const juce::String TvinneProcessor::getProgramName(int index)
{
    return juce::String::fromUTF8(tvinne::programNamn(index).c_str());
}

void TvinneProcessor::changeProgramName(int, const juce::String&) {}

// getStateInformation and setStateInformation: tillstand.cpp.

bool TvinneProcessor::isBusesLayoutSupported(const BusesLayout& layout) const
{
    return tvinne::utgangStods(layout.getMainOutputChannelSet());
}

// timerCallback: timer.cpp.

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new TvinneProcessor(); }
