// The plug-in's LV2 entry point: the framework's own descriptor (built under another name, see
// plugin.cmake) with a check of ours in front of its state restore. The framework decodes the
// saved "StateString" before the processor sees a byte, and its decoder sizes the block from
// the length the text claims: a damaged session file would end the host with bad_alloc. Here
// the host's retrieve callback is wrapped, so a string the decoder cannot take safely reaches
// the framework as no string at all and the plug-in keeps the state it has. Everything else
// (the instance handle the UI reaches through instance access, the program key, saving) is
// the framework's, untouched.

#include <cstring>
#include <map>
#include <mutex>

#include <lv2/atom/atom.h>
#include <lv2/core/lv2.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "plugin/tillstandstext.h"

extern "C" const LV2_Descriptor* tvinne_juce_lv2_descriptor(uint32_t index);

namespace {

// The two URIDs the check needs, per instance: each instance has its host's map.
struct Nycklar {
    LV2_URID strang = 0;
    LV2_URID atomString = 0;
};

std::mutex tabellLas;
std::map<LV2_Handle, Nycklar>& tabell()
{
    static std::map<LV2_Handle, Nycklar> t;
    return t;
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
    Nycklar n;
    n.strang = map->map(map->handle, JucePlugin_LV2URI ":StateString");
    n.atomString = map->map(map->handle, LV2_ATOM__String);
    const std::lock_guard<std::mutex> las(tabellLas);
    tabell()[h] = n;
    return h;
}

void cleanup(LV2_Handle h)
{
    {
        const std::lock_guard<std::mutex> las(tabellLas);
        tabell().erase(h);
    }
    ramverket().cleanup(h);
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
    {
        const std::lock_guard<std::mutex> las(tabellLas);
        const auto it = tabell().find(instance);
        if (it == tabell().end())
            return LV2_STATE_ERR_UNKNOWN;
        h.n = it->second;
    }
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
    static const LV2_Descriptor d{ramverket().URI,     &instantiate,
                                  ramverket().connect_port, ramverket().activate,
                                  ramverket().run,     ramverket().deactivate,
                                  &cleanup,            &extensionData};
    return &d;
}
