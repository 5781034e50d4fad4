#pragma once
// The editor's scale as the saved state knows it, in one lock-free word: where the scale comes
// from and its value. The editor writes it on the message thread and the state entries read and
// load it on the host's state thread; the parameter tree itself is left to the state thread, so
// a resize never writes a tree that a save may be copying.

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

namespace skala {

enum class Kalla : uint32_t {
    ingen = 0,     // no scale anywhere: the editor opens at its default
    tillstand = 1, // the loaded chunk's own "skala" text, kept in the tree; saves write it unchanged
    fonster = 2,   // set by a resize since the last load; saves write this value
};

struct Skala {
    Kalla kalla = Kalla::ingen;
    float varde = 0.0f;
};

inline uint64_t packa(Skala s)
{
    uint32_t bitar = 0;
    std::memcpy(&bitar, &s.varde, sizeof bitar);
    return uint64_t(s.kalla) << 32 | bitar;
}

inline Skala packaUpp(uint64_t w)
{
    Skala s;
    s.kalla = Kalla(uint32_t(w >> 32));
    const auto bitar = uint32_t(w);
    std::memcpy(&s.varde, &bitar, sizeof bitar);
    return s;
}

class Ord {
public:
    Skala las() const { return packaUpp(ord.load()); }
    void satt(Skala s) { ord.store(packa(s)); }

private:
    std::atomic<uint64_t> ord{packa({})};
    static_assert(std::atomic<uint64_t>::is_always_lock_free);
};

} // namespace skala
