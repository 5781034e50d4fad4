#pragma once
// Playing the bundle against a host transport: blocks of a given length, the host's position
// sent every block or only when it changes, and the emitted MIDI with frames counted from the
// first block. Also the figures the default patch must land on, worked out from the step rate,
// the gate and the gate cap as the engine defines them, not read back from the code.

#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <tuple>
#include <vector>

#include "tests/plugin/vard.h"

namespace tvtest {

struct Ut {
    uint64_t at = 0; // frames since the first block played
    std::vector<uint8_t> b;
    bool operator==(const Ut& o) const { return at == o.at && b == o.b; }
};

inline std::ostream& operator<<(std::ostream& os, const Ut& u)
{
    os << u.at << ":";
    for (uint8_t x : u.b)
        os << ' ' << std::hex << int(x) << std::dec;
    return os;
}

enum class Lage {
    VarjeBlock, // a time:Position in every block, as Ardour does
    VidAndring, // one only when something changes, as lean hosts do
    Ingen,      // never
};

// One stretch of host time.
struct Transportlage {
    double bpm = 120.0;
    double beat = 0.0; // song position at the stretch's first frame, in beats
    bool spelar = true;
    Lage lage = Lage::VarjeBlock;
    std::optional<double> visatBpm = std::nullopt; // the tempo the host reports, when not bpm
};

struct Spelat {
    std::vector<Ut> midi;
    std::vector<tvhost::ParamEvent> params;
};

class Spelare {
public:
    explicit Spelare(tvhost::Host& h) : h_(h) {}

    // frames of host time in blocks of `block` (the last one shorter); positions as t says, the
    // first block of the stretch always carrying one unless t.lage is Ingen.
    Spelat spela(uint64_t frames, uint32_t block, const Transportlage& t)
    {
        Spelat ut;
        const double perFrame = t.bpm / (60.0 * h_.sampleRate());
        uint64_t gjort = 0;
        bool forsta = true;
        while (gjort < frames) {
            const auto n = uint32_t(std::min<uint64_t>(block, frames - gjort));
            if (t.lage == Lage::VarjeBlock || (t.lage == Lage::VidAndring && forsta)) {
                tvhost::Position p;
                p.frame = int64_t(klocka_ + gjort);
                p.speed = t.spelar ? 1.0f : 0.0f;
                p.beat = t.beat + double(gjort) * (t.spelar ? perFrame : 0.0);
                const double takt = std::floor(*p.beat / 4.0);
                p.bar = std::fabs(takt) < 1e18 ? int64_t(takt) : 0;
                p.beatUnit = 4;
                p.beatsPerBar = 4.0f;
                p.bpm = float(t.visatBpm.value_or(t.bpm));
                h_.position(p);
            }
            forsta = false;
            const tvhost::Block b = h_.run(n);
            for (const auto& m : b.midi)
                ut.midi.push_back({klocka_ + gjort + m.frame, m.bytes});
            for (auto p : b.params) {
                p.frame = uint32_t(klocka_ + gjort + p.frame);
                ut.params.push_back(p);
            }
            gjort += n;
        }
        klocka_ += frames;
        return ut;
    }

    uint64_t klocka() const { return klocka_; }

private:
    tvhost::Host& h_;
    uint64_t klocka_ = 0;
};

inline bool arNotPa(const Ut& u) { return u.b.size() == 3 && (u.b[0] & 0xF0) == 0x90 && u.b[2] != 0; }
inline bool arNotAv(const Ut& u)
{
    return u.b.size() == 3 && ((u.b[0] & 0xF0) == 0x80 || ((u.b[0] & 0xF0) == 0x90 && u.b[2] == 0));
}

// (frame, channel 1..16, note) of every note-on.
inline std::vector<std::tuple<uint64_t, int, int>> notPa(const std::vector<Ut>& midi)
{
    std::vector<std::tuple<uint64_t, int, int>> v;
    for (const Ut& u : midi)
        if (arNotPa(u))
            v.emplace_back(u.at, (u.b[0] & 15) + 1, u.b[1]);
    return v;
}

// Frames of the note-ons on one channel.
inline std::vector<uint64_t> notTider(const std::vector<Ut>& midi, int kanal = 1)
{
    std::vector<uint64_t> v;
    for (const auto& [at, ch, note] : notPa(midi))
        if (ch == kanal)
            v.push_back(at);
    return v;
}

// Every note-on is followed by its note-off on the same channel and key, and no note-off
// comes without one; empty when the stream balances, else what is wrong.
inline std::string obalans(const std::vector<Ut>& midi)
{
    std::map<std::pair<int, int>, int> pa;
    for (const Ut& u : midi) {
        if (u.b.size() != 3)
            continue;
        const auto key = std::make_pair(u.b[0] & 15, int(u.b[1]));
        if (arNotPa(u)) {
            if (pa[key]++ != 0)
                return "note-on over a sounding note at " + std::to_string(u.at);
        } else if (arNotAv(u)) {
            if (pa[key] == 0)
                return "note-off without a note at " + std::to_string(u.at);
            pa[key] = 0;
        }
    }
    for (const auto& [key, n] : pa)
        if (n != 0)
            return "note " + std::to_string(key.second) + " on channel " + std::to_string(key.first + 1)
                + " never ends";
    return {};
}

// The default patch at a tempo and rate: SPEED 0.7 is "1/16", bpm / 60 / 0.25 steps a second.
// Step k begins at the first frame whose phase reaches k (the motor steps 1e-10 early); a
// note lasts DUTY 0.5 of its step (0.5 x 0.93 + 0.03, truncated) within the 90 % cap of the
// grid; velocity 1 + round(126 x 0.7) = 89 from row C; row B at 0 V is controller 74 = 64;
// portamento off (5 = 0, 65 = 0) before the first note.
inline std::vector<Ut> standardfigur(double rate, double bpm, uint64_t frames)
{
    const double r = bpm / 60.0 / 0.25;
    const double phaseInc = r / rate;
    const double stegLangd = (1.0 - 0.0) / phaseInc;
    const double d = double(0.5f) * 0.93 + 0.03;
    int64_t gate = int64_t(stegLangd * d / 1.0);
    const int64_t tak = std::max<int64_t>(1, int64_t(stegLangd * 90.0 / 100.0));
    gate = std::max<int64_t>(1, std::min(gate, tak));

    std::vector<Ut> v;
    for (int64_t k = 0;; ++k) {
        const auto s = uint64_t(std::ceil((double(k) - 1e-10) * rate / r));
        if (s >= frames)
            break;
        if (k == 0)
            v.push_back({s, {0xB0, 5, 0}}), v.push_back({s, {0xB0, 65, 0}});
        v.push_back({s, {0x90, 48, 89}});
        if (k == 0)
            v.push_back({s, {0xB0, 74, 64}});
        if (s + uint64_t(gate) < frames)
            v.push_back({s + uint64_t(gate), {0x80, 48, 0}});
    }
    return v;
}

// A state chunk whose root carries the given attributes instead of its own.
inline std::vector<uint8_t> medAttribut(const std::vector<uint8_t>& chunk, const std::map<std::string, std::string>& attr)
{
    std::string xml(chunk.begin() + 8, chunk.end());
    for (const auto& [namn, varde] : attr)
        xml = std::regex_replace(xml, std::regex(namn + "=\"[^\"]*\""), namn + "=\"" + varde + "\"");
    std::string ut = "VC2!";
    for (int i = 0; i < 4; ++i)
        ut += char(uint8_t(xml.size() >> (8 * i)));
    ut += xml;
    return std::vector<uint8_t>(ut.begin(), ut.end());
}

} // namespace tvtest
