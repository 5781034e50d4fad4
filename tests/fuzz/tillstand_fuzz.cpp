// libFuzzer harness of the state restore. Every input goes to setStateInformation of one
// processor, which must then still hold a state inside its ranges: parameters finite and in
// their ranges, memories at rest and within theirs, the learn map and the program limited,
// the counter even, and its own save restoring to the same values.

#include <climits>
#include <cmath>
#include <vector>

#include "plugin/processor.h"

namespace {

TvinneProcessor* gP = nullptr;

[[noreturn]] void fel(const char* vad)
{
    std::fprintf(stderr, "state invariant broken: %s\n", vad);
    __builtin_trap();
}

void kolla(TvinneProcessor& p)
{
    if ((p.stateGeneration.load() & 1u) != 0)
        fel("generation left odd");
    for (auto* par : p.getParameters()) {
        auto* r = dynamic_cast<juce::RangedAudioParameter*>(par);
        if (r == nullptr)
            continue;
        const float v = p.apvts.getRawParameterValue(r->paramID)->load();
        const auto& om = r->getNormalisableRange();
        if (!(v >= om.start && v <= om.end))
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
    for (auto* par : p.getParameters())
        if (auto* r = dynamic_cast<juce::RangedAudioParameter*>(par))
            b.exakt.push_back(p.apvts.getRawParameterValue(r->paramID)->load());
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Never shut down: the framework's own statics go first at exit.
    juce::initialiseJuce_GUI();
    gP = new TvinneProcessor(); // reachable for the whole run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const uint32_t g = gP->stateGeneration.load();
    gP->setStateInformation(data, int(size < size_t(INT_MAX) ? size : size_t(INT_MAX)));
    kolla(*gP);
    if (gP->stateGeneration.load() == g)
        return 0; // refused: nothing to save again
    const Bild fore = bild(*gP);
    juce::MemoryBlock a;
    gP->getStateInformation(a);
    gP->setStateInformation(a.getData(), int(a.getSize()));
    if (!sammaTillstand(fore, bild(*gP)))
        fel("a saved state does not restore to itself");
    return 0;
}
