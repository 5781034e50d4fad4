#include "plugin/lv2/sekvens.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <type_traits>

#include <lv2/atom/util.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>

namespace tvinne::lv2sekvens {

namespace {

// A number as the framework's parser reads one: Bool, Int and Long as integers, Float and Double
// only at their exact sizes; anything else is no number to it.
enum class Slag { Ingen, Heltal, Flyt, Dubbel };

struct Varde {
    Slag slag = Slag::Ingen;
    int64_t i = 0;
    double d = 0.0;
};

Varde las(const LV2_Atom* a, const Urider& u) noexcept
{
    Varde v;
    if ((a->type == u.hel || a->type == u.sant) && a->size == sizeof(int32_t)) {
        int32_t x;
        std::memcpy(&x, a + 1, sizeof x);
        v = {Slag::Heltal, x, double(x)};
    } else if (a->type == u.lang && a->size == sizeof(int64_t)) {
        int64_t x;
        std::memcpy(&x, a + 1, sizeof x);
        v = {Slag::Heltal, x, double(x)};
    } else if (a->type == u.flyt && a->size == sizeof(float)) {
        float x;
        std::memcpy(&x, a + 1, sizeof x);
        v = {Slag::Flyt, 0, double(x)};
    } else if (a->type == u.dubbel && a->size == sizeof(double)) {
        double x;
        std::memcpy(&x, a + 1, sizeof x);
        v = {Slag::Dubbel, 0, x};
    }
    return v;
}

// The type the framework converts a position field to (beatsPerBar goes on from float to int).
enum class Mal { Dubbel, Flyt, Hel32, Hel64, FlytHel };

bool utanforFlyt(const Varde& v) noexcept
{
    return v.slag == Slag::Dubbel && std::isfinite(v.d) && std::fabs(v.d) > double(FLT_MAX);
}

// Whether the framework's conversion of the value is defined.
bool definierad(const Varde& v, Mal m) noexcept
{
    if (v.slag == Slag::Ingen)
        return true;
    switch (m) {
    case Mal::Dubbel:
        return true;
    case Mal::Flyt:
        return !utanforFlyt(v);
    case Mal::Hel32:
        return v.slag == Slag::Heltal || (v.d > -2147483649.0 && v.d < 2147483648.0);
    case Mal::Hel64:
        return v.slag == Slag::Heltal || (v.d >= -0x1p63 && v.d < 0x1p63);
    case Mal::FlytHel: {
        if (utanforFlyt(v))
            return false;
        const float f = v.slag == Slag::Heltal ? float(v.i) : float(v.d);
        return f >= -0x1p31f && f < 0x1p31f;
    }
    }
    return true;
}

// A value no parameter may take: no number, or a Double the float conversion cannot hold.
bool ogiltigtParameterVarde(const Varde& v) noexcept
{
    if (v.slag == Slag::Flyt)
        return !std::isfinite(v.d);
    if (v.slag == Slag::Dubbel)
        return !std::isfinite(v.d) || std::fabs(v.d) > double(FLT_MAX);
    return false;
}

// The fields of a position the framework reads, and time:barBeat, which it does not.
enum Falt { kFrame, kSpeed, kBar, kBeat, kBeatUnit, kBeatsPerBar, kBpm, kBarBeat, kFalt };
static_assert(kFalt == sizeof(Urider::falt) / sizeof(LV2_URID));
constexpr Mal kMal[kFalt] = {Mal::Hel64, Mal::Flyt, Mal::Hel64, Mal::Dubbel, Mal::Hel32, Mal::FlytHel, Mal::Flyt,
                             Mal::Dubbel};

// How far a host's time:beat may lie from the one its bar fields give and still stand: a host
// that sends both rounds barBeat to a float, and its own beat is the more exact.
constexpr double kSammaSlag = 1e-4;

// An event or property and its padding; the sizes here come from one sequence, so they fit the
// atom's 32 bits.
size_t pad(size_t n) noexcept { return lv2_atom_pad_size(uint32_t(n)); }

// Calls f for each whole property of the object, in order, until f returns true where it
// returns a bool; whether it did. The walk ends at a property the object does not hold whole:
// the host's sizes are not taken on trust.
template <typename F>
bool varjeEgenskap(const LV2_Atom_Object* o, F&& f) noexcept
{
    const auto* slut = reinterpret_cast<const uint8_t*>(&o->body) + o->atom.size;
    for (const LV2_Atom_Property_Body* e = lv2_atom_object_begin(&o->body);
         !lv2_atom_object_is_end(&o->body, o->atom.size, e); e = lv2_atom_object_next(e)) {
        const size_t kvar = size_t(slut - reinterpret_cast<const uint8_t*>(e));
        if (kvar < sizeof(LV2_Atom_Property_Body) || e->value.size > kvar - sizeof(LV2_Atom_Property_Body))
            return false;
        if constexpr (std::is_same_v<decltype(f(e)), bool>) {
            if (f(e))
                return true;
        } else {
            f(e);
        }
    }
    return false;
}

enum class Atgard { Behall, Slapp, Skriv };

// What a rewritten position leaves out (a bit for each field) and puts in.
struct Omskrivning {
    unsigned slapp = 0;
    bool nyttSlag = false;
    double slag = 0.0;
};

// Whether a position may need a change at all, from one cheap look at each field: a barBeat, or
// a number at which some conversion of the framework's could fail. Most blocks of most hosts
// bring a position with none, and are done here.
bool kanskeAndras(const LV2_Atom_Object* o, const Urider& u) noexcept
{
    constexpr double kGrans = 0x1p30;
    const LV2_URID barBeat = u.falt[kBarBeat], beatsPerBar = u.falt[kBeatsPerBar];
    const LV2_URID flyt = u.flyt, dubbel = u.dubbel, hel = u.hel, lang = u.lang;
    return varjeEgenskap(o, [&](const LV2_Atom_Property_Body* e) {
        const LV2_Atom& a = e->value;
        if (e->key == barBeat)
            return true;
        if (a.type == flyt && a.size == sizeof(float)) {
            float x;
            std::memcpy(&x, &a + 1, sizeof x);
            return !(std::fabs(x) < float(kGrans));
        }
        if (a.type == dubbel && a.size == sizeof(double)) {
            double x;
            std::memcpy(&x, &a + 1, sizeof x);
            return !(std::fabs(x) < kGrans);
        }
        if (a.type == hel && a.size == sizeof(int32_t)) {
            int32_t x;
            std::memcpy(&x, &a + 1, sizeof x);
            return x > (1 << 30) || x < -(1 << 30);
        }
        return a.type == lang && e->key == beatsPerBar;
    });
}

// What a host's time:beat is, read beside its bar fields.
enum class SlagArt {
    Eget, // the running position: it stands
    Takt, // missing, or the beat within the bar: the bar fields give the position
    Grov, // the whole beat within the bar, counted from 1, after the whole beats before the bar
};

bool hel(double x) noexcept { return x == std::floor(x); }

// The reading of one position whose bar fields are all numbers (beatsPerBar and beatUnit above
// 0), and the position it gives in quarter notes. Only a host that has never sent a beat between
// whole beats can mean the beat within the bar; of those, a beat that agrees with barBeat (its
// whole part, or that from 1) is the beat within the bar of a host whose barBeat runs within the
// bar, and a barBeat that is exactly the whole beats of the bars before is a host that counts
// its position only in whole beats.
SlagArt tolka(bool harSlag, double slag, double takt, double taktSlag, double perTakt, double enhet,
             bool lopande, double& q) noexcept
{
    if (harSlag && (lopande || !hel(slag)))
        return SlagArt::Eget;
    if (!harSlag || (taktSlag >= 0.0 && taktSlag < perTakt
                     && (slag == std::floor(taktSlag) || slag == std::floor(taktSlag) + 1.0))) {
        q = (takt * perTakt + taktSlag) * 4.0 / enhet;
        return SlagArt::Takt;
    }
    if (slag >= 1.0 && hel(taktSlag) && taktSlag == takt * perTakt) {
        q = (taktSlag + slag - 1.0) * 4.0 / enhet;
        return SlagArt::Grov;
    }
    return SlagArt::Eget;
}

// A whole-beat host names the beat it is in at the start of a block, and sends a position only
// when that beat changes. Inside the beat it names, the last position handed on runs on at its
// tempo, as the block driver runs a position between the host's; beyond it by more than a
// relocation the block driver would notice, the host's beat stands. Stopped or starting, too.
double grovPosition(double q, double slagKvartar, bool spelar, double bpm, Vardlage& lage) noexcept
{
    constexpr double kMarginal = 0.05;
    double ut = q;
    bool fortsatt = false;
    if (lage.grovSpelar && spelar) {
        const double p =
            lage.grovSlag + double(lage.klocka - lage.grovKlocka) * lage.grovBpm / (60.0 * lage.sampleRate);
        if (p >= q - kMarginal && p <= q + slagKvartar + kMarginal) {
            ut = std::min(std::max(p, q), q + slagKvartar);
            // Counted on from the same anchor, so that many blocks add up no rounding.
            fortsatt = ut == p && bpm == lage.grovBpm;
        }
    }
    if (!fortsatt) {
        lage.grovSpelar = spelar;
        lage.grovSlag = ut;
        lage.grovKlocka = lage.klocka;
        lage.grovBpm = bpm;
    }
    return ut;
}

Atgard position(const LV2_Atom_Object* o, const Urider& u, Vardlage& lage, Omskrivning& r) noexcept
{
    // The first of each key counts, as in the framework's query. Nothing here is cleared ahead:
    // a field is read where its bit says it is there.
    const LV2_Atom* falt[kFalt];
    unsigned sedda = 0;
    varjeEgenskap(o, [&](const LV2_Atom_Property_Body* e) {
        for (int f = 0; f < kFalt; ++f)
            if (e->key == u.falt[f]) {
                if ((sedda & (1u << f)) == 0) {
                    sedda |= 1u << f;
                    falt[f] = &e->value;
                }
                return;
            }
    });
    if (sedda == 0)
        return Atgard::Behall;
    double d[kFalt];
    unsigned tal = 0, slapp = 0;
    for (int f = 0; f < kFalt; ++f) {
        if ((sedda & (1u << f)) == 0)
            continue;
        const Varde v = las(falt[f], u);
        if (!definierad(v, kMal[f]))
            slapp |= 1u << f;
        else if (v.slag != Slag::Ingen) {
            tal |= 1u << f;
            d[f] = v.d;
        }
    }
    const bool harSlag = (tal & (1u << kBeat)) != 0 && std::isfinite(d[kBeat]);
    if (harSlag && !hel(d[kBeat]))
        lage.lopande = true;

    // The position in quarter notes from the bar fields, where the host sends them all and its
    // time:beat is not the running position.
    constexpr unsigned kTakt = 1u << kBar | 1u << kBarBeat | 1u << kBeatsPerBar | 1u << kBeatUnit;
    bool nytt = false;
    double q = 0.0;
    if ((tal & kTakt) == kTakt && d[kBeatsPerBar] > 0.0 && d[kBeatUnit] > 0.0) {
        const double slag = harSlag ? d[kBeat] : 0.0;
        const SlagArt s =
            tolka(harSlag, slag, d[kBar], d[kBarBeat], d[kBeatsPerBar], d[kBeatUnit], lage.lopande, q);
        if (s == SlagArt::Grov && std::isfinite(q)) {
            const bool spelar = (tal & (1u << kSpeed)) != 0 && d[kSpeed] != 0.0;
            const double bpm = (tal & (1u << kBpm)) != 0 ? double(float(d[kBpm])) : lage.grovBpm;
            q = grovPosition(q, 4.0 / d[kBeatUnit], spelar, bpm, lage);
        }
        const bool stammer = harSlag && std::fabs(d[kBeat] - q) <= kSammaSlag;
        if (s != SlagArt::Eget && std::isfinite(q) && !stammer) {
            slapp |= 1u << kBeat;
            nytt = true;
        }
    }
    if (slapp == 0)
        return Atgard::Behall;
    r.slapp = slapp;
    r.nyttSlag = nytt;
    r.slag = q;
    return Atgard::Skriv;
}

Atgard atgard(const LV2_Atom_Event* ev, const Urider& u, Vardlage& lage, Omskrivning& r) noexcept
{
    if ((ev->body.type != u.objekt && ev->body.type != u.blank) || ev->body.size < sizeof(LV2_Atom_Object_Body))
        return Atgard::Behall;
    const auto* o = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
    if (o->body.otype == u.patchSet && ev->body.type == u.objekt) {
        const LV2_Atom* varde = nullptr;
        varjeEgenskap(o, [&](const LV2_Atom_Property_Body* e) {
            if (e->key == u.patchValue && varde == nullptr)
                varde = &e->value;
        });
        return varde != nullptr && ogiltigtParameterVarde(las(varde, u)) ? Atgard::Slapp : Atgard::Behall;
    }
    if (o->body.otype == u.position)
        return kanskeAndras(o, u) ? position(o, u, lage, r) : Atgard::Behall;
    return Atgard::Behall;
}

// The position event written again at w: what it kept, and its new beat as a Double.
uint8_t* skrivPosition(uint8_t* w, const LV2_Atom_Event* ev, const Urider& u, const Omskrivning& r) noexcept
{
    auto* ut = reinterpret_cast<LV2_Atom_Event*>(w);
    ut->time = ev->time;
    ut->body.type = ev->body.type;
    const auto* o = reinterpret_cast<const LV2_Atom_Object*>(&ev->body);
    std::memcpy(w + sizeof(LV2_Atom_Event), &o->body, sizeof(LV2_Atom_Object_Body));
    uint8_t* p = w + sizeof(LV2_Atom_Event) + sizeof(LV2_Atom_Object_Body);
    varjeEgenskap(o, [&](const LV2_Atom_Property_Body* e) {
        for (int f = 0; f < kFalt; ++f)
            if ((r.slapp & (1u << f)) != 0 && e->key == u.falt[f])
                return;
        const size_t n = sizeof(LV2_Atom_Property_Body) + e->value.size;
        std::memcpy(p, e, n);
        std::memset(p + n, 0, pad(n) - n);
        p += pad(n);
    });
    if (r.nyttSlag) {
        LV2_Atom_Property_Body e{u.falt[kBeat], 0, {sizeof(double), u.dubbel}};
        std::memcpy(p, &e, sizeof e);
        std::memcpy(p + sizeof e, &r.slag, sizeof(double));
        p += sizeof e + sizeof(double);
    }
    ut->body.size = uint32_t(p - (w + sizeof(LV2_Atom_Event)));
    return p;
}

constexpr uint32_t kVaxt = uint32_t(sizeof(LV2_Atom_Property_Body) + sizeof(double));

} // namespace

Urider urider(const LV2_URID_Map& map)
{
    const auto m = [&](const char* uri) { return map.map(map.handle, uri); };
    Urider u;
    u.sekvens = m(LV2_ATOM__Sequence);
    u.objekt = m(LV2_ATOM__Object);
    u.blank = m(LV2_ATOM__Blank);
    u.flyt = m(LV2_ATOM__Float);
    u.dubbel = m(LV2_ATOM__Double);
    u.hel = m(LV2_ATOM__Int);
    u.lang = m(LV2_ATOM__Long);
    u.sant = m(LV2_ATOM__Bool);
    u.patchSet = m(LV2_PATCH__Set);
    u.patchValue = m(LV2_PATCH__value);
    u.position = m(LV2_TIME__Position);
    const char* const falt[kFalt] = {LV2_TIME__frame,    LV2_TIME__speed,       LV2_TIME__bar,
                                     LV2_TIME__beat,     LV2_TIME__beatUnit,    LV2_TIME__beatsPerBar,
                                     LV2_TIME__beatsPerMinute, LV2_TIME__barBeat};
    for (int f = 0; f < kFalt; ++f)
        u.falt[f] = m(falt[f]);
    return u;
}

size_t buffertOrd(size_t sekvensByte) noexcept
{
    // The smallest position a host sends that needs a new beat is four fields in 120 bytes.
    const size_t byte = sizeof(LV2_Atom_Sequence) + sekvensByte + sekvensByte / 120 * kVaxt + kVaxt;
    return (byte + 7) / 8;
}

const LV2_Atom_Sequence* vaktad(const LV2_Atom_Sequence* in, const Urider& u, uint64_t* buffert,
                                size_t ord, Vardlage& lage) noexcept
{
    if (in == nullptr || in->atom.type != u.sekvens || in->atom.size <= sizeof(LV2_Atom_Sequence_Body))
        return in;
    const auto* start = reinterpret_cast<const uint8_t*>(lv2_atom_sequence_begin(&in->body));
    const auto* slut = reinterpret_cast<const uint8_t*>(&in->body) + in->atom.size;

    // Looked at in place up to the first event that needs a change; most blocks have none.
    const uint8_t* p = start;
    Omskrivning r;
    Atgard a = Atgard::Behall;
    while (p < slut) {
        const auto* ev = reinterpret_cast<const LV2_Atom_Event*>(p);
        if (slut - p < ptrdiff_t(sizeof(LV2_Atom_Event)) || ev->body.size > uint32_t(slut - p) - sizeof(LV2_Atom_Event))
            break;
        a = atgard(ev, u, lage, r);
        if (a != Atgard::Behall)
            break;
        p += pad(sizeof(LV2_Atom_Event) + size_t(ev->body.size));
    }
    if (p >= slut)
        return in;

    auto* ut = reinterpret_cast<LV2_Atom_Sequence*>(buffert);
    auto* w = reinterpret_cast<uint8_t*>(ut + 1);
    auto* const wSlut = reinterpret_cast<uint8_t*>(buffert + ord);
    ut->atom.type = in->atom.type;
    ut->body = in->body;
    // Everything before that event as it is, at once; where it does not fit, one by one.
    bool forsta = true;
    const size_t fore = size_t(p - start);
    if (fore <= size_t(wSlut - w)) {
        std::memcpy(w, start, fore);
        w += fore;
    } else {
        p = start;
        forsta = false;
    }
    while (p < slut) {
        const auto* ev = reinterpret_cast<const LV2_Atom_Event*>(p);
        if (slut - p < ptrdiff_t(sizeof(LV2_Atom_Event)) || ev->body.size > uint32_t(slut - p) - sizeof(LV2_Atom_Event))
            break;
        if (!forsta)
            a = atgard(ev, u, lage, r);
        forsta = false;
        const size_t n = sizeof(LV2_Atom_Event) + size_t(ev->body.size);
        const size_t behov = pad(n) + (a == Atgard::Skriv ? kVaxt : 0);
        if (a != Atgard::Slapp && size_t(wSlut - w) < behov)
            break;
        if (a == Atgard::Behall) {
            std::memcpy(w, ev, n);
            std::memset(w + n, 0, pad(n) - n);
            w += pad(n);
        } else if (a == Atgard::Skriv) {
            w = skrivPosition(w, ev, u, r);
        }
        p += pad(n);
    }
    ut->atom.size = uint32_t(w - reinterpret_cast<uint8_t*>(&ut->body));
    return ut;
}

} // namespace tvinne::lv2sekvens
