// The 320 host parameters in creation order: the per-step block from a loop over its table,
// the globals, the four outputs by rule, then one integer per deep setting.

#include "engine/deepspec.h"
#include "plugin/processor.h"
#include "plugin/parametertexter.h"

namespace {

using tvinne::param::Slag;
using tvinne::param::Text;
using tvinne::param::Val;

// Makes one parameter from a table row's values. A row carries fields for each kind, and a kind
// reads only its own: text counts for Float alone, val for Choice alone, and Bool and Choice
// ignore min and max.
std::unique_ptr<juce::RangedAudioParameter> skapa(const juce::String& id, const juce::String& namn, Slag slag,
                                                  float min, float max, float def, Text text, Val val,
                                                  int version = 1)
{
    const juce::ParameterID pid{id, version};
    switch (slag) {
    case Slag::Float: {
        auto attr = juce::AudioParameterFloatAttributes();
        // Text::Standard sets no function, which leaves the framework's own number text.
        if (text == Text::Procent)
            attr = attr.withStringFromValueFunction(
                [](float v, int) { return juce::String(tvinne::procentText(v)); });
        else if (text == Text::Tid)
            attr = attr.withStringFromValueFunction([](float v, int) { return juce::String(tvinne::tidText(v)); });
        return std::make_unique<juce::AudioParameterFloat>(pid, namn, juce::NormalisableRange<float>(min, max),
                                                           def, attr);
    }
    // The default comes as a float: 1 is on, 0 is off.
    case Slag::Bool:
        return std::make_unique<juce::AudioParameterBool>(pid, namn, def > 0.5f);
    case Slag::Choice: {
        juce::StringArray items;
        for (int k = 0; k < val.antal; ++k)
            items.add(juce::String::fromUTF8(val.items[k]));
        // For a choice, def is an index into items, counted from 0.
        return std::make_unique<juce::AudioParameterChoice>(pid, namn, items, int(def));
    }
    // Int leaves the switch for the return below, which cuts the float limits to whole numbers.
    case Slag::Int:
        break;
    }
    return std::make_unique<juce::AudioParameterInt>(pid, namn, int(min), int(max), int(def));
}

} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout TvinneProcessor::layout()
{
    using namespace tvinne::param;
    juce::AudioProcessorValueTreeState::ParameterLayout l;

    // The step is the outer loop, so step 1 gets its whole set of rows before step 2. The number
    // goes straight after the prefix in the ID, without a zero in front: 1 to 12.
    for (int n = 1; n <= 12; ++n)
        for (const StegRad& r : kSteg)
            l.add(skapa(r.prefix + juce::String(n), r.namn + juce::String(n) + r.efter, r.slag, r.min, r.max,
                        r.def, r.text, r.val));

    for (const GlobalRad& r : kFore)
        l.add(skapa(r.id, r.namn, r.slag, r.min, r.max, r.def, r.text, r.val));

    // Each output adds its dest and then its cc, so the two kinds alternate in the host's order.
    for (int u = 0; u < 4; ++u) {
        const juce::String bokstav(kUtgang[u]);
        l.add(skapa("dest" + bokstav, bokstav + " UT", Slag::Choice, 0, 4, float(kDestDef[u]), Text::Standard,
                    kDestVal));
        l.add(skapa("cc" + bokstav, bokstav + " CC", Slag::Int, 0, 127, float(kCcDef[u]), Text::Standard, {}));
    }

    for (const GlobalRad& r : kEfter)
        l.add(skapa(r.id, r.namn, r.slag, r.min, r.max, r.def, r.text, r.val));

    // The index i picks the spec row and also ends the ID, so row 7 is "tv2_7". A row inserted in
    // the middle would shift the IDs after it, and saved values and automation would then land on
    // other settings. These carry version hint 2, the parameters above 1.
    for (int i = 0; i < kDeepAntal; ++i) {
        const tvinne::SpecRow row = tvinne::spec(i);
        l.add(std::make_unique<juce::AudioParameterInt>(juce::ParameterID{"tv2_" + juce::String(i), 2},
                                                        juce::String::fromUTF8(row.en) + " " + juce::String(i),
                                                        int(row.min), int(row.max), int(row.def)));
    }
    return l;
}
