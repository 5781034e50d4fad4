#pragma once
// The song-section follower: reads the 136-byte record "nav.map" that a sibling plug-in
// publishes and turns its section, level and freshness into the engine's mute, behaviour and
// velocity scale for one block.
//
// The record is read with two positioned reads of a descriptor held open (the record, then
// its sequence again), not through a mapping: a writer that shrinks the file would turn the
// next load from the mapped page into SIGBUS in the host, while a short read is just a record
// without its magic.

#include <cstdint>

#include <juce_core/juce_core.h>

namespace tvinne::nav {

inline constexpr uint32_t kMagic = 0x4E415631u; // bytes 31 56 41 4E
inline constexpr int kStorlek = 136;

// Offsets in the record.
inline constexpr int kSekvens = 8, kStampel = 16, kFalt40 = 40, kFalt104 = 104, kSektion = 108, kNiva = 112,
                     kVarde116 = 116;

// "Quarnvik/Nav/nav.map" in the framework's user configuration folder.
juce::File standardFil();

// Milliseconds since 1970-01-01 UTC.
int64_t vaggklocka() noexcept;

} // namespace tvinne::nav

// What the block hands the engine: neutral unless a live writer is followed.
struct NavUt {
    float velocityScale = 1.0f;
    bool navMute = false;
    int32_t navBehaviour = 0;
};

class NavFoljare {
public:
    NavFoljare() = default;
    ~NavFoljare();
    NavFoljare(const NavFoljare&) = delete;
    NavFoljare& operator=(const NavFoljare&) = delete;

    // Outside block processing (prepareToPlay): opens, or first creates, the record; does
    // nothing once one is open. A file of the wrong size or without the magic leaves the
    // follower idle until the next call.
    void openNavMap();
    void openNavMap(const juce::File& fil);

    // Once per block on the audio thread. With nav off, or no record, nothing is read and the
    // members keep their values. deep is the block's 181 deep settings (142..147 the
    // behaviour of each section). No allocation; the wall clock and two reads of the record.
    NavUt followNav(bool navPa, const int32_t* deep, int samples, double sampleRate) noexcept;

    bool harKarta() const noexcept { return navMap >= 0; }

    // The step of the follower on one reading: rec is the 136 bytes read (null when fewer were
    // there), s2 the sequence read again after them, now the wall clock.
    NavUt steg(const uint8_t* rec, uint64_t s2, int64_t now, const int32_t* deep, int samples,
               double sampleRate) noexcept;

    // The open record's descriptor, -1 when there is none.
    int navMap = -1;
    bool navActive = false;
    int navSection = 0;
    float navLevel = 0.5f;
    // The tests put their own clock here.
    int64_t (*klocka)() noexcept = &tvinne::nav::vaggklocka;
};
