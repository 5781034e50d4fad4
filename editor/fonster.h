#pragma once
// The editor window: the front panel at its design size, scaled to the window's width within
// fixed limits at the panel's aspect ratio; the scale is kept with the plug-in state.

#include <optional>

#include <juce_audio_processors/juce_audio_processors.h>

#include "editor/fokus.h"
#include "editor/panel.h"

class TvinneProcessor;

class TvinneEditor : public juce::AudioProcessorEditor, private juce::Timer {
public:
    explicit TvinneEditor(TvinneProcessor& processor);
    ~TvinneEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void parentSizeChanged() override;
    void parentHierarchyChanged() override;

    static constexpr int kMinBredd = 645, kMinHojd = 390;
    static constexpr int kMaxBredd = 1935, kMaxHojd = 1170;
    static constexpr float kStandardSkala = 0.85f;

    // The window size a stored scale opens at (absent: the default scale).
    static juce::Point<int> oppningsStorlek(std::optional<float> skala);

    TvinneProcessor& proc;
    TvinnePanel frontPanel;

private:
    // The framework's constrainer, but always growing or shrinking from the top-left corner:
    // its own rule keeps the old centre when only one side changes, which would leave the panel
    // partly above or left of the host's window.
    struct Begransare : juce::ComponentBoundsConstrainer {
        explicit Begransare(TvinneEditor& e) : agare(e) {}
        void checkBounds(juce::Rectangle<int>& bounds, const juce::Rectangle<int>& old,
                         const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                         bool isStretchingBottom, bool isStretchingRight) override;
        TvinneEditor& agare;
    };

    // The host's X11 window (editor/fonster_x11.cpp); an X window id, 0 when there is none.
    using XFonster = unsigned long;
    XFonster egetFonster() const;
    void sattMinstaStorlek();
    void egenStorlek();
    void timerCallback() override;
    bool hornetDras() const;
    bool franVarden(juce::Rectangle<int> mal) const;

    // A resize by the editor's own corner, from its first step until the host has had its say.
    struct Horndrag {
        bool pagar = false;
        XFonster topp = 0;
        juce::Point<int> toppFore, egetFore, panelSist;
    };

    Begransare begransare;
    Horndrag horndrag;
    // The host keeps the keyboard (editor/fokus.cpp).
    fokus::Vakt fokusvakt{*this};
    bool egenAndring = false;
    bool ready = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TvinneEditor)
};
