#pragma once
// The host's input sequence as the framework's wrapper may read it. The wrapper hands a patch:Set
// value to its parameter as a float without a look at it (a NaN is stored, a Double beyond the
// float range is converted undefined), casts the fields of a time:Position to the types it keeps
// them in, and takes the song position only from time:beat, which hosts fill in different ways:
// the running position in quarter notes, the beat within the bar, or nothing, leaving it to the
// bar fields. Here a block's events are looked at once, in place; only a block that holds
// something to drop or to rewrite is copied, into a buffer made before the first block.

#include <cstddef>
#include <cstdint>

#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>

namespace tvinne::lv2sekvens {

struct Urider {
    LV2_URID sekvens = 0, objekt = 0, blank = 0;
    LV2_URID flyt = 0, dubbel = 0, hel = 0, lang = 0, sant = 0;
    LV2_URID patchSet = 0, patchValue = 0;
    LV2_URID position = 0;
    // frame, speed, bar, beat, beatUnit, beatsPerBar, beatsPerMinute, barBeat
    LV2_URID falt[8] = {};
};

Urider urider(const LV2_URID_Map& map);

// What one instance has learnt of its host's positions, kept from block to block so that the
// reading of a host's time:beat never flips between its blocks.
struct Vardlage {
    double sampleRate = 48000.0;
    uint64_t klocka = 0; // frames run before this block
    // The host has sent a time:beat between two whole beats: its time:beat is the running
    // position, also where it happens to be a whole beat within the bar's range.
    bool lopande = false;
    // The last position of a host that gives only whole beats (the beat within the bar and the
    // beats before it), as handed on, and whether the host played then: while it plays, the
    // next one continues from it as long as it falls in the beat the host names.
    bool grovSpelar = false;
    double grovSlag = 0.0; // quarter notes
    double grovBpm = 0.0;
    uint64_t grovKlocka = 0;
};

// The copy's room in 64-bit words for a host whose sequences hold up to `sekvensByte` bytes:
// a rewritten position grows by one property.
size_t buffertOrd(size_t sekvensByte) noexcept;

// `in` itself when nothing in it needs changing, else its copy in `buffert` (`ord` words):
// without a patch:Set whose value is no number or beyond the float range, with every position
// made consistent, without a trailing event that overruns the sequence. Events the buffer cannot
// hold are left out from the first one that does not fit. lage is this instance's; the caller
// moves its klocka on by the block's frames after the block.
const LV2_Atom_Sequence* vaktad(const LV2_Atom_Sequence* in, const Urider& u, uint64_t* buffert,
                                size_t ord, Vardlage& lage) noexcept;

} // namespace tvinne::lv2sekvens
