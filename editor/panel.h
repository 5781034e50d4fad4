#pragma once
// The front panel: every control of the sequencer at its design size, bound to its parameter,
// drawn as a metal face that follows the running sequence on a 33 ms timer.

#include <array>
#include <map>
#include <memory>

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/about.h"
#include "editor/deeppanel.h"
#include "editor/knob.h"
#include "editor/sprak.h"
#include "editor/vrenlnf.h"

class TvinneProcessor;

class TvinnePanel : public juce::Component, public juce::Timer {
public:
    explicit TvinnePanel(TvinneProcessor& processor);
    ~TvinnePanel() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void paintOverChildren(juce::Graphics& g) override;
    void resized() override;
    void timerCallback() override;

    // Sets every text stored in a component in the current language, from the Swedish texts
    // the controls were built with; rebuilds the deep panel's page.
    void texter();
    // The TRIG OUT jack of step index n (0..11), in panel coordinates.
    juce::Rectangle<float> jack(int n) const;
    // Sets a parameter, in its own units, as one host gesture; an unknown identifier is ignored.
    void satt(const juce::String& id, int value);

    // The cable menu of step index n with r the "reset" value it was opened at, and what its
    // choice does (kablar.cpp). The handler holds the panel weakly: the host may close the
    // editor while the menu is still open.
    juce::PopupMenu kabelMeny(int n, int r);
    static void kabelVal(juce::Component::SafePointer<TvinnePanel> panel, int n, int r, int resultat);

    // The SLUMP randomisers (slump.cpp): one press with a given seed.
    enum class SlumpRad { A, B, C, Slap, Tid, Allt };
    void slumpa(SlumpRad rad, uint32_t fro);
    // PANIK: ends every note, drops what is pending and zeroes the wandering settings.
    void panik();

    static constexpr int kBredd = 1290;
    static constexpr int kHojd = 780;
    static constexpr int kSteg = 12;

    TvinneProcessor& proc;
    VrenLnF lnf;
    DeepPanel deepPanel;
    juce::TextButton enkelDjupButton, panikButton, bankButton;
    int32_t lastSkinKey = -1;
    std::array<Knob, kSteg> knobsA, knobsB, knobsC, knobsSlap, knobsTid;
    std::array<juce::TextButton, kSteg> midiSwitches;
    std::array<juce::TextButton, kSteg> stepSwitches;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, kSteg> stepSwitchAttachments;
    juce::TextButton slapSwitch, tidSwitch, lasSwitch, hemButton;
    std::unique_ptr<juce::ButtonParameterAttachment> slapSwitchAttachment, tidSwitchAttachment, lasSwitchAttachment;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, kSteg> midiSwitchAttachments;
    Knob speedKnob, modeKnob, portAKnob, portBKnob, dutyKnob, linKnob, x2Knob, d2Knob, grundKnob, kanalKnob,
        trignotKnob, trigkanalKnob, kallKnob, krypKnob;
    juce::ComboBox presetBox;
    juce::TextButton prevButton{"<"}, nextButton{">"};
    juce::TextButton slumpA{"A"}, slumpB{"B"}, slumpC{"C"}, slumpSlap, slumpTid, slumpAllt;
    Knob vaxelBKnob, langdBKnob, vaxelCKnob, langdCKnob;
    std::array<Knob, 4> ccKnobs;
    juce::ComboBox clockSourceBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> clockSourceAttachment;
    std::map<juce::Button*, juce::String> sourceTexts;
    std::map<juce::SettableTooltipClient*, juce::String> sourceTooltips;
    // Whether each recorded client still lives: a combo box makes its text label anew whenever
    // its look-and-feel changes, as when the panel joins the editor.
    std::map<juce::SettableTooltipClient*, juce::Component::SafePointer<juce::Component>> tooltipLiv;
    juce::TextButton resetButton{"RESET"}, startStopButton{"START / STOP"}, stepButton{"STEP"};
    juce::TextButton synkSwitch, range5Switch, vardSwitch, midistegSwitch, navSwitch;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 5> modeSwitchAttachments;
    Knob pulseNoteKnob, clockDepthKnob;
    juce::TextButton keyboardSwitch, multiSwitch, gateCSwitch, fineSwitch;
    std::array<std::unique_ptr<juce::ButtonParameterAttachment>, 4> outputSwitchAttachments;
    juce::ComboBox ctillBox;
    std::unique_ptr<juce::ComboBoxParameterAttachment> ctillAttachment;
    std::array<juce::ComboBox, 4> destBoxes;
    std::array<std::unique_ptr<juce::ComboBoxParameterAttachment>, 4> destAttachments;
    sprak::Knapp languageButton{"SV | EN"};
    juce::Rectangle<int> headerArea, clockPlate, sequencerPlate, bottomBand, clockInPlate, midiOutPlate,
        presetsPlate, slumpArea, aboutArea;
    bool lastSynk = true;
    bool lastRange5 = false;
    AboutOverlay aboutOverlay{"TVINNE", "RX-21 STYLE ANALOG SEQUENCER"};
    juce::TooltipWindow tooltipWindow{this, 600};

    // The header buttons that open the deep panel at its last settings page and at the user bank.
    static constexpr int kBankSida = 7;

private:
    // What the push buttons and the program box do (panelaktioner.cpp).
    void aktioner();
    void ritaKablar(juce::Graphics& g);
    // Opens the deep panel at page p, or closes it when that page already shows.
    void oppnaDjup(int p);

    float varde(const char* id) const;
    // What the face draws of the published values and of the parameters, element by element:
    // the step LEDs, the gate LED, the darkened columns, the mode and the cables with their
    // jacks. The refresh keeps the one it saw last and repaints the elements that differ.
    struct Ytlage {
        std::array<std::array<bool, kSteg>, 3> lysdioder{};
        bool gate = false;
        std::array<bool, kSteg> tyst{};
        int mode = 0;
        std::array<int, kSteg> kablar{};
        int reset = 0;
    };
    Ytlage ytlage() const;
    void ommala(const Ytlage& fore, const Ytlage& nu);
    Ytlage lastYta;
    juce::Rectangle<int> lysdiod(int rad, int n) const;
    juce::Rectangle<int> morkning(int n) const;
    juce::Rectangle<int> modeRader() const;
    // The input jack i (RESET IN, STEP IN, START/STOP IN), and all a cable from the TRIG OUT of
    // step index n to it covers: its sag, shadow and plugs (kablar.cpp).
    juce::Rectangle<float> ingang(int i) const;
    juce::Rectangle<int> kabelRuta(int n, int i) const;
    void ritaLysdioder(juce::Graphics& g);
    void ritaJack(juce::Graphics& g);
    // Everything of the face that is not an LED.
    void ritaYta(juce::Graphics& g);
    // What the face shows of the state, beside the LEDs.
    juce::String ytNyckel() const;
    juce::Rectangle<int> gateLysdiod() const;
    // On screen the panel is copied from a picture of its face and children, and only the LEDs,
    // the darkening and the cables are drawn over it at every repaint (panelyta.cpp).
    friend class Panelbild;
    void skarmbild();
    bool baraLysdioder = false, iBild = false;

    // The settings page the deep button opens: the last of pages 0..6 that showed.
    int djupSida = 0;

    // The parameters the face draws from, looked up once: a paint reads them for every LED and
    // cable it draws, and a lookup by name costs more than the LED.
    struct Ytparametrar {
        explicit Ytparametrar(TvinneProcessor& p);
        using Varde = std::atomic<float>*;
        std::array<Varde, kSteg> on{}, k{};
        Varde mode, reset, vaxelB, vaxelC, synk, range5;
        static float las(const std::atomic<float>* v) { return v == nullptr ? 0.0f : v->load(); }
    };
    const Ytparametrar yp{proc};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(TvinnePanel)
};
