#pragma once
// A processor and its front panel, built in one call, in Swedish, in a home of their own;
// and what the panel's controls hold, to compare before and after.

#include <memory>
#include <vector>

#include "editor/panel.h"
#include "plugin/processor.h"
#include "tests/editor/bild.h"

namespace panelprov {

// The host's play head, playing at 120 BPM from where it stands.
struct Vardshuvud : juce::AudioPlayHead {
    double ppq = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo i;
        i.setIsPlaying(true);
        i.setBpm(120.0);
        i.setPpqPosition(ppq);
        return i;
    }
};

struct Prov {
    bild::EgetHem hem;
    std::unique_ptr<TvinneProcessor> proc;
    std::unique_ptr<TvinnePanel> panel;

    explicit Prov(bool engelska = false)
    {
        sprak::sattEngelska(engelska);
        proc = std::make_unique<TvinneProcessor>();
    }
    TvinnePanel& bygg()
    {
        panel = std::make_unique<TvinnePanel>(*proc);
        return *panel;
    }
    ~Prov()
    {
        panel.reset();
        proc.reset();
        sprak::lage() = false;
    }

    juce::RangedAudioParameter& param(const juce::String& id) { return *proc->apvts.getParameter(id); }
    void satt(const juce::String& id, float varde)
    {
        auto& p = param(id);
        p.setValueNotifyingHost(p.convertTo0to1(varde));
    }
    float varde(const juce::String& id) { return proc->apvts.getRawParameterValue(id)->load(); }

    // Every parameter's normalised value, in creation order.
    std::vector<float> alla() const
    {
        std::vector<float> v;
        for (auto* p : proc->getParameters())
            v.push_back(p->getValue());
        return v;
    }
};

} // namespace panelprov
