// Programs: setting one parameter as a host gesture, and writing a factory preset onto the
// parameters inside the generation bracket.

#include "engine/deepspec.h"
#include "plugin/processor.h"
#include "presets/apply.h"
#include "presets/preset.h"

void sattParam(juce::AudioProcessorValueTreeState& tree, const juce::String& id, float value)
{
    auto* p = tree.getParameter(id);
    if (p == nullptr)
        return;
    p->beginChangeGesture();
    p->setValueNotifyingHost(p->convertTo0to1(value));
    p->endChangeGesture();
}

void TvinneProcessor::applyPreset(int index)
{
    const tvinne::PresetBank& bank = tvinne::presets();
    if (index < 0 || index >= tvinne::kProgramAntal)
        return;

    // One multi-parameter update at a time: a state restore or a recall on another thread waits.
    const std::lock_guard<std::mutex> vakt(uppdatering);
    stateGeneration.fetch_add(1);
    currentProgram.exchange(index);

    // A setting that already holds its default costs no gesture.
    for (int d = 0; d < tvinne::param::kDeepAntal; ++d) {
        if (!tvinne::presetAterstallerDeep(d) || rawDeep[size_t(d)] == nullptr)
            continue;
        const int def = tvinne::spec(d).def;
        if (int(rawDeep[size_t(d)]->load()) != def)
            sattParam(apvts, "tv2_" + juce::String(d), float(def));
    }

    const tvinne::PresetVarden varden = tvinne::presetVarden(bank[size_t(index)]);
    for (int i = 0; i < tvinne::kPresetVarden; ++i) {
        if (i == tvinne::kHemPosition)
            homePressed.exchange(true);
        sattParam(apvts, varden[size_t(i)].id, varden[size_t(i)].varde);
    }

    resyncRequested.exchange(true);
    stateGeneration.fetch_add(1);
}
