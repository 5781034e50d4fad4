#pragma once
// The MIDI clock port: clock, start and stop from an input device become a transport event and
// a tempo estimate; a thread of its own sends clock with start and stop to an output device.
// Nothing in the plug-in opens a device or starts the thread; the tempo and transport fields
// are what the block driver and the MIDI export read and write.

#include <atomic>
#include <memory>

#include <juce_audio_devices/juce_audio_devices.h>

class TvinnePorts : public juce::MidiInputCallback, public juce::Thread {
public:
    TvinnePorts();
    ~TvinnePorts() override;

    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void run() override;

    // Stops and releases what is open; waits at most a second for the thread.
    void close();

    std::atomic<int> transport{0};       // 1 start or continue, -1 stop, 0 none or taken
    std::atomic<double> inBpm{0.0};      // 0 = no estimate yet
    std::atomic<double> clockOutBpm{120.0};
    std::atomic<bool> clockOutRunning{false};
    std::unique_ptr<juce::MidiInput> midiIn;
    std::unique_ptr<juce::MidiOutput> midiOut;
    double lastClock = 0.0; // seconds; the input device's thread only

private:
    JUCE_DECLARE_NON_COPYABLE(TvinnePorts)
};
