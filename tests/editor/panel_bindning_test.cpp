// The front panel's bindings: every control changes its own parameter and nothing else, follows
// the host, and shows the parameter's value from the moment it is built.

#include <set>

#include "editor/palett.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// The kind decides how a test operates and reads a control, and which type the stored component
// pointer is cast back to.
enum class Slag { Ratt, Knapp, Lista };

// slag must match the real type behind c, because the tests use static_cast without a check.
// bunden records whether the attachment existed when the list was made, so that a missing one is
// reported by identifier.
struct Bunden {
    Slag slag;
    Component* c;
    String id;
    bool bunden;
};

// Every bound control of the panel with the identifier it must drive.
std::vector<Bunden> bundna(TvinnePanel& p)
{
    std::vector<Bunden> v;
    // A Knob carries its own attachment, whereas buttons and boxes have theirs in separate members
    // of the panel. Those are therefore passed in beside the control, and a wrong pairing here
    // would hide a missing binding.
    auto ratt = [&](Knob& k, const String& id) { v.push_back({Slag::Ratt, &k, id, k.attachment != nullptr}); };
    auto knapp = [&](Button& b, const String& id, const auto& a) { v.push_back({Slag::Knapp, &b, id, a != nullptr}); };
    auto lista = [&](ComboBox& b, const String& id, const auto& a) { v.push_back({Slag::Lista, &b, id, a != nullptr}); };
    // Seven controls for each of twelve steps give 84 entries. With 24 single knobs, 12 switches
    // and 6 lists that makes the 126 the first test counts.
    for (int n = 0; n < 12; ++n) {
        const String s(n + 1);
        const auto i = size_t(n);
        ratt(p.knobsA[i], "a" + s);
        ratt(p.knobsB[i], "b" + s);
        ratt(p.knobsC[i], "c" + s);
        ratt(p.knobsSlap[i], "slap" + s);
        ratt(p.knobsTid[i], "tid" + s);
        knapp(p.midiSwitches[i], "t" + s, p.midiSwitchAttachments[i]);
        knapp(p.stepSwitches[i], "on" + s, p.stepSwitchAttachments[i]);
    }
    const std::pair<Knob*, const char*> rattar[] = {
        {&p.speedKnob, "speed"},     {&p.modeKnob, "mode"},           {&p.portAKnob, "portA"},
        {&p.portBKnob, "portB"},     {&p.dutyKnob, "duty"},           {&p.linKnob, "lin"},
        {&p.x2Knob, "x2"},           {&p.d2Knob, "d2"},               {&p.grundKnob, "grund"},
        {&p.kanalKnob, "kanal"},     {&p.trignotKnob, "trignot"},     {&p.trigkanalKnob, "trigkanal"},
        {&p.kallKnob, "kall"},       {&p.krypKnob, "kryp"},           {&p.vaxelBKnob, "vaxelB"},
        {&p.vaxelCKnob, "vaxelC"},   {&p.langdBKnob, "langdB"},       {&p.langdCKnob, "langdC"},
        {&p.ccKnobs[0], "ccA"},      {&p.ccKnobs[1], "ccB"},          {&p.ccKnobs[2], "ccC"},
        {&p.ccKnobs[3], "ccAB"},     {&p.pulseNoteKnob, "pulseNote"}, {&p.clockDepthKnob, "clockDepth"}};
    for (auto [k, id] : rattar)
        ratt(*k, id);
    knapp(p.slapSwitch, "slapPa", p.slapSwitchAttachment);
    knapp(p.tidSwitch, "tidPa", p.tidSwitchAttachment);
    knapp(p.lasSwitch, "tidLas", p.lasSwitchAttachment);
    // The position in this array is also the index into modeSwitchAttachments, so controls,
    // identifiers and attachments must keep the same order. The output switches and destination
    // lists below work the same way.
    TextButton* lagen[] = {&p.synkSwitch, &p.range5Switch, &p.vardSwitch, &p.midistegSwitch, &p.navSwitch};
    const char* lagenId[] = {"synk", "range5", "vard", "midisteg", "nav"};
    for (int k = 0; k < 5; ++k)
        knapp(*lagen[k], lagenId[k], p.modeSwitchAttachments[size_t(k)]);
    TextButton* ut[] = {&p.keyboardSwitch, &p.multiSwitch, &p.gateCSwitch, &p.fineSwitch};
    const char* utId[] = {"keyboard", "multi", "gateC", "fine"};
    for (int k = 0; k < 4; ++k)
        knapp(*ut[k], utId[k], p.outputSwitchAttachments[size_t(k)]);
    lista(p.clockSourceBox, "clockSource", p.clockSourceAttachment);
    lista(p.ctillBox, "ctill", p.ctillAttachment);
    const char* dest[] = {"destA", "destB", "destC", "destAB"};
    for (int u = 0; u < 4; ++u)
        lista(p.destBoxes[size_t(u)], dest[u], p.destAttachments[size_t(u)]);
    return v;
}

// The parameters whose value differs between two snapshots, by identifier.
std::vector<String> andrade(TvinneProcessor& proc, const std::vector<float>& fore, const std::vector<float>& efter)
{
    // Position i in a snapshot is taken as parameter i of the processor, so both snapshots must
    // follow the order of getParameters. Values are compared exactly, and even the smallest side
    // effect on another parameter shows.
    std::vector<String> v;
    const auto& ps = proc.getParameters();
    for (size_t i = 0; i < fore.size(); ++i)
        if (fore[i] != efter[i])
            v.push_back(dynamic_cast<RangedAudioParameter*>(ps[int(i)])->paramID);
    return v;
}

} // namespace

// The controls are operated one after another on the same panel without resetting. Each is thus
// tried from the state its predecessors left, and the snapshot is taken anew before each one.
TEST(PanelBindning, EveryControlChangesExactlyItsOwnParameter)
{
    panelprov::Prov prov;
    auto& panel = prov.bygg();
    const auto lista = bundna(panel);
    std::set<String> ids;
    for (const auto& b : lista) {
        EXPECT_TRUE(b.bunden) << b.id;
        ids.insert(b.id);
    }
    // Equal sizes of list and set mean that no identifier occurs twice. A control added to the
    // panel must be added to bundna and to both numbers.
    EXPECT_EQ(lista.size(), 126u);
    EXPECT_EQ(ids.size(), 126u);

    for (const auto& b : lista) {
        const auto fore = prov.alla();
        switch (b.slag) {
        case Slag::Ratt: {
            auto& s = static_cast<Knob*>(b.c)->slider;
            // Goes to the maximum, or to the minimum when it already stands there. The value
            // therefore changes whatever the default, and the synchronous notification carries it
            // to the parameter before the comparison.
            s.setValue(s.getValue() == s.getMaximum() ? s.getMinimum() : s.getMaximum(), sendNotificationSync);
            break;
        }
        case Slag::Knapp: {
            auto* k = static_cast<Button*>(b.c);
            const bool var = k->getToggleState();
            // A click as the framework delivers it: posted, then taken from the message loop.
            k->triggerClick();
            // Stops as soon as the state flips, or after 200 turns. A button that does not respond
            // then fails the expectation below and the test goes on.
            for (int i = 0; i < 200 && k->getToggleState() == var; ++i)
                bild::pumpa(2);
            EXPECT_NE(k->getToggleState(), var) << b.id;
            break;
        }
        case Slag::Lista: {
            auto* l = static_cast<ComboBox*>(b.c);
            // Steps to the next item and wraps, with identifiers running from 1: in a list of
            // five, 2 becomes 3 and 5 becomes 1.
            l->setSelectedId(l->getSelectedId() % l->getNumItems() + 1, sendNotificationSync);
            break;
        }
        }
        const auto diff = andrade(*prov.proc, fore, prov.alla());
        // An assertion rather than an expectation, because diff[0] is read next and an empty
        // result would be read out of bounds.
        ASSERT_EQ(diff.size(), 1u) << b.id;
        EXPECT_EQ(diff[0], b.id);
    }
}

TEST(PanelBindning, AHostChangeMovesTheControl)
{
    panelprov::Prov prov;
    auto& panel = prov.bygg();
    for (const auto& b : bundna(panel)) {
        auto& p = prov.param(b.id);
        const int steg = p.getNumSteps();
        // Somewhere inside the range, away from the current value, on a step of the parameter.
        float ny = p.getValue() < 0.5f ? 1.0f : 0.0f;
        // With 16 steps this gives 5/15, exactly the sixth step. The upper bound keeps out
        // continuous parameters, which report a huge number of steps; they take 0.8 or 0.2
        // instead.
        if (b.slag == Slag::Ratt && steg > 2 && steg < 1000)
            ny = float(steg / 3) / float(steg - 1);
        else if (b.slag == Slag::Ratt)
            ny = p.getValue() < 0.5f ? 0.8f : 0.2f;
        // The control is read straight after this call without turning the message loop, so the
        // change has to reach it synchronously.
        p.setValueNotifyingHost(ny);
        // Read back from the parameter instead of computed from ny, so that any snapping to a step
        // is included. The result is in the parameter's own units, which are also the slider's.
        const float enheter = p.convertFrom0to1(p.getValue());
        switch (b.slag) {
        case Slag::Ratt:
            EXPECT_NEAR(static_cast<Knob*>(b.c)->slider.getValue(), enheter, 1e-4) << b.id;
            break;
        case Slag::Knapp:
            EXPECT_EQ(static_cast<Button*>(b.c)->getToggleState(), enheter > 0.5f) << b.id;
            break;
        case Slag::Lista:
            // Choices count from 0 and item identifiers from 1, so choice 2 must show as item 3.
            EXPECT_EQ(static_cast<ComboBox*>(b.c)->getSelectedId(), int(enheter) + 1) << b.id;
            break;
        }
    }
}

TEST(PanelBindning, ListsShowTheirChoiceFromTheStartAndProgramBoxTheProgram)
{
    panelprov::Prov prov;
    // Set before the panel is built: the boxes have to fetch their values on construction, as no
    // later change will tell them. destB is 0, which checks that the first choice is shown as item
    // 1 and not as an empty box.
    prov.satt("clockSource", 2);
    prov.satt("ctill", 3);
    const float dest[4] = {4, 0, 2, 3};
    const char* destId[4] = {"destA", "destB", "destC", "destAB"};
    for (int u = 0; u < 4; ++u)
        prov.satt(destId[u], dest[u]);
    auto& panel = prov.bygg();
    EXPECT_EQ(panel.clockSourceBox.getSelectedId(), 3);
    EXPECT_EQ(panel.ctillBox.getSelectedId(), 4);
    for (int u = 0; u < 4; ++u)
        EXPECT_EQ(panel.destBoxes[size_t(u)].getSelectedId(), int(dest[u]) + 1) << u;
    // Nothing applied yet: the program box selects nothing and reads INIT.
    EXPECT_EQ(panel.presetBox.getSelectedId(), 0);
    EXPECT_EQ(panel.presetBox.getText(), "");
    EXPECT_EQ(panel.presetBox.getTextWhenNothingSelected(), "INIT");

    // Built again after a program was applied: the box shows it, and selecting it applied nothing.
    prov.panel.reset();
    // Applied while no panel exists, so the new one can learn of it just from the processor's
    // state. The snapshot that follows shows whether filling in the box wrote anything back.
    prov.proc->applyPreset(4);
    const auto fore = prov.alla();
    auto& p2 = prov.bygg();
    EXPECT_EQ(p2.presetBox.getSelectedId(), 5);
    EXPECT_EQ(prov.proc->currentProgram.load(), 4);
    EXPECT_EQ(prov.alla(), fore);
}

TEST(PanelBindning, StartStopDoesNotToggleAndShowsTheMotorOnTheRefresh)
{
    panelprov::Prov prov;
    auto& panel = prov.bygg();
    // Were the button to toggle by itself, a click would show a running state the motor might not
    // have. The light follows uiRunning instead.
    EXPECT_FALSE(panel.startStopButton.getClickingTogglesState());
    EXPECT_FALSE(panel.startStopButton.getToggleState());
    prov.proc->uiRunning = true;
    // Called directly, so the test need not wait for the timer. The check at the end shows that
    // the timer runs by itself, every 33 ms or about thirty times a second.
    panel.timerCallback();
    EXPECT_TRUE(panel.startStopButton.getToggleState());
    prov.proc->uiRunning = false;
    panel.timerCallback();
    EXPECT_FALSE(panel.startStopButton.getToggleState());
    EXPECT_TRUE(panel.isTimerRunning());
    EXPECT_EQ(panel.getTimerInterval(), 33);
}

TEST(PanelBindning, KnobsDrawTheirRowColourAndShowTheirValueText)
{
    // One of the expected texts, LÅST, is Swedish, so the language is fixed before the panel is
    // built.
    const bild::Sprak sv(false);
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto fyllning = [](Knob& k) { return k.slider.findColour(Slider::rotarySliderFillColourId); };
    for (int n = 0; n < 12; ++n) {
        const auto i = size_t(n);
        EXPECT_EQ(fyllning(p.knobsA[i]), VrenColours::sodium);
        EXPECT_EQ(fyllning(p.knobsB[i]), VrenColours::cold);
        EXPECT_EQ(fyllning(p.knobsC[i]), VrenColours::concrete);
        EXPECT_EQ(fyllning(p.knobsSlap[i]), VrenColours::sodiumDk);
        EXPECT_EQ(fyllning(p.knobsTid[i]), VrenColours::cold);
        EXPECT_TRUE(p.knobsA[i].label.isEmpty());
        EXPECT_EQ(p.stepSwitches[i].getButtonText(), String(n + 1));
        EXPECT_EQ(p.midiSwitches[i].getButtonText(), "MIDI");
    }
    EXPECT_EQ(fyllning(p.vaxelBKnob), VrenColours::cold);
    EXPECT_EQ(fyllning(p.langdCKnob), VrenColours::concrete);
    EXPECT_EQ(fyllning(p.speedKnob), VrenColours::sodium);
    EXPECT_EQ(p.x2Knob.label, String::fromUTF8("×2 / V"));
    EXPECT_EQ(p.ccKnobs[3].label, "A+B CC");

    // (knob, value, text): the panel's own texts where it has one, the parameter's elsewhere.
    prov.satt("range5", 1);
    prov.satt("synk", 1);
    // The middle number is in the slider's units, not normalised: modeKnob takes 4.0 for "e", and
    // grundKnob takes note 62 for D3, two semitones above the 60 that trignotKnob shows as C3.
    const std::tuple<Knob*, double, const char*> texter[] = {
        {&p.knobsA[0], 1.0, "+5.0 V"}, {&p.knobsB[5], 0.0, "-5.0 V"},  {&p.knobsC[2], 1.0, "5.0 V"},
        {&p.knobsSlap[0], 0.5, "22 %"}, {&p.knobsTid[11], 1.0, "2.00x"}, {&p.speedKnob, 0.5, "1/8T"},
        {&p.modeKnob, 4.0, "e"},        {&p.linKnob, 2.5, "2.5 V"},    {&p.d2Knob, 0.0, "0.0 V"},
        {&p.grundKnob, 62.0, "D3"},     {&p.trignotKnob, 60.0, "C3"},  {&p.vaxelCKnob, 0.0, "LÅST"},
        {&p.vaxelBKnob, 8.0, "2:1"}};
    // Asks the slider to format a value without moving it, so no parameter changes and the rows do
    // not affect one another.
    for (const auto& [k, v, text] : texter)
        EXPECT_EQ(k->slider.getTextFromValue(v), String::fromUTF8(text)) << k->getComponentID();
    // The parameter's own text where the panel has none.
    auto& kanal = prov.param("kanal");
    // The slider formats the channel number 5 itself, but getText expects a normalised value,
    // hence the conversion.
    EXPECT_EQ(p.kanalKnob.slider.getTextFromValue(5.0), kanal.getText(kanal.convertTo0to1(5.0f), 0));
}
