#pragma once
// What the stages of one audio block hand each other: the block's emit, the host's position as
// read this block, and the transport's verdict.

#include <atomic>
#include <cstdint>

namespace juce {
class MidiBuffer;
}
class TvinneProcessor;

// Takes a request another thread raised. Looked at first, so a block with none makes no locked
// exchange: a request raised just after the look is taken next block, as one raised just after
// the exchange would be.
inline bool taBegaran(std::atomic<bool>& f) noexcept
{
    return f.load(std::memory_order_relaxed) && f.exchange(false);
}

// The block's MIDI output: every event into the host's buffer and the capture ring, counted.
struct Emit {
    TvinneProcessor* p;
    juce::MidiBuffer* midi;
    int32_t* antal;

    void operator()(int status, int data1, int data2, int sampleOffset) const noexcept;
};

// The host's position for this block. The framework forgets it at every block that carries no
// time:Position, so a position once received is carried forward by the block driver.
struct Spelhuvud {
    bool harPosition = false;
    bool spelar = false;
    bool giltig = false; // ppq holds a finite position
    double ppq = 0.0;
    bool nyttTempo = false; // this block's position carried a usable tempo
    double bpm = 0.0;
};

// The last position the host sent and where it must stand now. Hosts may send time:Position
// only when it changes; in between it advances by the prediction the relocation test uses, so
// a block without one plays as if the host had sent it. It is counted from the position
// received (and from each tempo change), not summed block by block, so that a thousand small
// blocks do not drift from what the host would have sent.
struct SenastePosition {
    bool kand = false;
    bool spelar = false;
    bool giltig = false;
    double ppq = 0.0;   // at the anchor
    double bpm = 0.0;   // since the anchor
    double sedan = 0.0; // samples since the anchor

    double nu(double sampleRate) const noexcept { return ppq + sedan * bpm / (60.0 * sampleRate); }
};

// The block's parameters that do not go into the panel, limited to their ranges like the panel.
struct Blockvarden {
    bool vard = true;
    bool nav = false;
    bool keyboard = false;
    bool midisteg = false;
    bool multi = false;
    bool gateC = false;
    int32_t grund = 48;
    int32_t kanal = 1;
    int32_t trignot = 36;
    int32_t trigkanal = 10;
    int32_t pulseNote = 60;
    int32_t dest[4] = {};
    int32_t cc[4] = {};
    bool trig[12] = {};
};

// A raw value as the block snapshot takes it: limited to its parameter's range, a NaN read as
// the parameter's default. i indexes rawParams (tvinne::param::raw) or the deep settings.
float begransaRaw(int i, float v) noexcept;
float begransaDeep(int i, float v) noexcept;

// Outputs of the transport stage and the chain evaluation at the start of a block.
struct Transport {
    bool restart = false;  // the keyboard transpose is cleared
    bool event = false;    // the engine is reset and flushed after render
    bool skipLock = false; // no grid lock in this block
};

// One entry of the note queue: the offset in the low 32 bits, the note (or its complement for a
// note-off) in the high 32 bits.
inline uint64_t koPost(int32_t note, int32_t offset) noexcept
{
    return uint64_t(uint32_t(note)) << 32 | uint32_t(offset);
}
inline int32_t koOffset(uint64_t e) noexcept { return int32_t(uint32_t(e)); }
inline int32_t koNot(uint64_t e) noexcept { return int32_t(uint32_t(e >> 32)); }

// The incoming notes of one block, waiting for their samples, and the settings of this block
// that the queue step reads.
struct MidiBlock {
    int32_t antal = 0; // entries in the note queue
    int32_t pos = 0;   // next entry to take
    bool held = false;
    bool keyboard = false;
    bool midisteg = false;
    int32_t grund = 48;
};
