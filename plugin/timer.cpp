// The 20 ms hand-off on the message thread: what the audio thread learned from incoming MIDI
// and may not set itself becomes host gestures on the parameters.

#include "plugin/processor.h"

namespace {

float inom01(float x) noexcept { return x > 0.0f ? (x < 1.0f ? x : 1.0f) : 0.0f; }

} // namespace

void TvinneProcessor::timerCallback()
{
    // Learned controllers: the controller covers the parameter's whole range.
    const auto& parametrar = getParameters();
    for (size_t c = 0; c < pendingCc.size(); ++c) {
        const int v = pendingCc[c].exchange(-1);
        const int p = ccMap[c].load();
        if (v < 0 || p < 0 || p >= parametrar.size())
            continue;
        juce::AudioProcessorParameter* param = parametrar[p];
        param->beginChangeGesture();
        param->setValueNotifyingHost(float(v) / 127.0f);
        param->endChangeGesture();
    }

    // Recorded steps: a note lands relative to the base note at the knob's centre, one
    // semitone a 24th of the knob (a 120th with RANGE 5V); a velocity is the knob itself.
    static const char* const kRad[3] = {"a", "b", "c"};
    const float grund = rawParams[size_t(tvinne::param::raw::grund)]->load();
    const float d = rawParams[size_t(tvinne::param::raw::range5)]->load() > 0.5f ? 120.0f : 24.0f;
    for (size_t i = 0; i < pendingStepValues.size(); ++i) {
        const int v = pendingStepValues[i].exchange(-1);
        if (v < 0)
            continue;
        const float x = i < 24 ? (float(v) - grund) / d + 0.5f : float(v) / 127.0f;
        sattParam(apvts, juce::String(kRad[i / 12]) + juce::String(int(i % 12) + 1), inom01(x));
    }
}
