// The ring's file image: format 0, one track, 960 ticks per quarter note.

#include "plugin/block/capture.h"

#include <algorithm>

namespace {

struct Handelse {
    int64_t tid;
    uint8_t b[3];
    uint8_t len;
};

// Message length of a channel status byte; 0 for anything that is not a channel message.
// Only the three-byte kinds carry two data bytes: a program change or channel pressure that
// somehow got into the ring must not be written with a stray third byte.
int kanalLangd(int status) noexcept
{
    if (status < 0x80 || status >= 0xF0)
        return 0;
    const int typ = status >> 4;
    return (typ == 0xC || typ == 0xD) ? 2 : 3;
}

void vlq(std::vector<uint8_t>& ut, uint32_t v)
{
    uint32_t buf = v & 0x7F;
    while ((v >>= 7) != 0) {
        buf <<= 8;
        buf |= (v & 0x7F) | 0x80;
    }
    for (;;) {
        ut.push_back(uint8_t(buf & 0xFF));
        if ((buf & 0x80) == 0)
            break;
        buf >>= 8;
    }
}

void be32(std::vector<uint8_t>& ut, uint32_t v)
{
    ut.push_back(uint8_t(v >> 24));
    ut.push_back(uint8_t(v >> 16));
    ut.push_back(uint8_t(v >> 8));
    ut.push_back(uint8_t(v));
}

} // namespace

Capture::Capture() noexcept
{
    for (auto& e : ring)
        e.store(0);
}

uint32_t Capture::tempoMikros(double bpm) noexcept
{
    if (!(bpm >= 10.0))
        return 6000000u; // also a tempo that is not a number
    if (bpm > 500.0)
        return 120000u;
    return uint32_t(60000000.0 / bpm);
}

bool Capture::bild(double bpm, std::vector<uint8_t>& out) const
{
    out.clear();
    const uint64_t n = count.load(std::memory_order_acquire);
    if (n == 0)
        return false;

    const uint64_t slut = std::max<uint64_t>(n, kRing);
    const uint64_t forsta = slut - kRing;

    std::vector<Handelse> seq;
    seq.reserve(size_t(n - forsta) + 16 * 128 + 1);

    const uint32_t t = tempoMikros(bpm);
    seq.push_back({0, {0x51, 0, 0}, 0}); // the tempo meta event; written on its own below

    bool haller[16][128] = {};
    int64_t bas = 0;
    for (uint64_t k = forsta; k < n; ++k) {
        const uint64_t e = ring[k % kRing].load(std::memory_order_relaxed);
        const int64_t tick = int64_t(e >> 24);
        if (k == forsta)
            bas = tick;
        const int status = int((e >> 16) & 0xFF);
        const uint8_t d1 = uint8_t(((e >> 8) & 0xFF) % 128);
        const uint8_t d2 = uint8_t((e & 0xFF) % 128);
        const int len = kanalLangd(status);
        if (len == 0)
            continue;
        if ((status >> 4) == 0x9)
            haller[status & 15][d1] = true;
        else if ((status >> 4) == 0x8)
            haller[status & 15][d1] = false;
        seq.push_back({tick - bas, {uint8_t(status), d1, d2}, uint8_t(len)});
    }

    // The writer may have reused a slot of the window while it was copied: it marks the start
    // of an entry before its slot, so a slot read new shows as a mark past the window. (The
    // count alone misses the one being written into the oldest slot.)
    std::atomic_thread_fence(std::memory_order_acquire);
    if (started.load(std::memory_order_relaxed) > slut)
        return false;

    int64_t senast = 0;
    for (const auto& h : seq)
        senast = std::max(senast, h.tid);
    for (int c = 0; c < 16; ++c)
        for (int note = 0; note < 128; ++note)
            if (haller[c][note])
                seq.push_back({senast + 120, {uint8_t(0x80 + c), uint8_t(note), 0}, 3});

    // Later events go after earlier ones of the same time.
    std::stable_sort(seq.begin() + 1, seq.end(),
                     [](const Handelse& a, const Handelse& b) { return a.tid < b.tid; });

    std::vector<uint8_t> spar;
    spar.reserve(seq.size() * 4 + 16);
    int64_t forra = 0;
    int forraStatus = -1;
    for (size_t i = 0; i < seq.size(); ++i) {
        const Handelse& h = seq[i];
        vlq(spar, uint32_t(std::max<int64_t>(0, h.tid - forra)));
        forra = h.tid;
        if (i == 0) {
            const uint8_t tempo[] = {0xFF, 0x51, 0x03, uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)};
            spar.insert(spar.end(), tempo, tempo + 6);
            forraStatus = 0xFF;
            continue;
        }
        const bool lopande = h.b[0] == forraStatus;
        spar.insert(spar.end(), h.b + (lopande ? 1 : 0), h.b + h.len);
        forraStatus = h.b[0];
    }
    const uint8_t slutSpar[] = {0x00, 0xFF, 0x2F, 0x00};
    spar.insert(spar.end(), slutSpar, slutSpar + 4);

    const uint8_t huvud[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0x03, 0xC0};
    out.assign(huvud, huvud + 14);
    out.push_back('M');
    out.push_back('T');
    out.push_back('r');
    out.push_back('k');
    be32(out, uint32_t(spar.size()));
    out.insert(out.end(), spar.begin(), spar.end());
    return true;
}
