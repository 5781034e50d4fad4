/*
 * Passes incoming MIDI status bytes to the clock arithmetic and, on its own thread, sends outgoing
 * clock paced by atomics set elsewhere.
 */
#include "plugin/block/ports.h"

#include "plugin/block/klocka.h"

TvinnePorts::TvinnePorts() : juce::Thread("Tvinne clock") {}

TvinnePorts::~TvinnePorts() { close(); }

void TvinnePorts::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    if (message.getRawDataSize() < 1)
        return;
    tvinne::klocka::ta(message.getRawData()[0], message.getTimeStamp(), transport, inBpm, lastClock);
}

void TvinnePorts::run()
{
    tvinne::klocka::Utgang ut;
    const auto send = [this](uint8_t status) {
        if (midiOut != nullptr)
            midiOut->sendMessageNow(juce::MidiMessage(int(status)));
    };
    while (!threadShouldExit()) {
        ut.pass(juce::Time::getMillisecondCounterHiRes(), clockOutRunning.load(), clockOutBpm.load(), send);
        // At 500 BPM clocks fall 5 ms apart, so a 1 ms wait keeps up.
        wait(1);
    }
    ut.slut(send);
}

void TvinnePorts::close()
{
    if (midiIn != nullptr) {
        midiIn->stop();
        midiIn.reset();
    }
    // Comes before midiOut is released, because the loop's exit may still send a stop byte through
    // it.
    stopThread(1000);
    midiOut.reset();
}
