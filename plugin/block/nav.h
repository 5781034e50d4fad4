#pragma once
// The song-section follower: reads the 136-byte record "nav.map" that a sibling plug-in
// publishes and turns its section, level and freshness into the engine's mute, behaviour and
// velocity scale for one block.
//
// The file is read by a small thread of the follower's own, every 10 ms, never by the audio
// thread: a read can wait for the disk. Each reading goes to the audio thread through a
// sequence-counted copy, so the block takes the latest whole reading with loads only and makes
// no system call but the clock. The same thread notices when the path names another file (one
// renamed over it, or deleted and made again) and opens the path again.
//
// The record is read with two positioned reads of a descriptor (the record, then its sequence
// again), not through a mapping: a writer that shrinks the file would turn the next load from
// the mapped page into SIGBUS in the host, while a short read is just a record without its
// magic.

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include <juce_core/juce_core.h>

namespace tvinne::nav {

inline constexpr uint32_t kMagic = 0x4E415631u; // bytes 31 56 41 4E
inline constexpr int kStorlek = 136;

// Offsets in the record.
inline constexpr int kSekvens = 8, kStampel = 16, kFalt40 = 40, kFalt104 = 104, kSektion = 108, kNiva = 112,
                     kVarde116 = 116;

// "Quarnvik/Nav/nav.map" in the user's configuration folder (tvinne::filer::konfigMapp);
// File() when the home is not usable.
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
    // Stops the reader and waits for it, then closes the file.
    ~NavFoljare();
    NavFoljare(const NavFoljare&) = delete;
    NavFoljare& operator=(const NavFoljare&) = delete;

    // Outside block processing (prepareToPlay): the first call opens, or first creates, the
    // record on the calling thread, takes a first reading and starts the reader; later calls do
    // nothing. A file of the wrong size or without the magic is left alone and tried again on
    // the reader's passes while nav is on.
    void openNavMap();
    void openNavMap(const juce::File& fil);

    // One pass of the reader: when the path no longer names the file held (another one, or
    // none), the held one is closed and the path opened again by the same rule; then the
    // record is read and handed over. The reader runs it every 10 ms while nav is on; a test
    // may run it itself to see the handing-over at once.
    void las();

    // Once per block on the audio thread. With nav off, or no record, nothing is used and the
    // members keep their values. deep is the block's 181 deep settings (142..147 the behaviour
    // of each section). No allocation, no lock, no system call but the wall clock.
    NavUt followNav(bool navPa, const int32_t* deep, int samples, double sampleRate) noexcept;

    bool harKarta() const noexcept { return navMap.load() >= 0; }

    // The step of the follower on one reading: rec is the 136 bytes read (null when fewer were
    // there), s2 the sequence read again after them, now the wall clock.
    NavUt steg(const uint8_t* rec, uint64_t s2, int64_t now, const int32_t* deep, int samples,
               double sampleRate) noexcept;

    // Waking period of the reader: beyond its own pass and the system waking it, the most a new
    // record waits before a block can see it.
    static constexpr int kPeriodMs = 10;

    // The open record's descriptor, -1 when there is none; changed only under `lasLas`.
    std::atomic<int> navMap{-1};
    // Audio thread only.
    bool navActive = false;
    int navSection = 0;
    float navLevel = 0.5f;
    // The tests put their own clock here.
    int64_t (*klocka)() noexcept = &tvinne::nav::vaggklocka;

private:
    // One reading as handed over: the record's bytes as 64-bit words, the sequence read after
    // them, what was there, and the number of the reader's pass.
    enum Lage : uint64_t { IngenFil = 0, Ofullstandig = 1, Hel = 2 };
    static constexpr int kOrd = tvinne::nav::kStorlek / 8;
    static_assert(tvinne::nav::kStorlek % 8 == 0, "the record is handed over in whole words");
    struct Lasning {
        uint64_t ord[kOrd] = {};
        uint64_t s2 = 0;
        uint64_t lage = IngenFil;
        uint64_t nr = 0;
    };

    void oppna();
    bool sammaFil() const;
    void lamna(const Lasning& l) noexcept;
    bool ta(Lasning& l) const noexcept;
    void kor();

    // Reader side: the path, the held file's identity, and whether a file was ever held (its
    // loss then reads as a record that is not there, not as no file at all).
    std::mutex lasLas;
    juce::File fil;
    std::string sokvag;
    uint64_t enhet = 0, inod = 0;
    bool harHaft = false;
    uint64_t pass = 0;

    // The hand-over, written by one reader at a time (under `lasLas`): odd while a reading is
    // being stored.
    std::atomic<uint32_t> lamnadSekvens{0};
    std::array<std::atomic<uint64_t>, kOrd + 3> lamnad{};
    static_assert(std::atomic<uint64_t>::is_always_lock_free, "the hand-over must not lock");
    // The audio thread's copy of the last whole reading it took, and the pass of the last one
    // it saw with nav off: a reading from before nav came on is too old to follow.
    Lasning tagen;
    uint64_t avPass = 0;
    // The last block's nav switch: the reader leaves the file alone while it is off.
    std::atomic<bool> onskad{false};

    std::mutex vantLas;
    std::condition_variable vakna;
    bool sluta = false;
    std::thread lasare;
};
