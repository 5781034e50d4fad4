#pragma once
// The fixture of the in-process tests: one processor built as the plug-in factory builds it.

#include <memory>
#include <string>

#include "plugin/processor.h"

namespace tvproc {

inline std::unique_ptr<TvinneProcessor> ny() { return std::make_unique<TvinneProcessor>(); }

inline float varde(TvinneProcessor& p, const juce::String& id) { return p.apvts.getRawParameterValue(id)->load(); }

inline void satt(TvinneProcessor& p, const juce::String& id, float v) { sattParam(p.apvts, id, v); }

inline std::string steg(const char* prefix, int s) { return prefix + std::to_string(s + 1); }
inline std::string deep(int d) { return "tv2_" + std::to_string(d); }

// The whole saved state, for "nothing changed".
inline juce::MemoryBlock tillstand(TvinneProcessor& p)
{
    juce::MemoryBlock b;
    p.getStateInformation(b);
    return b;
}

} // namespace tvproc
