// libFuzzer harness of the state restore, entered as a host enters it: the plug-in's LV2
// descriptor, one instance, and its state interface's restore handed the program key and the
// Base64 "StateString" property an input makes. The processor must then still hold a state
// inside its ranges: parameters finite and in their ranges, memories at rest and within
// theirs, the learn map and the program limited, the counter even; a string the boundary
// check refuses must change nothing; and the plug-in's own save must restore to the same
// values. The save and its reload cost more than the input's own restore, so that round trip
// runs on one input in eight that load, picked by the input's bytes (an input that failed it
// fails it again run alone), and on every input when the run is given files, not a corpus.
//
// Leaks are found by the sanitizer's check when the run ends, not after each input: libFuzzer's
// check after every input that allocates more than it frees (each one that loads a state larger
// than the last) scanned the whole heap and ran the input twice, which took a third of the
// time. The harness sets -detect_leaks=0 unless the command line sets it.
//
// An input: one byte of choices, then what they ask for, then the string's bytes.
//   bits 0-1  the program key: 0 none; 1 an atom:Int of 4 bytes; 2 an atom:Int of as many
//             bytes as the next byte says (0..15); 3 an atom:Float of 4 bytes
//   bit 2     the rest is the string as it is; else the rest is a state chunk, written as
//             the framework writes one ("LENGTH.CHARACTERS")
//   bit 3     with a chunk: its length text is the next 8 bytes as a signed 64-bit number
//   bit 4     the string property has the type atom:Chunk instead of atom:String
//   bit 5     no string property at all
//   bit 6     no closing NUL behind the string
//   bit 7     none of this: the rest goes straight to setStateInformation, as the user bank
//             hands it a patch file's bytes

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <sys/stat.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include "plugin/processor.h"
#include "plugin/state/tillstandstext.h"

namespace {

TvinneProcessor* gP = nullptr;

} // namespace

// The framework's wrapper creates the processor through the factory; the link wraps the
// factory (--wrap), so the harness sees the very processor the LV2 instance drives.
extern "C" juce::AudioProcessor* __real__Z18createPluginFilterv();
extern "C" juce::AudioProcessor* __wrap__Z18createPluginFilterv()
{
    juce::AudioProcessor* p = __real__Z18createPluginFilterv();
    gP = dynamic_cast<TvinneProcessor*>(p);
    return p;
}

namespace {

[[noreturn]] void fel(const char* vad)
{
    std::fprintf(stderr, "state invariant broken: %s\n", vad);
    __builtin_trap();
}

// ---- the host ----

struct Uridkarta {
    std::unordered_map<std::string, LV2_URID> id;
    static LV2_URID map(LV2_URID_Map_Handle h, const char* uri)
    {
        auto& k = static_cast<Uridkarta*>(h)->id;
        const auto it = k.find(uri);
        return it != k.end() ? it->second : (k[uri] = LV2_URID(k.size() + 1));
    }
};

struct Egenskap {
    LV2_URID key = 0, type = 0;
    std::vector<uint8_t> value;
};

struct Vard {
    Uridkarta karta;
    LV2_URID_Map map{&karta, &Uridkarta::map};
    int32_t maxBlock = 512;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapF{LV2_URID__map, &map};
    LV2_Feature boundedF{LV2_BUF_SIZE__boundedBlockLength, nullptr};
    LV2_Feature optionsF{LV2_OPTIONS__options, nullptr};
    const LV2_Feature* features[4] = {&mapF, &boundedF, &optionsF, nullptr};

    const LV2_Descriptor* d = nullptr;
    LV2_Handle h = nullptr;
    const LV2_State_Interface* tillstand = nullptr;
    LV2_URID program = 0, strang = 0, atomInt = 0, atomFloat = 0, atomString = 0, atomChunk = 0;

    const std::vector<Egenskap>* attHamta = nullptr;
    std::string sparad;

    LV2_URID id(const char* uri) { return Uridkarta::map(&karta, uri); }

    bool starta()
    {
        options = {{LV2_OPTIONS_INSTANCE, 0, id(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), id(LV2_ATOM__Int),
                    &maxBlock},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        optionsF.data = options.data();
        program = id(JucePlugin_LV2URI ":Program");
        strang = id(JucePlugin_LV2URI ":StateString");
        atomInt = id(LV2_ATOM__Int);
        atomFloat = id(LV2_ATOM__Float);
        atomString = id(LV2_ATOM__String);
        atomChunk = id(LV2_ATOM__Chunk);
        d = lv2_descriptor(0);
        if (d == nullptr)
            return false;
        h = d->instantiate(d, 48000.0, "/nonexistent/TVINNE.lv2/", features);
        if (h == nullptr)
            return false;
        tillstand = static_cast<const LV2_State_Interface*>(d->extension_data(LV2_STATE__interface));
        return tillstand != nullptr;
    }

    static const void* retrieve(LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags)
    {
        for (const auto& e : *static_cast<Vard*>(handle)->attHamta)
            if (e.key == key) {
                *size = e.value.size();
                *type = e.type;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                // Never a null pointer for a present property, even an empty one.
                return e.value.empty() ? static_cast<const void*>(&e) : e.value.data();
            }
        return nullptr;
    }

    static LV2_State_Status store(LV2_State_Handle handle, uint32_t key, const void* value, size_t size, uint32_t,
                                  uint32_t)
    {
        auto* v = static_cast<Vard*>(handle);
        if (key == v->strang)
            v->sparad.assign(static_cast<const char*>(value), size);
        return LV2_STATE_SUCCESS;
    }

    void aterstall(const std::vector<Egenskap>& e)
    {
        attHamta = &e;
        tillstand->restore(h, &retrieve, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        attHamta = nullptr;
    }

    const std::string& spara()
    {
        sparad.clear();
        tillstand->save(h, &store, this, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return sparad;
    }
};

Vard* gV = nullptr;

// ---- what the processor holds ----

struct Parameter {
    std::atomic<float>* varde;
    float min, max;
};
std::vector<Parameter> gParametrar;

void kolla(TvinneProcessor& p)
{
    if ((p.stateGeneration.load() & 1u) != 0)
        fel("generation left odd");
    for (const auto& par : gParametrar) {
        const float v = par.varde->load();
        if (!(v >= par.min && v <= par.max))
            fel("a parameter outside its range");
    }
    for (const auto& m : p.performance.memory) {
        if ((m.seq.load() & 1) != 0 || m.length.load() < 0 || m.length.load() > 12)
            fel("a memory not at rest or its length out of range");
        for (int i = 0; i < tvinne::kSlotValues; ++i) {
            const float v = m.values[i].load();
            if (!(v >= 0.0f && v <= (i % 10 < 6 ? 1.0f : 100.0f)))
                fel("a memory value out of range");
        }
    }
    for (const auto& c : p.ccMap)
        if (c.load() < -1 || c.load() > 319)
            fel("a learn entry out of range");
    if (p.currentProgram.load() < -1 || p.currentProgram.load() > 15)
        fel("the program out of range");
}

// Everything a state restores, as numbers: what must come back exactly, and the memory
// values, which come back to within the eight decimals of their text.
struct Bild {
    std::vector<float> exakt, minnen;
};

Bild bild(TvinneProcessor& p)
{
    Bild b;
    b.exakt.reserve(gParametrar.size() + 8 + 128 + 1);
    b.minnen.reserve(8 * tvinne::kSlotValues);
    for (const auto& par : gParametrar)
        b.exakt.push_back(par.varde->load());
    for (const auto& m : p.performance.memory) {
        // The values of an empty memory are never played or recalled, nor saved.
        const int32_t l = m.length.load();
        b.exakt.push_back(float(l));
        for (const auto& v : m.values)
            b.minnen.push_back(l != 0 ? v.load() : 0.0f);
    }
    for (const auto& c : p.ccMap)
        b.exakt.push_back(float(c.load()));
    b.exakt.push_back(float(p.currentProgram.load()));
    return b;
}

bool sammaTillstand(const Bild& a, const Bild& b)
{
    if (a.exakt != b.exakt || a.minnen.size() != b.minnen.size())
        return false;
    for (size_t i = 0; i < a.minnen.size(); ++i) {
        const float x = a.minnen[i], y = b.minnen[i];
        if (x >= 0.125f ? x != y : std::fabs(double(x) - double(y)) > 1e-8)
            return false;
    }
    return true;
}

// ---- an input taken apart ----

// The framework's Base64 ("LENGTH.CHARACTERS", six bits a character from the lowest bit up),
// three bytes to four characters rather than its bit by bit.
void base64(const uint8_t* b, size_t n, std::vector<uint8_t>& ut)
{
    static const char alfabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";
    const std::string langd = std::to_string(n) + ".";
    const size_t start = ut.size();
    ut.resize(start + langd.size() + (n * 8 + 5) / 6);
    uint8_t* s = ut.data() + start;
    std::memcpy(s, langd.data(), langd.size());
    s += langd.size();
    size_t i = 0;
    for (; i + 3 <= n; i += 3) {
        const uint32_t t = uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16;
        s[0] = uint8_t(alfabet[t & 63]);
        s[1] = uint8_t(alfabet[(t >> 6) & 63]);
        s[2] = uint8_t(alfabet[(t >> 12) & 63]);
        s[3] = uint8_t(alfabet[t >> 18]);
        s += 4;
    }
    uint32_t t = 0;
    for (size_t k = 0; i + k < n; ++k)
        t |= uint32_t(b[i + k]) << (8 * k);
    for (size_t k = 0, r = ((n - i) * 8 + 5) / 6; k < r; ++k)
        *s++ = uint8_t(alfabet[(t >> (6 * k)) & 63]);
}

struct Indata {
    std::vector<Egenskap> egenskaper;
    bool programTas = false; // the framework takes the program key and reads no string
    int strang = -1; // the string property, when the string is read and is an atom:String
};

Indata tolka(const uint8_t* data, size_t size)
{
    Indata in;
    if (size == 0)
        return in;
    const uint8_t val = data[0];
    const uint8_t* p = data + 1;
    const uint8_t* const slut = data + size;
    const auto ta = [&](size_t n) {
        n = std::min(n, size_t(slut - p));
        std::vector<uint8_t> v(p, p + n);
        p += n;
        return v;
    };

    in.egenskaper.reserve(2);
    switch (val & 3) {
    case 1:
        in.egenskaper.push_back({gV->program, gV->atomInt, ta(4)});
        break;
    case 2: {
        const size_t n = p < slut ? size_t(*p++ & 15) : 0;
        in.egenskaper.push_back({gV->program, gV->atomInt, ta(n)});
        break;
    }
    case 3:
        in.egenskaper.push_back({gV->program, gV->atomFloat, ta(4)});
        break;
    default:
        break;
    }
    in.programTas = !in.egenskaper.empty() && in.egenskaper[0].type == gV->atomInt &&
                    in.egenskaper[0].value.size() == sizeof(int32_t);

    std::string langd;
    if ((val & 4) == 0 && (val & 8) != 0) {
        const auto b = ta(8);
        uint64_t u = 0;
        for (size_t i = 0; i < b.size(); ++i)
            u |= uint64_t(b[i]) << (8 * i);
        langd = std::to_string(int64_t(u));
    }
    std::vector<uint8_t> strang;
    if ((val & 4) != 0) {
        strang.reserve(size_t(slut - p) + 1);
        strang.assign(p, slut);
    } else {
        strang.reserve(langd.size() + 21 + (size_t(slut - p) * 8 + 5) / 6);
        strang.assign(langd.begin(), langd.end());
        base64(p, size_t(slut - p), strang);
        if (!langd.empty()) // the length text in place of the true one
            strang.erase(strang.begin() + std::ptrdiff_t(langd.size()),
                         std::find(strang.begin() + std::ptrdiff_t(langd.size()), strang.end(), uint8_t('.')));
    }
    if ((val & 64) == 0)
        strang.push_back(0);
    if ((val & 32) == 0) {
        const LV2_URID typ = (val & 16) != 0 ? gV->atomChunk : gV->atomString;
        if (!in.programTas && typ == gV->atomString)
            in.strang = int(in.egenskaper.size());
        in.egenskaper.push_back({gV->strang, typ, std::move(strang)});
    }
    return in;
}

// The chunk the processor saves is taken and loads back to the same values. Straight through
// the processor: the framework's Base64 of its own chunk always passes the boundary (the unit
// tests show it), and encoding and decoding it bit by bit would cost more than the restore.
// Loading a save costs several times what the input's restore does, as it always holds all
// 320 parameters, and most inputs that load end in a save already loaded once in this run:
// those are not loaded again. Taking the save costs about as much as the restore itself, so
// the round trip runs on one input in eight, picked by its bytes, and on every input when the
// run is given files.
bool gVarjeIndata = false; // the run is given files: every input makes the round trip

void sparaOchLasIgen(const uint8_t* data, size_t size)
{
    if (!gVarjeIndata &&
        std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(data), size)) % 8 != 0)
        return;
    static std::unordered_set<size_t> lasta;
    const Bild fore = bild(*gP);
    juce::MemoryBlock a;
    gP->getStateInformation(a);
    const size_t h = std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(a.getData()), a.getSize()));
    if (lasta.size() > 1000000)
        lasta.clear();
    if (!lasta.insert(h).second)
        return;
    const uint32_t g = gP->stateGeneration.load();
    gP->setStateInformation(a.getData(), int(a.getSize()));
    if (gP->stateGeneration.load() == g)
        fel("the processor refuses its own save");
    if (!sammaTillstand(fore, bild(*gP)))
        fel("a saved state does not restore to itself");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    bool leakFlagga = false;
    for (int i = 1; i < *argc; ++i) {
        const char* a = (*argv)[i];
        struct stat st;
        if (std::strncmp(a, "-detect_leaks=", 14) == 0)
            leakFlagga = true;
        else if (a[0] != '-' && ::stat(a, &st) == 0 && S_ISREG(st.st_mode))
            gVarjeIndata = true;
    }
    if (!leakFlagga) {
        static std::vector<char*> args(*argv, *argv + *argc);
        static char flagga[] = "-detect_leaks=0";
        args.insert(args.begin() + 1, flagga);
        args.push_back(nullptr);
        *argc += 1;
        *argv = args.data();
        std::fprintf(stderr, "INFO: the harness sets -detect_leaks=0; the sanitizer checks for leaks at exit\n");
    }

    // Never shut down: the framework's own statics go first at exit.
    gV = new Vard(); // reachable for the whole run
    if (!gV->starta() || gP == nullptr) {
        std::fprintf(stderr, "the plug-in did not instantiate\n");
        std::abort();
    }
    for (auto* par : gP->getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(par)) {
            const auto& om = r->getNormalisableRange();
            gParametrar.push_back({gP->apvts.getRawParameterValue(r->paramID), om.start, om.end});
        }
    // The whole host path once: a save through the state interface passes the boundary.
    const std::string s = gV->spara();
    if (!tvinne::tillstand::base64Godkand(s.data(), s.size()))
        fel("the plug-in's own saved string is refused");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && (data[0] & 128) != 0) {
        const uint32_t g = gP->stateGeneration.load();
        gP->setStateInformation(data + 1, int(std::min(size - 1, size_t(INT_MAX))));
        kolla(*gP);
        if (gP->stateGeneration.load() != g)
            sparaOchLasIgen(data, size);
        return 0;
    }
    const Indata in = tolka(data, size);
    const uint32_t g = gP->stateGeneration.load();
    gV->aterstall(in.egenskaper);
    kolla(*gP);
    if (gP->stateGeneration.load() == g)
        return 0; // refused, or nothing to take: nothing to save again
    if (in.strang >= 0) {
        const auto& v = in.egenskaper[size_t(in.strang)].value;
        if (!tvinne::tillstand::base64Godkand(reinterpret_cast<const char*>(v.data()), v.size()))
            fel("a string the boundary refuses changed the state");
    }
    sparaOchLasIgen(data, size);
    return 0;
}
