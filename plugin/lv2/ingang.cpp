// The plug-in's LV2 entry points: the framework's own descriptors (built under other names, see
// plugin.cmake) with checks of ours in front of its state restore, its input sequence and its
// UI's scale. The framework decodes the saved "StateString" before the processor sees a byte,
// and its decoder sizes the block from the length the text claims: a damaged session file would
// end the host with bad_alloc. Here the host's retrieve callback is wrapped, so a string the
// decoder cannot take safely reaches the framework as no string at all and the plug-in keeps
// the state it has; and the host is told when a state or program was not taken, which the
// framework's wrapper never says. The input sequence reaches the framework through lv2sekvens:
// no value that is no number, and one song position whichever fields the host fills.
// The instance handle is ours and carries the framework's; the UI entry hands the framework's
// UI that one through a rewritten instance-access feature, so no table of instances is needed
// and a process may hold any number. Saving is the framework's, untouched.

#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/instance-access/instance-access.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include "plugin/lv2/sekvens.h"
#include "plugin/state/tillstandstext.h"
#include "plugin/state/tillstandsutfall.h"

extern "C" const LV2_Descriptor* tvinne_juce_lv2_descriptor(uint32_t index);
extern "C" const LV2UI_Descriptor* tvinne_juce_lv2ui_descriptor(uint32_t index);

namespace {

// The two URIDs the check needs, per instance: each instance has its host's map.
struct Nycklar {
    LV2_URID strang = 0;
    LV2_URID atomString = 0;
};

// The framework's port index of the input sequence: right after the two audio outputs.
constexpr uint32_t kSekvensIn = 2;

// What an instance keeps beside the framework's: the copy of the input sequence is made here,
// before the first block. The host's handle is this, and it carries the framework's.
struct Instans {
    LV2_Handle ramverk = nullptr;
    Nycklar n;
    tvinne::lv2sekvens::Urider u;
    tvinne::lv2sekvens::Vardlage lage;
    const LV2_Atom_Sequence* vardens = nullptr; // the host's input sequence
    const void* ansluten = nullptr;             // what the framework reads
    std::unique_ptr<uint64_t[]> buffert;
    size_t ord = 0;
};

Instans* hitta(LV2_Handle h) noexcept { return static_cast<Instans*>(h); }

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
    in->ramverk = h;
    in->n.strang = map->map(map->handle, JucePlugin_LV2URI ":StateString");
    in->n.atomString = map->map(map->handle, LV2_ATOM__String);
    in->u = tvinne::lv2sekvens::urider(*map);
    in->lage.sampleRate = rate;
    in->ord = tvinne::lv2sekvens::buffertOrd(sekvensStorlek(features, *map));
    in->buffert = std::make_unique<uint64_t[]>(in->ord);
    return in.release();
}

void cleanup(LV2_Handle h)
{
    const std::unique_ptr<Instans> in(hitta(h));
    ramverket().cleanup(in->ramverk);
}

void activate(LV2_Handle h)
{
    if (ramverket().activate != nullptr)
        ramverket().activate(hitta(h)->ramverk);
}

void deactivate(LV2_Handle h)
{
    if (ramverket().deactivate != nullptr)
        ramverket().deactivate(hitta(h)->ramverk);
}

void connectPort(LV2_Handle h, uint32_t port, void* data)
{
    Instans* in = hitta(h);
    if (port == kSekvensIn) {
        in->vardens = static_cast<const LV2_Atom_Sequence*>(data);
        in->ansluten = data;
    }
    ramverket().connect_port(in->ramverk, port, data);
}

void run(LV2_Handle h, uint32_t frames)
{
    Instans* in = hitta(h);
    const void* las = tvinne::lv2sekvens::vaktad(in->vardens, in->u, in->buffert.get(), in->ord, in->lage);
    if (las != in->ansluten) {
        in->ansluten = las;
        ramverket().connect_port(in->ramverk, kSekvensIn, const_cast<void*>(las));
    }
    in->lage.klocka += frames;
    ramverket().run(in->ramverk, frames);
}

struct Hamtning {
    LV2_State_Retrieve_Function retrieve;
    LV2_State_Handle handle;
    Nycklar n;
    bool vagrad = false; // a string was there, and the check kept it from the framework
};

const void* kontrolleradHamtning(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
{
    auto& h = *static_cast<Hamtning*>(handle);
    const void* v = h.retrieve(h.handle, key, size, type, flags);
    if (v != nullptr && key == h.n.strang && *type == h.n.atomString &&
        !tvinne::tillstand::base64Godkand(static_cast<const char*>(v), *size)) {
        h.vagrad = true;
        return nullptr;
    }
    return v;
}

// What the host hears of a state or program the plug-in did not take: the value was there and
// of the type asked for, but not one this plug-in can load, and the header has no nearer code.
constexpr LV2_State_Status kVagrat = LV2_STATE_ERR_BAD_TYPE;

LV2_State_Status restore(LV2_Handle instance, LV2_State_Retrieve_Function retrieve, LV2_State_Handle handle,
                         uint32_t flags, const LV2_Feature* const* features)
{
    const Instans* in = hitta(instance);
    Hamtning h{retrieve, handle, in->n};
    // The processor answers on this thread, inside the framework's call (tillstandsutfall.h).
    auto& utfall = tvinne::tillstand::senasteUtfall();
    utfall = tvinne::tillstand::Utfall::inget;
    const LV2_State_Status s = ramverketsTillstand().restore(in->ramverk, &kontrolleradHamtning, &h, flags, features);
    const bool vagrat = h.vagrad || (s == LV2_STATE_SUCCESS && utfall == tvinne::tillstand::Utfall::vagrat);
    utfall = tvinne::tillstand::Utfall::inget;
    return vagrat ? kVagrat : s;
}

LV2_State_Status save(LV2_Handle instance, LV2_State_Store_Function store, LV2_State_Handle handle, uint32_t flags,
                      const LV2_Feature* const* features)
{
    return ramverketsTillstand().save(hitta(instance)->ramverk, store, handle, flags, features);
}

// The state interface is the only one of the framework's that takes the instance handle; the
// rest (the description step's recall) are passed on as they are.
const void* extensionData(const char* uri)
{
    static const LV2_State_Interface tillstand{&save, &restore};
    if (std::strcmp(uri, LV2_STATE__interface) == 0)
        return &tillstand;
    return ramverket().extension_data(uri);
}

// ---- the UI ----

// The host's scale as a screen can mean it: from 32 up the framework's renderer is asked for an
// image too large for its sizes and ends the host; below a quarter the editor shrinks to a few
// pixels (at a millionth, to one); and one that is no positive number means nothing.
constexpr float kStorstaSkala = 4.0f;
constexpr float kMinstaSkala = 0.25f;

const LV2UI_Descriptor& ramverketsUi() { return *tvinne_juce_lv2ui_descriptor(0); }

template <typename T>
const T* ramverketsUiDel(const char* uri)
{
    return static_cast<const T*>(ramverketsUi().extension_data(uri));
}

// The URIDs a scale option is read with, in the host's map.
struct SkalaNycklar {
    LV2_URID skala = 0, flyt = 0, dubbel = 0, hel = 0, lang = 0, sant = 0;
};

// The framework's UI behind ours, and the host's keys for the scale.
struct UiInstans {
    LV2UI_Handle ramverk = nullptr;
    SkalaNycklar k;
    bool harKarta = false;
};

UiInstans* hittaUi(LV2UI_Handle h) noexcept { return static_cast<UiInstans*>(h); }

// A scale option's value limited, or nothing when it is no number the framework would read, or
// none that is positive: the framework then keeps the scale it has (none at first, which it
// takes as 1). All the types the framework reads a number from are read here too.
bool begransadSkala(const LV2_Options_Option& o, const SkalaNycklar& k, bool baraFlyt, float& ut)
{
    if (o.value == nullptr)
        return false;
    double v = NAN;
    if (o.type == k.flyt && o.size == sizeof(float)) {
        float f;
        std::memcpy(&f, o.value, sizeof f);
        v = f;
    } else if (baraFlyt) {
        return false;
    } else if (o.type == k.dubbel && o.size == sizeof(double)) {
        std::memcpy(&v, o.value, sizeof v);
    } else if ((o.type == k.hel || o.type == k.sant) && o.size == sizeof(int32_t)) {
        int32_t i;
        std::memcpy(&i, o.value, sizeof i);
        v = double(i);
    } else if (o.type == k.lang && o.size == sizeof(int64_t)) {
        int64_t i;
        std::memcpy(&i, o.value, sizeof i);
        v = double(i);
    } else {
        return false;
    }
    if (!(v > 0.0))
        return false;
    ut = float(std::fmin(std::fmax(v, double(kMinstaSkala)), double(kStorstaSkala)));
    return true;
}

// The host's options with each scale limited, as a float, or left out: the rest as they were.
// Read to the end as the framework reads them: its instantiate stops at the first option without
// a value, its set-options (viaKey) at the first without a key. baraFlyt: only a float is taken,
// as its set-options takes one.
std::vector<LV2_Options_Option> begransadeOptioner(const LV2_Options_Option* o, const SkalaNycklar& k, bool viaKey,
                                                   bool baraFlyt, std::vector<float>& varden, bool& nagotBort)
{
    std::vector<LV2_Options_Option> ut;
    size_t skalor = 0;
    for (const auto* p = o; viaKey ? p->key != 0 : p->value != nullptr; ++p)
        skalor += p->key == k.skala;
    // The values stay where they are put while the options point at them.
    varden.reserve(skalor);
    for (; viaKey ? o->key != 0 : o->value != nullptr; ++o) {
        if (o->key != k.skala) {
            ut.push_back(*o);
            continue;
        }
        float f = 0.0f;
        if (!begransadSkala(*o, k, baraFlyt, f)) {
            nagotBort = true;
            continue;
        }
        varden.push_back(f);
        LV2_Options_Option ny = *o;
        ny.type = k.flyt;
        ny.size = sizeof(float);
        ny.value = &varden.back();
        ut.push_back(ny);
    }
    ut.push_back({LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr});
    return ut;
}

LV2UI_Handle uiInstantiate(const LV2UI_Descriptor*, const char* pluginUri, const char* bundle,
                           LV2UI_Write_Function write, LV2UI_Controller controller, LV2UI_Widget* widget,
                           const LV2_Feature* const* features)
{
    if (features == nullptr)
        return nullptr;
    std::unique_ptr<UiInstans> ui(new (std::nothrow) UiInstans);
    if (ui == nullptr)
        return nullptr;
    const LV2_URID_Map* map = nullptr;
    for (auto* f = features; *f != nullptr; ++f)
        if (std::strcmp((*f)->URI, LV2_URID__map) == 0)
            map = static_cast<const LV2_URID_Map*>((*f)->data);
    if (map != nullptr) {
        ui->k = {map->map(map->handle, LV2_UI__scaleFactor), map->map(map->handle, LV2_ATOM__Float),
                 map->map(map->handle, LV2_ATOM__Double),    map->map(map->handle, LV2_ATOM__Int),
                 map->map(map->handle, LV2_ATOM__Long),      map->map(map->handle, LV2_ATOM__Bool)};
        ui->harKarta = true;
    }

    // The host's features as the framework's UI must see them: the instance it reaches is the
    // framework's, and the scale is one a screen can mean. Held for the call only: the
    // framework copies the scale and keeps no option.
    std::vector<const LV2_Feature*> egna;
    std::vector<LV2_Feature> ersatta;
    std::vector<LV2_Options_Option> optioner;
    std::vector<float> skalor;
    size_t antal = 0;
    for (auto* f = features; *f != nullptr; ++f)
        ++antal;
    ersatta.reserve(antal);
    for (auto* f = features; *f != nullptr; ++f) {
        const LV2_Feature* ny = *f;
        if (std::strcmp(ny->URI, LV2_INSTANCE_ACCESS_URI) == 0 && ny->data != nullptr) {
            ersatta.push_back({LV2_INSTANCE_ACCESS_URI, hitta(ny->data)->ramverk});
            ny = &ersatta.back();
        } else if (std::strcmp(ny->URI, LV2_OPTIONS__options) == 0 && ny->data != nullptr && ui->harKarta) {
            bool bort = false;
            optioner = begransadeOptioner(static_cast<const LV2_Options_Option*>(ny->data), ui->k, false, false,
                                          skalor, bort);
            ersatta.push_back({LV2_OPTIONS__options, optioner.data()});
            ny = &ersatta.back();
        }
        egna.push_back(ny);
    }
    egna.push_back(nullptr);

    ui->ramverk = ramverketsUi().instantiate(&ramverketsUi(), pluginUri, bundle, write, controller, widget, egna.data());
    if (ui->ramverk == nullptr)
        return nullptr;
    return ui.release();
}

void uiCleanup(LV2UI_Handle h)
{
    const std::unique_ptr<UiInstans> ui(hittaUi(h));
    ramverketsUi().cleanup(ui->ramverk);
}

void uiPortEvent(LV2UI_Handle h, uint32_t port, uint32_t size, uint32_t format, const void* buffer)
{
    if (ramverketsUi().port_event != nullptr)
        ramverketsUi().port_event(hittaUi(h)->ramverk, port, size, format, buffer);
}

int uiResize(LV2UI_Feature_Handle h, int bredd, int hojd)
{
    const auto* r = ramverketsUiDel<LV2UI_Resize>(LV2_UI__resize);
    return r != nullptr && r->ui_resize != nullptr ? r->ui_resize(hittaUi(h)->ramverk, bredd, hojd) : 1;
}

int uiIdle(LV2UI_Handle h)
{
    const auto* i = ramverketsUiDel<LV2UI_Idle_Interface>(LV2_UI__idleInterface);
    return i != nullptr && i->idle != nullptr ? i->idle(hittaUi(h)->ramverk) : 1;
}

uint32_t uiGetOptions(LV2_Handle h, LV2_Options_Option* o)
{
    const auto* i = ramverketsUiDel<LV2_Options_Interface>(LV2_OPTIONS__interface);
    if (i == nullptr || i->get == nullptr || !hittaUi(h)->harKarta || o == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;
    return i->get(hittaUi(h)->ramverk, o);
}

// A later scale from the host is limited as the first was; one that means nothing is refused
// and the scale stays as it was.
uint32_t uiSetOptions(LV2_Handle h, const LV2_Options_Option* o)
{
    const auto* i = ramverketsUiDel<LV2_Options_Interface>(LV2_OPTIONS__interface);
    UiInstans* ui = hittaUi(h);
    if (i == nullptr || i->set == nullptr || !ui->harKarta || o == nullptr)
        return LV2_OPTIONS_ERR_UNKNOWN;
    std::vector<float> skalor;
    bool bort = false;
    const std::vector<LV2_Options_Option> egna = begransadeOptioner(o, ui->k, true, true, skalor, bort);
    const uint32_t s = i->set(ui->ramverk, egna.data());
    return bort ? s | LV2_OPTIONS_ERR_BAD_VALUE : s;
}

const void* uiExtensionData(const char* uri)
{
    static const LV2UI_Resize resize{nullptr, &uiResize};
    static const LV2UI_Idle_Interface idle{&uiIdle};
    static const LV2_Options_Interface optioner{&uiGetOptions, &uiSetOptions};
    // Each of the framework's is given ours, which finds its UI behind the handle.
    const void* ramverkets = ramverketsUi().extension_data(uri);
    if (ramverkets == nullptr)
        return nullptr;
    if (std::strcmp(uri, LV2_UI__resize) == 0)
        return &resize;
    if (std::strcmp(uri, LV2_UI__idleInterface) == 0)
        return &idle;
    if (std::strcmp(uri, LV2_OPTIONS__interface) == 0)
        return &optioner;
    // Any other would take the framework's handle: none is passed on.
    return nullptr;
}

} // namespace

LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2_Descriptor d{ramverket().URI, &instantiate, &connectPort, &activate,
                                  &run,            &deactivate,  &cleanup,     &extensionData};
    return &d;
}

LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index)
{
    if (index != 0)
        return nullptr;
    static const LV2UI_Descriptor d{ramverketsUi().URI, &uiInstantiate, &uiCleanup, &uiPortEvent, &uiExtensionData};
    return &d;
}
