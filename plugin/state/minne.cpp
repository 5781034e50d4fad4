// Memory store and recall: the twelve steps of the panel into one of the memories A..H, and a
// memory back onto the parameters.

#include "plugin/processor.h"

namespace {

using namespace tvinne::param;

// The per-step deep settings a memory carries, as values 6..9 of a step: Chance, Ratchet,
// Every N and Channel of step s are these plus s.
constexpr int kStegDeep[4] = {tvinne::djupnr::chans, tvinne::djupnr::studs, tvinne::djupnr::vartVarv,
                               tvinne::djupnr::stegKanal};

} // namespace

void TvinneProcessor::storeSlot(int slot, int length)
{
    // A length of 0 would empty the memory and a negative one is no length at all.
    if (slot < 0 || slot >= tvinne::kMemories || length < 1 || length > 12)
        return;

    // Limited as the block takes them: a NaN or a value beyond the range a host sent would
    // otherwise live on in the memory and in every saved state.
    const auto las = [this](int i) { return begransaRaw(i, rawParams[size_t(i)]->load()); };
    const bool slapPa = las(raw::slapPa) > 0.5f;
    const bool tidPa = las(raw::tidPa) > 0.5f;
    float v[tvinne::kSlotValues];
    for (int s = 0; s < 12; ++s) {
        float* steg = v + tvinne::kStepValues * s;
        steg[0] = las(raw::a + s);
        steg[1] = las(raw::b + s);
        steg[2] = las(raw::c + s);
        steg[3] = slapPa ? las(raw::slap + s) : 0.0f;
        steg[4] = tidPa ? las(raw::tid + s) : 0.5f;
        steg[5] = las(raw::on + s) > 0.5f ? 1.0f : 0.0f;
        for (int j = 0; j < 4; ++j) {
            const int d = kStegDeep[j] + s;
            steg[6 + j] = float(int(begransaDeep(d, rawDeep[size_t(d)]->load())));
        }
    }

    {
        const std::lock_guard<std::mutex> vakt(uppdatering);
        performance.memory[slot].write(v, length);
    }
    // Outside the lock: a listener may ask for the state straight away.
    updateHostDisplay(ChangeDetails().withNonParameterStateChanged(true));
}

void TvinneProcessor::recallSlot(int slot)
{
    if (slot < 0 || slot >= tvinne::kMemories)
        return;

    const std::lock_guard<std::mutex> vakt(uppdatering);
    float v[tvinne::kSlotValues];
    int32_t length = 0;
    if (!performance.memory[slot].read(v, length))
        return;

    stateGeneration.fetch_add(1);
    static const char* const kStegId[6] = {"a", "b", "c", "slap", "tid", "on"};
    for (int s = 0; s < 12; ++s) {
        const float* steg = v + tvinne::kStepValues * s;
        const juce::String n(s + 1);
        for (int j = 0; j < 6; ++j)
            sattParam(apvts, kStegId[j] + n, steg[j]);
        for (int j = 0; j < 4; ++j)
            sattParam(apvts, "tv2_" + juce::String(kStegDeep[j] + s), steg[6 + j]);
    }
    sattParam(apvts, "reset", length == 12 ? 0.0f : float(length + 1));
    sattParam(apvts, "slapPa", 1.0f);
    sattParam(apvts, "tidPa", 1.0f);
    // The recalled panel is what plays, not a memory or a chain.
    sattParam(apvts, "tv2_26", 0.0f);
    sattParam(apvts, "tv2_29", 0.0f);
    stateGeneration.fetch_add(1);
}
