// MIDI input: learn, learned controllers, step recording, and the note queue that the sample
// loop works through for keyboard transpose, MIDI step and held notes. Nothing that comes in
// goes out.

#include "plugin/processor.h"

MidiBlock TvinneProcessor::midiIn(juce::MidiBuffer& midi, int n, const Blockvarden& u) noexcept
{
    const int32_t* d = performance.deep;
    MidiBlock mb;
    mb.held = d[tvinne::djupnr::foljAckord] != 0;
    mb.keyboard = u.keyboard;
    mb.midisteg = u.midisteg;
    mb.grund = u.grund;
    const int32_t rad = d[tvinne::djupnr::spelaIn]; // recording: 0 off, 1..3 rows A..C

    if (!mb.keyboard)
        transpose = 0;

    const auto koa = [&](int32_t note, int32_t offset) {
        if (mb.antal < int32_t(noteQueue.size()))
            noteQueue[size_t(mb.antal++)] = koPost(note, offset);
    };

    for (const juce::MidiMessageMetadata m : midi) {
        if (m.samplePosition < 0 || m.samplePosition >= n || m.numBytes != 3)
            continue;
        const int s = m.data[0];
        const int d1 = m.data[1] & 0x7F;
        const int d2 = m.data[2] & 0x7F;

        if ((s & 0xF0) == 0xB0) {
            // One controller completes one learn, even while the editor arms another.
            const int32_t mal = learnTarget.exchange(-1);
            if (mal >= 0) {
                ccMap[size_t(d1)].store(mal);
                uiLearnedCc.store(d1);
            }
            if (ccMap[size_t(d1)].load() >= 0)
                pendingCc[size_t(d1)].store(d2);
        } else if ((s & 0xE0) == 0x80) {
            if ((s & 0xF0) == 0x90 && d2 != 0) {
                if (rad >= 1 && rad <= 3) {
                    const int32_t k = recordCount.fetch_add(1);
                    const int steg = int(uint32_t(k) % 12u);
                    // A locked step is passed over, but it still takes its turn.
                    if (d[tvinne::djupnr::sparr + steg] == 0)
                        pendingStepValues[size_t(steg + 12 * (rad - 1))].store(rad == 3 ? d2 : d1);
                }
                if (mb.held || mb.keyboard || mb.midisteg)
                    koa(d1, m.samplePosition);
            } else if (mb.held) {
                koa(~d1, m.samplePosition);
            }
        }
    }

    midi.clear();
    if (swapPending) {
        // From now on the block's output goes into the storage prepareToPlay made.
        midi.swapWith(spareMidi);
        swapPending = false;
    }
    return mb;
}

bool TvinneProcessor::taKo(int i, MidiBlock& mb) noexcept
{
    while (mb.pos < mb.antal && koOffset(noteQueue[size_t(mb.pos)]) <= i) {
        const int32_t note = koNot(noteQueue[size_t(mb.pos++)]);
        if (note < 0) {
            engine.heldNotes[~note & 0x7F] = 0;
            continue;
        }
        if (mb.held)
            engine.heldNotes[note] = 1;
        if (mb.keyboard) {
            transpose = note - 60;
            engine.baseNote = mb.grund + transpose;
        }
        if (mb.midisteg) {
            // The driver ticks for this note before it takes the next one.
            motor.stepRequest = true;
            return true;
        }
    }
    return false;
}
