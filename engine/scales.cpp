// Pitch services of the note path: the scale quantiser, the chord notes of output A and the
// microtuning bend sent before each pitched note.

#include <cmath>

#include "engine/midiengine.h"

namespace tvinne {

namespace {

// Bit k: the degree k semitones above the tonic belongs to the scale. The last is built from
// the custom degrees.
constexpr int32_t masks[11] = {0xFFF, 0x5AD, 0xAB5, 0x4A9, 0x5AB, 0x6AD, 0x9AD, 0x18D, 0x5B3, 0x555, 0};

// Semitones above A's note, 0 = no note; one row per Chord A item.
constexpr int32_t intervals[7][3] = {
    {0, 0, 0}, {7, 0, 0}, {3, 7, 0}, {4, 7, 0}, {3, 7, 10}, {4, 7, 11}, {5, 7, 0},
};

} // namespace

int Expansion::quantize(int note) const noexcept
{
    const int n = note < 0 ? 0 : (note > 127 ? 127 : note);

    int32_t mask = 0;
    int32_t tonic = 0;
    if (deep[djupnr::foljAckord] != 0) {
        for (int j = 0; j < 128; ++j)
            if (heldNotes[j] != 0) mask |= 1 << (j % 12);
    }
    if (mask == 0) {
        const int32_t scale = djup(djupnr::skala, 0, 10);
        if (scale == 10) {
            for (int k = 0; k < 12; ++k)
                if (deep[djupnr::egen + k] != 0) mask |= 1 << k;
        } else {
            mask = masks[scale];
        }
        tonic = ((deep[djupnr::tonart] % 12) + 12) % 12;
    }
    if (mask == 0) return n;

    // Outward from the note; of two equally near, the lower wins.
    for (int d = 0; d <= 12; ++d) {
        const int lo = n - d;
        if (lo >= 0 && (mask >> ((lo + 12 - tonic) % 12) & 1)) return lo;
        const int hi = n + d;
        if (hi <= 127 && (mask >> ((hi + 12 - tonic) % 12) & 1)) return hi;
    }
    return n;
}

void MidiEngine::chordNotes(const Ljud& l, int32_t note, int32_t ch, int32_t step, int32_t velocity,
                            double stepLength, int32_t ratchetCount, Utskick& ut) noexcept
{
    const int32_t row = djup(djupnr::ackordA, 0, 6);
    if (row == 0) return;
    for (int j = 0; j < 3; ++j) {
        const int32_t iv = intervals[row][j];
        if (iv != 0 && note + iv <= 127)
            startNote(l, 6 + j, note + iv, ch, step, velocity, stepLength, ratchetCount, false, ut);
    }
}

void MidiEngine::microBend(int32_t note, int32_t ch, Utskick& ut) noexcept
{
    const int32_t cents = djup(djupnr::cent + note % 12, -100, 100);
    const int32_t v = 8192 + (int32_t) std::lround((double) cents * 40.96);
    ut.bend(ch, v);
    chanUsed[ch - 1] = true;
}

} // namespace tvinne
