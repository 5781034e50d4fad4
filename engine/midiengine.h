#pragma once
// The per-sample MIDI engine: nine voice slots, the four outputs, portamento and controllers.
// The work of a sample is done into a small fixed list of messages and then handed to the
// caller's emit in that order, so the engine itself need not be a template.

#include <cstdint>

#include "engine/expansion.h"
#include "engine/motor.h"
#include "engine/panel.h"

namespace tvinne {

// A free slot holds note -1, channel 1 and zero elsewhere.
struct Voice {
    int32_t note = -1;
    int32_t channel = 1;
    int32_t step = 0;
    int64_t gateLeft = 0;
    int64_t gateLength = 0;
    double ratchetInterval = 0.0;
    double ratchetCountdown = 0.0;
    int32_t ratchetsLeft = 0;
    int32_t velocity = 0;
    bool sounding = false;
};

// The messages of one sample, in the order they are to leave. One sample sends at most about
// seventy (every slot ending and striking, the note loop with chords, four outputs in NRPN form
// with their extra controllers); the list holds more than that.
struct Utskick {
    struct Msg {
        int32_t status;
        int32_t data1;
        int32_t data2;
    };
    static constexpr int kMax = 128;
    Msg msg[kMax];
    int32_t n = 0;

    void push(int32_t status, int32_t data1, int32_t data2) noexcept
    {
        if (n < kMax) msg[n++] = {status, data1, data2};
    }
    void noteOff(int32_t channel, int32_t note) noexcept { push(0x80 + channel - 1, note, 0); }
    void noteOn(int32_t channel, int32_t note, int32_t velocity) noexcept { push(0x90 + channel - 1, note, velocity); }
    void control(int32_t channel, int32_t number, int32_t value) noexcept { push(0xB0 + channel - 1, number, value); }
    void bend(int32_t channel, int32_t value) noexcept { push(0xE0 + channel - 1, value & 0x7F, value >> 7); }

    template <class Emit>
    void skicka(int sampleOffset, Emit& emit) const
    {
        for (int32_t i = 0; i < n; ++i) emit((int) msg[i].status, (int) msg[i].data1, (int) msg[i].data2, sampleOffset);
    }
};

inline constexpr int kVoices = 9; // 0 A, 1 B, 2 C, 3 AB, 4 TRIG, 5 MULTIPLE TRIG, 6..8 chord notes of A

struct MidiEngine : Expansion {
    Voice voices[kVoices];
    uint32_t occupied = 0; // bit per slot whose note is set

    // Controller and pitch-bend state.
    bool chanUsed[16] = {};
    int32_t lastCh[4] = {};
    int32_t portaCh = 1;
    int32_t lastValue[4] = {-1, -1, -1, -1};

    // Output settings, written by the block driver before the first tick of a block.
    int32_t dest[4] = {1, 2, 4, 0}; // 0 Av, 1 Ton, 2 CC, 3 Pitchbend, 4 Velocity
    int32_t cc[4] = {1, 74, 71, 16};
    bool trig[12] = {};
    int32_t channel = 1;
    int32_t baseNote = 48;
    int32_t trigChannel = 10;
    int32_t trigNote = 36;
    float velocityScale = 1.0f;
    bool navMute = false;
    bool multi = false;
    bool gateC = false;
    int32_t pulseNote = 60;

    int32_t portaValue = -1;
    float portaGlide = -1.0f; // the glide knob portaScaled was computed from
    int32_t portaScaled = 0;
    // The motor's step when the portamento stage last ran; none after a block's first sample.
    static constexpr int32_t kNoStep = INT32_MIN;
    int32_t portaStep = kNoStep;
    int32_t ccCounter = 0;
    // The controller stage last sent nothing and what it reads cannot move before the next step
    // or block: its calls until then send nothing either, and quiet samples need not stop for them.
    bool ccStill = false;
    // The motor's place when ccStill was found: a step or gear moved since ends it.
    int32_t ccStep = 0;
    int32_t ccGearB = 0;
    int32_t ccGearC = 0;
    // The block driver's word that nothing the engine reads changed since the last block and
    // nothing was flushed: the first sample need not read portamento and controllers afresh.
    bool keepReads = false;
    bool armed = false;
    bool lastGate = false;

    // One sample: advances the motor and emits this sample's messages at sampleOffset.
    template <class Emit>
    void tick(Motor& motor, const Panel& panel, double sampleRate, int sampleOffset, Emit emit) noexcept
    {
        // A block's first sample may bring new settings: portamento and the controllers read
        // them afresh.
        if (sampleOffset == 0 && !keepReads) {
            portaStep = kNoStep;
            ccStill = false;
        }
        Utskick ut;
        tick(motor, panel, sampleRate, ut);
        ut.skicka(sampleOffset, emit);
    }

    // Samples from sampleOffset on in which nothing can be sent and nothing but counters, the
    // clock and the glides move, advanced in one go: at most `most`, each followed by each(),
    // which ends the run after a sample for which it says no. Returns the samples advanced; at 0
    // the next sample is the caller's to tick.
    template <class Each>
    int64_t span(Motor& motor, const Panel& panel, int sampleOffset, int64_t most, Each each) noexcept
    {
        if (sampleOffset == 0 && !keepReads) {
            portaStep = kNoStep;
            ccStill = false;
        }
        const int64_t k = quietBound(motor, panel, most);
        if (k <= 0) return 0;
        const int64_t j = motor.quietSpan(panel, k, each);
        if (j > 0) passQuiet(motor, j);
        return j;
    }

    // span with the caller's clock for each() (Motor::quietRun).
    int64_t spanTakt(Motor& motor, const Panel& panel, int sampleOffset, int64_t most, double& takt, double tInc,
                     double tLim) noexcept
    {
        if (sampleOffset == 0 && !keepReads) {
            portaStep = kNoStep;
            ccStill = false;
        }
        const int64_t k = quietBound(motor, panel, most);
        if (k <= 0) return 0;
        const int64_t j = motor.quietRun(panel, k, takt, tInc, tLim);
        if (j > 0) passQuiet(motor, j);
        return j;
    }

    // Ends every voice, centres the bend on every channel bent, turns portamento off, disarms.
    template <class Emit>
    void flush(int sampleOffset, Emit emit) noexcept
    {
        Utskick ut;
        flush(ut);
        ut.skicka(sampleOffset, emit);
    }

    // Ends one slot (the block driver's switched-off steps).
    template <class Emit>
    void releaseVoice(int slot, int sampleOffset, Emit emit) noexcept
    {
        Utskick ut;
        releaseVoice(slot, ut);
        ut.skicka(sampleOffset, emit);
    }

    void tick(Motor& motor, const Panel& panel, double sampleRate, Utskick& ut) noexcept;
    void flush(Utskick& ut) noexcept;
    // How many of the next samples (at most `most`) can send nothing, the phase's wrap aside.
    int64_t quietBound(const Motor& m, const Panel& p, int64_t most) noexcept;
    // What j quiet samples do to the voices and the controller schedule.
    void passQuiet(const Motor& m, int64_t j) noexcept;
    void releaseVoice(int slot, Utskick& ut) noexcept;

private:
    struct Ljud;

    void freeSlot(int slot) noexcept; // what the notes of one sample share: panel, sample rate, gate cap

    // The grid keeps a note inside its step: no gate outlives a share of what is left of it.
    // Its inputs change only at a step or a refresh, so the last answer is kept for them.
    int64_t gateCap(const Motor& m) noexcept
    {
        if (m.triggerOffset != capOffset || m.phaseInc != capInc || deep[djupnr::maxnot] != capShare) newGateCap(m);
        return capValue;
    }
    void newGateCap(const Motor& m) noexcept;
    double capOffset = -1.0; // the inputs capValue was computed from
    double capInc = -1.0;
    int32_t capShare = -1;
    int64_t capValue = 1;
    // Kept out of line: the quiet samples between steps run without its weight.
    [[gnu::noinline]] void stepSample(Motor& m, const Panel& p, double sampleRate, bool fire, int64_t cap,
                                      Utskick& ut) noexcept;
    void upkeep(const Motor& m, bool fire, int64_t cap, Utskick& ut) noexcept;
    void stepNotes(const Motor& m, const Ljud& l, bool fire, Utskick& ut) noexcept;
    void startNote(const Ljud& l, int slot, int32_t note, int32_t ch, int32_t step, int32_t velocity,
                   double stepLength, int32_t ratchets, bool isTrigger, Utskick& ut) noexcept;
    void chordNotes(const Ljud& l, int32_t note, int32_t ch, int32_t step, int32_t velocity, double stepLength,
                    int32_t ratchetCount, Utskick& ut) noexcept;
    void microBend(int32_t note, int32_t ch, Utskick& ut) noexcept;

    void portamento(const Motor& m, const Panel& p, Utskick& ut) noexcept;
    // Between steps: every 64th armed sample, and a gate edge under C DUTY. Inline, since it
    // runs in every quiet sample.
    void schedule(const Motor& m, const Panel& p, Utskick& ut) noexcept
    {
        ++ccCounter;
        const bool g = m.gateRemaining > 0;
        const bool was = lastGate;
        lastGate = g;
        if (ccCounter > 63 || (gateC && g != was)) {
            ccCounter = 0;
            controllers(m, p, ut);
        }
    }
    void controllers(const Motor& m, const Panel& p, Utskick& ut) noexcept;
    int32_t outputChannel(const Motor& m, const Panel& p, int i) const noexcept;
    int32_t resolveChannel(int32_t position, int i) const noexcept;
};

} // namespace tvinne
