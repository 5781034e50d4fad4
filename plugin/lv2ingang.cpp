// The plug-in's LV2 entry point: the framework's own descriptor (built under another name, see
// plugin.cmake) with checks of ours in front of its state restore and its input sequence. The
// framework decodes the saved "StateString" before the processor sees a byte, and its decoder
// sizes the block from the length the text claims: a damaged session file would end the host
// with bad_alloc. Here the host's retrieve callback is wrapped, so a string the decoder cannot
// take safely reaches the framework as no string at all and the plug-in keeps the state it has.
// The input sequence reaches the framework through lv2sekvens: no value that is no number, and
// one song position whichever fields the host fills. Everything else (the instance handle the
// UI reaches through instance access, the program key, saving) is the framework's, untouched.

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "plugin/lv2sekvens.h"
#include "plugin/tillstandstext.h"

extern "C" const LV2_Descriptor* tvinne_juce_lv2_descriptor(uint32_t index);

namespace {

// The two URIDs the check needs, per instance: each instance has its host's map.
struct Nycklar {
    LV2_URID strang = 0;
    LV2_URID atomString = 0;
};

// The framework's port index of the input sequence: right after the two audio outputs.
constexpr uint32_t kSekvensIn = 2;

// What an instance keeps beside the framework's: the copy of the input sequence is made here,
// before the first block.
struct Instans {
    Nycklar n;
    tvinne::lv2sekvens::Urider u;
    tvinne::lv2sekvens::Vardlage lage;
    const LV2_Atom_Sequence* vardens = nullptr; // the host's input sequence
    const void* ansluten = nullptr;             // what the framework reads
    std::unique_ptr<uint64_t[]> buffert;
    size_t ord = 0;
};

// The handle stays the framework's (its UI reaches the instance through it), so each run finds
// its instance here: a fixed table, written under the lock at instantiate and cleanup, read by
// the audio threads without one. A slot's key is its handle while the instance lives, and only
// that instance's own calls look for it.
constexpr size_t kPlatser = 1024;
std::mutex tabellLas;
std::atomic<LV2_Handle> platsNyckel[kPlatser];
Instans* platsData[kPlatser];

size_t hash(LV2_Handle h) noexcept { return (reinterpret_cast<uintptr_t>(h) >> 4) % kPlatser; }

Instans* hitta(LV2_Handle h) noexcept
{
    for (size_t i = hash(h), n = 0; n < kPlatser; ++n, i = (i + 1) % kPlatser)
        if (platsNyckel[i].load(std::memory_order_acquire) == h)
            return platsData[i];
    return nullptr;
}

bool lagg(LV2_Handle h, Instans* in)
{
    const std::lock_guard<std::mutex> las(tabellLas);
    for (size_t i = hash(h), n = 0; n < kPlatser; ++n, i = (i + 1) % kPlatser)
        if (platsNyckel[i].load(std::memory_order_relaxed) == nullptr) {
            platsData[i] = in;
            platsNyckel[i].store(h, std::memory_order_release);
            return true;
        }
    return false;
}

Instans* ta(LV2_Handle h)
{
    const std::lock_guard<std::mutex> las(tabellLas);
    for (size_t i = hash(h), n = 0; n < kPlatser; ++n, i = (i + 1) % kPlatser)
        if (platsNyckel[i].load(std::memory_order_relaxed) == h) {
            platsNyckel[i].store(nullptr, std::memory_order_release);
            return platsData[i];
        }
    return nullptr;
}

// The host's largest sequence when it says so, and never less than 64 KiB.
size_t sekvensStorlek(const LV2_Feature* const* features, const LV2_URID_Map& map)
{
    size_t storlek = 64 * 1024;
    const LV2_URID nyckel = map.map(map.handle, LV2_BUF_SIZE__sequenceSize);
    const LV2_URID hel = map.map(map.handle, LV2_ATOM__Int);
    for (auto* f = features; f != nullptr && *f != nullptr; ++f) {
        if (std::strcmp((*f)->URI, LV2_OPTIONS__options) != 0 || (*f)->data == nullptr)
            continue;
        for (auto* o = static_cast<const LV2_Options_Option*>((*f)->data); o->key != 0 || o->value != nullptr; ++o)
            if (o->key == nyckel && o->type == hel && o->size == sizeof(int32_t) && o->value != nullptr) {
                int32_t v;
                std::memcpy(&v, o->value, sizeof v);
                // A host cannot mean more than 16 MiB for one block's events.
                if (v > 0 && size_t(v) > storlek)
                    storlek = size_t(v) < (size_t(16) << 20) ? size_t(v) : (size_t(16) << 20);
            }
    }
    return storlek;
}

const LV2_Descriptor& ramverket() { return *tvinne_juce_lv2_descriptor(0); }

const LV2_State_Interface& ramverketsTillstand()
{
    static const auto* s = static_cast<const LV2_State_Interface*>(ramverket().extension_data(LV2_STATE__interface));
    return *s;
}

LV2_Handle instantiate(const LV2_Descriptor*, double rate, const char* bundle, const LV2_Feature* const* features)
{
    LV2_Handle h = ramverket().instantiate(&ramverket(), rate, bundle, features);
    if (h == nullptr)
        return nullptr;
    // The framework refuses a host without a map; without one the check could not work.
    const LV2_URID_Map* map = nullptr;
    for (auto* f = features; f != nullptr && *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
    if (map == nullptr) {
        ramverket().cleanup(h);
        return nullptr;
    }
    auto in = std::make_unique<Instans>();
    in->n.strang = map->map(map->handle, JucePlugin_LV2URI ":StateString");
    in->n.atomString = map->map(map->handle, LV2_ATOM__String);
    in->u = tvinne::lv2sekvens::urider(*map);
    in->lage.sampleRate = rate;
    in->ord = tvinne::lv2sekvens::buffertOrd(sekvensStorlek(features, *map));
    in->buffert = std::make_unique<uint64_t[]>(in->ord);
    if (!lagg(h, in.get())) {
        ramverket().cleanup(h);
        return nullptr;
    }
    in.release();
    return h;
}

void cleanup(LV2_Handle h)
{
    delete ta(h);
    ramverket().cleanup(h);
}

void connectPort(LV2_Handle h, uint32_t port, void* data)
{
    Instans* in = port == kSekvensIn ? hitta(h) : nullptr;
    if (in != nullptr) {
        in->vardens = static_cast<const LV2_Atom_Sequence*>(data);
        in->ansluten = data;
    }
    ramverket().connect_port(h, port, data);
}

void run(LV2_Handle h, uint32_t frames)
{
    if (Instans* in = hitta(h)) {
        const void* las = tvinne::lv2sekvens::vaktad(in->vardens, in->u, in->buffert.get(), in->ord, in->lage);
        if (las != in->ansluten) {
            in->ansluten = las;
            ramverket().connect_port(h, kSekvensIn, const_cast<void*>(las));
        }
        in->lage.klocka += frames;
    }
    ramverket().run(h, frames);
}

struct Hamtning {
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    Nycklar n;
};

const void* kontrolleradHamtning(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    const auto& h = *static_cast<const Hamtning*>(handle);
    const void* v = h.retrieve(h.handle, key, size, type, flags);
    if (v != nullptr && key == h.n.strang && *type == h.n.atomString &&
        !tvinne::tillstand::base64Godkand(static_cast<const char*>(v), *size))
        return nullptr;
    return v;
}

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t flags, const LV2_Feature* const* features)
{
    Hamtning h{retrieve, handle, {}};
    const Instans* in = hitta(instance);
    if (in == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    h.n = in->n;
    return ramverketsTillstand().restore(instance, &kontrolleradHamtning, &h, flags, features);
}

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                      const LV2_Feature* const* features)
{
    return ramverketsTillstand().save(instance, store, handle, flags, features);
}

const void* extensionData(const char* uri)
{
    static const LV2_State_Interface tillstand{&save, &restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &tillstand;
    return ramverket().extension_data(uri);
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor d{ramverket().URI,      &instantiate, &connectPort,
                                  ramverket().activate, &run,         ramverket().deactivate,
                                  &cleanup,             &extensionData};
    return &d;
}
