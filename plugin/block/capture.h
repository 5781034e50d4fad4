#pragma once
// The last 32768 MIDI events the engine emitted, and the writer that turns them into a
// Standard MIDI File. The ring side is lock-free and allocation-free for the audio thread;
// only the file image and the file itself are made on the message thread.

#include <atomic>
#include <cstdint>
#include <vector>

namespace juce {
class File;
}

struct Capture {
    static constexpr uint64_t kRing = 32768;
    static constexpr int kTpq = 960; // ticks per quarter note

    std::atomic<uint64_t> ring[kRing];
    std::atomic<uint64_t> count{0};   // entries written
    std::atomic<uint64_t> started{0}; // entries begun: a reader seeing more than it read knows a slot may be new
    double clock = 0.0; // ticks at the start of the current block; audio thread only

    Capture() noexcept;

    // tick in bits 24..63 (40 bits), then status, data 1, data 2 one byte each.
    static uint64_t packa(int64_t tick, int status, int data1, int data2) noexcept
    {
        return (uint64_t(tick) << 24) | (uint64_t(status & 0xFF) << 16) | (uint64_t(data1 & 0xFF) << 8)
            | uint64_t(data2 & 0xFF);
    }

    // Audio thread, the only writer: the start mark, the slot, then the count, so a reader that
    // has seen the count sees the entry, and one that read a slot being reused sees the mark.
    // Plain stores on this hardware: the fences order them for the reader without a locked one.
    void logga(uint64_t entry) noexcept
    {
        const uint64_t k = count.load(std::memory_order_relaxed);
        started.store(k + 1, std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_release);
        ring[k % kRing].store(entry, std::memory_order_relaxed);
        count.store(k + 1, std::memory_order_release);
    }

    // Tempo in microseconds per quarter note, the tempo limited to 10..500 beats per minute.
    static uint32_t tempoMikros(double bpm) noexcept;

    // The whole file image of the current window. False when nothing was captured or the
    // ring moved on while it was read; out is then left empty.
    bool bild(double bpm, std::vector<uint8_t>& out) const;

    // Writes bild() to file (message thread). False when there is nothing to write, when the
    // file cannot be opened, positioned or truncated, or when any byte fails to reach it.
    bool write(const juce::File& file, double bpm) const;

    // As write, into a file made here and nowhere else: created exclusively and never through a
    // link, so a file or link that someone else put at the name is left as it was. taken tells
    // that the name was in use; nothing is created when nothing was captured.
    bool writeNew(const juce::File& file, double bpm, bool& taken) const;
};
