#pragma once
// The plug-in as the host sees it: one object per instance, owning the parameter tree, the
// engine objects, the clock port, the capture ring and every flag the audio thread, the
// message thread and the editor share.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "engine/midiengine.h"
#include "engine/motor.h"
#include "engine/panel.h"
#include "engine/performance.h"
#include "plugin/block/andringar.h"
#include "plugin/block/block.h"
#include "plugin/block/capture.h"
#include "plugin/meddelandestopp.h"
#include "plugin/block/nav.h"
#include "plugin/parametrar.h"
#include "plugin/block/ports.h"
#include "plugin/state/skala.h"

class TvinneProcessor : public juce::AudioProcessor, private juce::Timer {
public:
    TvinneProcessor();
    ~TvinneProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;
    void processBlockBypassed(juce::AudioBuffer<float>& audio, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& dest) override;
    // lasTillstand, with the answer left for the LV2 entry (plugin/state/tillstandsutfall.h).
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layout) const override;

    static juce::AudioProcessorValueTreeState::ParameterLayout layout();

    // The parameters as the blocks took them, and which changed since. Declared before apvts,
    // whose listeners they are, so that they outlive it.
    Andringar andringar;
    tvinne::Panel parameterPanel;
    Blockvarden parameterVarden;

    // Writes factory preset index (0..15) onto the parameters as one bracketed update.
    void applyPreset(int index);

    // Restores from a state chunk, as setStateInformation does, and says whether it took it:
    // false when it refused the chunk, and then nothing changed. Also recorded for this thread
    // (plugin/state/tillstandsutfall.h).
    bool lasTillstand(const void* data, int sizeInBytes);

    // Memory slot 0..7 (A..H) from the current parameters, length 1..12 steps; anything else
    // is ignored.
    void storeSlot(int slot, int length);
    // Memory slot 0..7 back onto the parameters as one bracketed update; an empty slot, or one
    // being written, is ignored.
    void recallSlot(int slot);

    // The editor's scale: the value saved or set last, none when neither holds one. Storing it
    // from the editor touches no tree; the next save writes it as the property "skala".
    std::optional<float> lasSkala() const;
    void sparaSkala(float s);

    std::atomic<int> currentProgram{-1};
    // Holds the message thread from the start of the destructor until apvts is gone (it is
    // destroyed after apvts): the tree's flush timer and the hand-off run there.
    std::unique_ptr<Meddelandestopp> stopp;
    juce::AudioProcessorValueTreeState apvts;
    std::atomic<bool> resetPressed{false};
    std::atomic<bool> startStopPressed{false};
    std::atomic<bool> stepPressed{false};
    std::atomic<bool> homePressed{false};
    std::atomic<int> uiStep{-1};
    std::atomic<bool> uiRunning{false};
    std::atomic<bool> uiGate{false};
    std::atomic<int> uiStepB{0};
    std::atomic<int> uiStepC{0};
    tvinne::Performance performance;
    std::atomic<bool> panicPressed{false};
    std::atomic<int> learnTarget{-1};
    std::atomic<int> uiLearnedCc{-1};
    std::atomic<int> recordCount{0};
    std::array<std::atomic<int>, 128> ccMap;
    std::array<std::atomic<int>, 128> pendingCc;
    std::array<std::atomic<int>, 36> pendingStepValues;
    std::unique_ptr<Capture> capture;
    TvinnePorts ports;
    std::array<std::atomic<float>*, tvinne::param::kDeepAntal> rawDeep{};
    bool barPending = false;
    double ticksPerSample = 0.0;
    tvinne::Motor motor;
    tvinne::Panel panel;
    // Indexed by tvinne::param::raw; the three runs of the numbering are kept in one table.
    std::array<std::atomic<float>*, tvinne::param::raw::antal> rawParams{};
    // The song-section follower: its record (navMap) and navActive, navSection, navLevel.
    NavFoljare nav;
    double sampleRate = 48000.0;
    bool hostWasPlaying = false;
    tvinne::MidiEngine engine;
    juce::MidiBuffer spareMidi;
    bool swapPending = true;
    std::array<uint64_t, 32768> noteQueue{};
    int transpose = 0;
    bool hallerNoter = false; // the engine's held notes may hold one (audio thread)
    bool expectedPpqValid = false;
    double expectedPpq = 0.0;
    std::atomic<uint32_t> stateGeneration{0};
    std::atomic<bool> resyncRequested{false};
    // Serialises the multi-parameter updates and the memory writers of the message and state
    // threads among themselves, which the generation counter alone cannot; never taken on the
    // audio thread.
    std::mutex uppdatering;
    // The host's last position, carried over the blocks that bring none (block.h).
    SenastePosition senastePos;
    // Silence of the longest block, lent to the host's audio buffer (block.cpp).
    juce::AudioBuffer<float> tystnad;
    // Where the editor's scale comes from and its value (plugin/state/skala.h).
    skala::Ord editorSkala;

private:
    void timerCallback() override;
    // The restore itself: false, before any change, for a chunk it does not take.
    bool taTillstand(const void* data, int sizeInBytes);

    // The stages of processBlock: block.cpp, midiin.cpp, transport.cpp.
    void kopieraParametrar(Blockvarden& u) noexcept;
    Spelhuvud lasSpelhuvud() noexcept;
    void framskrivPosition(const Spelhuvud& ph, int n, double bpm) noexcept;
    MidiBlock midiIn(juce::MidiBuffer& midi, int n, const Blockvarden& u) noexcept;
    bool taKo(int i, MidiBlock& mb) noexcept;
    Transport transport(const Spelhuvud& ph, const Blockvarden& u, int klockHandelse, int32_t forraMode,
                        bool forraGrid, float forraSpeed) noexcept;
    void minnesKedja(const Spelhuvud& ph, Transport& t) noexcept;
    int32_t valjMinne(bool vidTakt) noexcept;
    void lokalisera(double ppq) noexcept;
    void rutnatsLas(const Spelhuvud& ph) noexcept;
    void taktsteg(int i, Emit& emit, bool flooded) noexcept;
    void lanaTystnad(juce::AudioBuffer<float>& audio) noexcept;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TvinneProcessor)
};

// Sets one parameter, found by identifier, to value in its own units as one host gesture;
// an identifier that names no parameter is ignored.
void sattParam(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value);
