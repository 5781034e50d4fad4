#pragma once
// Which parameters changed since the block last took them. The tree calls its parameter
// listeners on whatever thread changed a value (host automation, patch:Set, a saved state, a
// preset, a recall, the hand-off timer) and only after the raw value is stored, so a flag taken
// by the block never stands for a value it cannot see yet.

#include <array>
#include <atomic>
#include <cstdint>

#include <juce_audio_processors/juce_audio_processors.h>

#include "plugin/parametrar.h"

class Andringar {
public:
    // The raw parameters by tvinne::param::raw, then the deep settings.
    static constexpr int kAntal = tvinne::param::raw::antal + tvinne::param::kDeepAntal;

    Andringar() = default;
    Andringar(const Andringar&) = delete;
    Andringar& operator=(const Andringar&) = delete;

    // Registered once per parameter, from the constructor.
    void lyssna(juce::AudioProcessorValueTreeState& tree, int i, const juce::String& id)
    {
        vakt[size_t(i)].agare = this;
        vakt[size_t(i)].i = i;
        tree.addParameterListener(id, &vakt[size_t(i)]);
    }

    // Every parameter counts as changed at the next take.
    void allt() noexcept { alla.store(true); }

    // Calls f(i) once for each parameter changed since the last take, in index order.
    template <class F>
    void ta(F f) noexcept
    {
        const bool allaNu = alla.exchange(false);
        for (int w = 0; w < kOrd; ++w) {
            uint64_t b = 0;
            if (ord[size_t(w)].load(std::memory_order_relaxed) != 0)
                b = ord[size_t(w)].exchange(0);
            if (allaNu)
                b = w == kOrd - 1 && kAntal % 64 != 0 ? (uint64_t(1) << (kAntal % 64)) - 1 : ~uint64_t(0);
            for (; b != 0; b &= b - 1)
                f(64 * w + __builtin_ctzll(b));
        }
    }

private:
    static constexpr int kOrd = (kAntal + 63) / 64;

    struct Vakt : juce::AudioProcessorValueTreeState::Listener {
        Andringar* agare = nullptr;
        int i = 0;
        void parameterChanged(const juce::String&, float) override
        {
            agare->ord[size_t(i >> 6)].fetch_or(uint64_t(1) << (i & 63));
        }
    };

    std::array<std::atomic<uint64_t>, kOrd> ord{};
    std::atomic<bool> alla{true};
    std::array<Vakt, kAntal> vakt;
};
