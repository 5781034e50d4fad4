#pragma once
// What the host hears from the editor: every parameter write as a gesture begin, a value and a
// gesture end, read back as (identifier, value in the parameter's own units).

#include <set>
#include <string>
#include <utility>
#include <vector>

#include <juce_audio_processors/juce_audio_processors.h>

namespace gester {

using Skrivning = std::pair<std::string, float>;
using Lista = std::vector<Skrivning>;

struct Lyssnare : juce::AudioProcessorListener {
    struct Hand {
        char slag; // 'b' begin, 'v' value, 'e' end
        int index;
        float normerat;
    };

    explicit Lyssnare(juce::AudioProcessor& p) : proc(p) { proc.addListener(this); }
    ~Lyssnare() override { proc.removeListener(this); }

    void audioProcessorParameterChanged(juce::AudioProcessor*, int i, float v) override { logg.push_back({'v', i, v}); }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int i) override
    {
        logg.push_back({'b', i, 0.0f});
    }
    void audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int i) override
    {
        logg.push_back({'e', i, 0.0f});
    }

    std::string id(int i) const
    {
        if (auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*>(proc.getParameters()[i]))
            return p->paramID.toStdString();
        return "?";
    }

    // The writes in order; a write not bracketed as begin, one value, end of the same parameter
    // shows as "!" followed by what was heard, so a comparison fails on it.
    Lista skrivningar() const
    {
        Lista ut;
        size_t i = 0;
        while (i < logg.size()) {
            if (i + 2 < logg.size() && logg[i].slag == 'b' && logg[i + 1].slag == 'v' && logg[i + 2].slag == 'e' &&
                logg[i].index == logg[i + 1].index && logg[i].index == logg[i + 2].index) {
                auto* p = dynamic_cast<juce::RangedAudioParameter*>(proc.getParameters()[logg[i].index]);
                ut.push_back({id(logg[i].index), p != nullptr ? p->convertFrom0to1(logg[i + 1].normerat) : -1.0f});
                i += 3;
            } else {
                ut.push_back({std::string("!") + logg[i].slag + id(logg[i].index), logg[i].normerat});
                ++i;
            }
        }
        return ut;
    }

    void glom() { logg.clear(); }

    juce::AudioProcessor& proc;
    std::vector<Hand> logg;
};

// The identifiers whose values differ between two readings of every parameter.
inline std::set<std::string> andrade(juce::AudioProcessor& proc, const std::vector<float>& fore,
                                     const std::vector<float>& efter)
{
    std::set<std::string> s;
    const auto& alla = proc.getParameters();
    for (int i = 0; i < alla.size(); ++i)
        if (fore[size_t(i)] != efter[size_t(i)])
            s.insert(dynamic_cast<juce::AudioProcessorParameterWithID*>(alla[i])->paramID.toStdString());
    return s;
}

} // namespace gester
