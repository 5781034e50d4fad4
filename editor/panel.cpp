/*
 * Builds the front panel's controls and ties them to the processor's parameter tree. Knobs bind
 * through Knob::attach, switches and combo boxes through the two local bind helpers, and the panel
 * holds the attachments those helpers return. The order of the constructor matters: a value text
 * is set after its knob is attached, tooltips are recorded once the controls that carry them are
 * children, and ctillBox and destBoxes are bound after texter() has run. Positions are in the
 * panel's design pixels, since the editor scales the panel with a transform. The destructor
 * detaches the look-and-feel and the cached picture while the members they depend on still exist.
 */
#include "editor/panel.h"

#include "editor/fokus.h"
#include "editor/palett.h"
#include "editor/vardetexter.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// Tooltips as the controls are built, in Swedish; the word list carries them into English.
constexpr const char* kTipsMidi = "TRIG OUT som MIDI: steget skickar en egen ton (TRIG-TON + steget) på TRIG-KANAL. "
                                  "Bra till en trummaskin.";
constexpr const char* kTipsSteg = "STEG PÅ/AV: tänt = steget spelar. Släck det för att tysta steget medan sekvensen "
                                  "går. Spänningen stegar ändå vidare.";
constexpr const char* kTipsKall = "KALLSTART: tonhöjden varierar vid start. Effekten avtar med tiden.";
constexpr const char* kTipsKryp = "KRYP: rattarna kryper lite för varje varv, som slitna potentiometrar. Mönstret "
                                  "lever utan att du rör det. HEM drar tillbaka allt.";
constexpr const char* kTipsVaxelB = "VÄXEL: släpp rad B från A. LÅST = som originalet. Med ett annat förhållande och "
                                    "en egen LÄNGD rör sig mönstret mot takten.";
constexpr const char* kTipsVaxelC = "VÄXEL: släpp rad C från A. LÅST = som originalet. Med ett annat förhållande och "
                                    "en egen LÄNGD rör sig mönstret mot takten.";
constexpr const char* kTipsSlap = "SLÄP PÅ/AV: av = allt rakt på rutnätet, som originalet. På = SLÄP-raden flyttar "
                                  "stegen lite efter.";
constexpr const char* kTipsTid = "TID PÅ/AV: egen längd på varje steg, från halva till dubbla. Av = alla steg lika "
                                 "långa, som originalet.";
constexpr const char* kTipsLas = "LÅS TAKT: varvet blir lika långt som utan TID, bara stegen inuti skevas. Av = "
                                 "varvet glider mot takten.";
constexpr const char* kTipsHem = "HEM: allt som krupit går tillbaka till där rattarna står.";
constexpr const char* kTipsStartStop = "START/STOP: kör sekvensen i klockans takt. Ett tryck till stoppar och "
                                       "nollställer (läge b, c, e, f).";
constexpr const char* kTipsStep = "STEP: ett steg framåt per tryck. Fungerar i alla lägen.";
constexpr const char* kTipsCtill = "Klockan styrs av vald utgång, begränsad till 0–5 V.";
constexpr const char* kTipsSlump = "SLUMP: nytt mönster i alla rader. Tonerna tas ur en technoskala, så det låter "
                                   "musik direkt.";

// The option switches of the clock and the outputs: identifier and tooltip.
struct Omkopplare {
    // Handed to bind() as it stands; an identifier the tree does not know leaves the switch
    // clickable but unbound.
    const char* id;
    // Holds UTF-8 bytes; vaxla() decodes them through u8().
    const char* tips;
};
// Pairs by index with the lagen array in the constructor: row 2, "vard", goes to vardSwitch.
// Reordering one without the other gives a switch another switch's parameter and tooltip.
constexpr Omkopplare kLagen[5] = {
    {"synk", "SYNK PÅ: klockan följer DAW:ens tempo och SPEED väljer steglängd. AV: fri klocka i Hz, som "
             "originalet."},
    {"range5", "RANGE: ±1 V (en oktav åt varje håll) eller ±5 V för kanal A och B."},
    {"vard", "FÖLJ DAW: sekvensen startar och stoppar med DAW:ens play."},
    {"midisteg", "MIDI STEG: varje MIDI-ton in flyttar sekvensen ett steg, som STEP-ingången på originalet."},
    {"nav", "NAV: följ låtmotorn i DRUV, SPRALM eller BORSTAHOLMEN. TVINNE tystnar i intro och break."},
};
// Pairs by index with the utgangar array in the constructor, in the same way: row 2, "gateC", goes
// to gateCSwitch.
constexpr Omkopplare kUtgangar[4] = {
    {"keyboard", "KEY: MIDI 60 = grundton. Andra toner transponerar nästa steg."},
    {"multi", "M.TRIG: samma ton på varje aktivt steg, med DUTY på TRIG-kanalen."},
    {"gateC", "C DUTY: C återgår till noll efter pulsen för CC och bend."},
    {"fine", "A+B FINE: dela B med 12 i mixern för finjustering."},
};

// A String made straight from a char pointer takes the bytes as plain ASCII, so Ä, Ö, × or ÷,
// which are several bytes in UTF-8, would come out as wrong characters.
String u8(const char* s) { return String::fromUTF8(s); }

void namnge(Component& c, const char* namn) { c.setComponentID(namn); }
// The number is the zero-based array index, while parameter identifiers count from one: the knob
// with ID "knobsA0" is bound to parameter "a1".
void namnge(Component& c, const char* namn, int n) { c.setComponentID(namn + String(n)); }

// The attachment sets the button from the parameter at once and then listens to both, so it must
// go before either of them does. The caller has to keep the returned pointer: dropping it ends the
// binding. An unknown identifier gives null, and the button stays unbound.
std::unique_ptr<ButtonParameterAttachment> bind(AudioProcessorValueTreeState& tree, const String& id, Button& b)
{
    if (auto* p = tree.getParameter(id))
        return std::make_unique<ButtonParameterAttachment>(*p, b, tree.undoManager);
    return nullptr;
}

// The attachment picks an item by its position among the items the box holds, scaled from the
// parameter's normalised value, so the box must be filled before this is called. The lifetime rule
// and the null result are as for buttons.
std::unique_ptr<ComboBoxParameterAttachment> bind(AudioProcessorValueTreeState& tree, const String& id, ComboBox& b)
{
    if (auto* p = tree.getParameter(id))
        return std::make_unique<ComboBoxParameterAttachment>(*p, b, tree.undoManager);
    return nullptr;
}

void vaxla(TextButton& b, const char* tips)
{
    // The button attachment writes the button's toggle state to the parameter when it is clicked.
    // Without this call a click would leave that state as it was, and the parameter would not
    // change.
    b.setClickingTogglesState(true);
    b.setTooltip(u8(tips));
}

} // namespace

TvinnePanel::TvinnePanel(TvinneProcessor& processor) : proc(processor), deepPanel(processor)
{
    auto& tree = proc.apvts;
    // Component IDs are the member names, so a layout table and the tests find every child.
    namnge(deepPanel, "deepPanel");
    namnge(enkelDjupButton, "enkelDjupButton");
    namnge(panikButton, "panikButton");
    namnge(bankButton, "bankButton");
    for (int n = 0; n < kSteg; ++n) {
        namnge(knobsA[size_t(n)], "knobsA", n);
        namnge(knobsB[size_t(n)], "knobsB", n);
        namnge(knobsC[size_t(n)], "knobsC", n);
        namnge(knobsSlap[size_t(n)], "knobsSlap", n);
        namnge(knobsTid[size_t(n)], "knobsTid", n);
        namnge(midiSwitches[size_t(n)], "midiSwitches", n);
        namnge(stepSwitches[size_t(n)], "stepSwitches", n);
    }
    // Only the first pair spells out its type; the list's element type is deduced from it and the
    // other braces convert to it. Component* is the base that these differing member classes
    // share.
    for (auto [c, namn] : {std::pair<Component*, const char*>{&slapSwitch, "slapSwitch"}, {&tidSwitch, "tidSwitch"},
                          {&lasSwitch, "lasSwitch"}, {&hemButton, "hemButton"}, {&speedKnob, "speedKnob"},
                          {&modeKnob, "modeKnob"}, {&portAKnob, "portAKnob"}, {&portBKnob, "portBKnob"},
                          {&dutyKnob, "dutyKnob"}, {&linKnob, "linKnob"}, {&x2Knob, "x2Knob"}, {&d2Knob, "d2Knob"},
                          {&grundKnob, "grundKnob"}, {&kanalKnob, "kanalKnob"}, {&trignotKnob, "trignotKnob"},
                          {&trigkanalKnob, "trigkanalKnob"}, {&kallKnob, "kallKnob"}, {&krypKnob, "krypKnob"},
                          {&presetBox, "presetBox"}, {&prevButton, "prevButton"}, {&nextButton, "nextButton"},
                          {&slumpA, "slumpA"}, {&slumpB, "slumpB"}, {&slumpC, "slumpC"}, {&slumpSlap, "slumpSlap"},
                          {&slumpTid, "slumpTid"}, {&slumpAllt, "slumpAllt"}, {&vaxelBKnob, "vaxelBKnob"},
                          {&langdBKnob, "langdBKnob"}, {&vaxelCKnob, "vaxelCKnob"}, {&langdCKnob, "langdCKnob"},
                          {&clockSourceBox, "clockSourceBox"}, {&resetButton, "resetButton"},
                          {&startStopButton, "startStopButton"}, {&stepButton, "stepButton"},
                          {&synkSwitch, "synkSwitch"}, {&range5Switch, "range5Switch"}, {&vardSwitch, "vardSwitch"},
                          {&midistegSwitch, "midistegSwitch"}, {&navSwitch, "navSwitch"},
                          {&pulseNoteKnob, "pulseNoteKnob"}, {&clockDepthKnob, "clockDepthKnob"},
                          {&keyboardSwitch, "keyboardSwitch"}, {&multiSwitch, "multiSwitch"},
                          {&gateCSwitch, "gateCSwitch"}, {&fineSwitch, "fineSwitch"}, {&ctillBox, "ctillBox"},
                          {&languageButton, "languageButton"}, {&aboutOverlay, "aboutOverlay"},
                          {&tooltipWindow, "tooltipWindow"}})
        c->setComponentID(namn);
    for (int u = 0; u < 4; ++u) {
        namnge(ccKnobs[size_t(u)], "ccKnobs", u);
        namnge(destBoxes[size_t(u)], "destBoxes", u);
    }
    languageButton.setTooltip("Svenska / English");
    languageButton.setMouseCursor(MouseCursor::PointingHandCursor);

    // Children without a look-and-feel of their own use their parent's, so this one call reaches
    // the controls added below. The panel keeps only a reference to lnf, which is why the
    // destructor clears it again.
    setLookAndFeel(&lnf);
    sprak::laddaInstallning();

    // Reads the parameter on each call instead of capturing its value, so the volt texts of rows A
    // and B follow the RANGE switch. When the text changes, the knob's cached image sees it and is
    // drawn again.
    const auto range5 = [this] { return vardetext::pa(proc.apvts, "range5"); };
    for (int n = 0; n < kSteg; ++n) {
        const auto i = size_t(n);
        // One-based, as in the identifiers: n = 0 gives "a1", "slap1", "t1" and "on1".
        const String steg(n + 1);
        // The empty caption leaves only the value text in the strip under the slider.
        knobsA[i].attach(tree, "a" + steg, {});
        knobsB[i].attach(tree, "b" + steg, {});
        knobsC[i].attach(tree, "c" + steg, {});
        // Must come after attach(): the slider attachment installs a text function of its own,
        // taken from the parameter, and would overwrite one set earlier. The same order holds for
        // the other knobs below.
        knobsA[i].slider.textFromValueFunction = [range5](double v) { return vardetext::spanning(v, true, range5()); };
        knobsB[i].slider.textFromValueFunction = [range5](double v) { return vardetext::spanning(v, true, range5()); };
        // Row C passes a fixed false where A and B pass range5(), so its text does not depend on
        // the RANGE switch.
        knobsC[i].slider.textFromValueFunction = [](double v) { return vardetext::spanning(v, false, false); };
        // Row A sets no fill colour here and keeps the one the look-and-feel gives.
        knobsB[i].slider.setColour(Slider::rotarySliderFillColourId, VrenColours::cold);
        knobsC[i].slider.setColour(Slider::rotarySliderFillColourId, VrenColours::concrete);
        knobsSlap[i].attach(tree, "slap" + steg, {});
        knobsSlap[i].slider.textFromValueFunction = [](double v) { return vardetext::slap(v); };
        knobsSlap[i].slider.setColour(Slider::rotarySliderFillColourId, VrenColours::sodiumDk);
        knobsTid[i].attach(tree, "tid" + steg, {});
        knobsTid[i].slider.textFromValueFunction = [](double v) { return vardetext::tid(v); };
        knobsTid[i].slider.setColour(Slider::rotarySliderFillColourId, VrenColours::cold);
        for (Knob* k : {&knobsA[i], &knobsB[i], &knobsC[i], &knobsSlap[i], &knobsTid[i]})
            addAndMakeVisible(*k);

        midiSwitches[i].setButtonText("MIDI");
        vaxla(midiSwitches[i], kTipsMidi);
        addAndMakeVisible(midiSwitches[i]);
        midiSwitchAttachments[i] = bind(tree, "t" + steg, midiSwitches[i]);
        stepSwitches[i].setButtonText(steg);
        vaxla(stepSwitches[i], kTipsSteg);
        addAndMakeVisible(stepSwitches[i]);
        stepSwitchAttachments[i] = bind(tree, "on" + steg, stepSwitches[i]);
    }

    speedKnob.attach(tree, "speed", "SPEED");
    // The same slider value reads differently with SYNK on and off, so the switch is looked up
    // each time the text is made.
    speedKnob.slider.textFromValueFunction = [this](double v) {
        return vardetext::speed(v, vardetext::pa(proc.apvts, "synk"));
    };
    modeKnob.attach(tree, "mode", "MODE");
    modeKnob.slider.textFromValueFunction = [](double v) { return vardetext::mode(v); };
    // The port and duty knobs set no text function and show the parameter's own text, which the
    // attachment supplies.
    portAKnob.attach(tree, "portA", "PORT-A");
    portBKnob.attach(tree, "portB", "PORT-B");
    dutyKnob.attach(tree, "duty", "DUTY");
    linKnob.attach(tree, "lin", "LIN IN");
    x2Knob.attach(tree, "x2", u8("×2 / V"));
    d2Knob.attach(tree, "d2", u8("÷2 / V"));
    for (Knob* k : {&linKnob, &x2Knob, &d2Knob})
        k->slider.textFromValueFunction = [](double v) { return vardetext::cv(v); };
    grundKnob.attach(tree, "grund", "GRUNDTON");
    grundKnob.slider.textFromValueFunction = [](double v) { return vardetext::ton(v); };
    kanalKnob.attach(tree, "kanal", "KANAL");
    trignotKnob.attach(tree, "trignot", "TRIG-TON");
    trignotKnob.slider.textFromValueFunction = [](double v) { return vardetext::ton(v); };
    trigkanalKnob.attach(tree, "trigkanal", "TRIG-KANAL");
    kallKnob.attach(tree, "kall", "KALLSTART");
    krypKnob.attach(tree, "kryp", "KRYP");
    // The tooltip goes on the inner slider because Knob is a plain Component and cannot hold one;
    // the slider also covers the part of the knob the pointer works on. The recording loop further
    // down therefore looks at grandchildren too.
    krypKnob.slider.setTooltip(u8(kTipsKryp));
    vaxelBKnob.attach(tree, "vaxelB", u8("VÄXEL B"));
    vaxelCKnob.attach(tree, "vaxelC", u8("VÄXEL C"));
    langdBKnob.attach(tree, "langdB", u8("LÄNGD B"));
    langdCKnob.attach(tree, "langdC", u8("LÄNGD C"));
    for (Knob* k : {&vaxelBKnob, &vaxelCKnob})
        k->slider.textFromValueFunction = [](double v) { return vardetext::vaxel(v); };
    vaxelBKnob.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::cold);
    vaxelCKnob.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::concrete);
    langdBKnob.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::cold);
    langdCKnob.slider.setColour(Slider::rotarySliderFillColourId, VrenColours::concrete);
    kallKnob.slider.setTooltip(u8(kTipsKall));
    vaxelBKnob.slider.setTooltip(u8(kTipsVaxelB));
    vaxelCKnob.slider.setTooltip(u8(kTipsVaxelC));
    constexpr const char* kCcNamn[4] = {"A CC", "B CC", "C CC", "A+B CC"};
    // Identifier suffixes, in step with the captions above: u = 3 makes "ccAB" with the caption
    // "A+B CC".
    constexpr const char* kUt[4] = {"A", "B", "C", "AB"};
    for (int u = 0; u < 4; ++u)
        ccKnobs[size_t(u)].attach(tree, "cc" + String(kUt[u]), kCcNamn[u]);

    for (Knob* k : {&speedKnob, &modeKnob, &portAKnob, &portBKnob, &dutyKnob, &linKnob, &x2Knob, &d2Knob, &grundKnob,
                    &kanalKnob, &trignotKnob, &trigkanalKnob, &kallKnob, &krypKnob, &vaxelBKnob, &vaxelCKnob,
                    &langdBKnob, &langdCKnob, &ccKnobs[0], &ccKnobs[1], &ccKnobs[2], &ccKnobs[3]})
        addAndMakeVisible(*k);
    addAndMakeVisible(resetButton);

    startStopButton.setTooltip(u8(kTipsStartStop));
    stepButton.setTooltip(u8(kTipsStep));
    addAndMakeVisible(startStopButton);
    addAndMakeVisible(stepButton);

    TextButton* lagen[5] = {&synkSwitch, &range5Switch, &vardSwitch, &midistegSwitch, &navSwitch};
    for (int k = 0; k < 5; ++k) {
        vaxla(*lagen[k], kLagen[k].tips);
        addAndMakeVisible(*lagen[k]);
        modeSwitchAttachments[size_t(k)] = bind(tree, kLagen[k].id, *lagen[k]);
    }
    TextButton* utgangar[4] = {&keyboardSwitch, &multiSwitch, &gateCSwitch, &fineSwitch};
    for (int k = 0; k < 4; ++k) {
        vaxla(*utgangar[k], kUtgangar[k].tips);
        addAndMakeVisible(*utgangar[k]);
        outputSwitchAttachments[size_t(k)] = bind(tree, kUtgangar[k].id, *utgangar[k]);
    }
    keyboardSwitch.setButtonText("KEY");
    multiSwitch.setButtonText("M.TRIG");
    gateCSwitch.setButtonText("C DUTY");
    fineSwitch.setButtonText("A+B FINE");

    pulseNoteKnob.attach(tree, "pulseNote", "M.TRIG");
    clockDepthKnob.attach(tree, "clockDepth", "CV %");
    addAndMakeVisible(pulseNoteKnob);
    addAndMakeVisible(clockDepthKnob);
    addAndMakeVisible(clockSourceBox);
    // Filled before the binding below, which needs the item count: with four items a normalised
    // value of 2/3 gives round(2/3 × 3) = 2, the third item, B OUT. Item ids start at 1 because a
    // combo box uses 0 for no selection.
    clockSourceBox.addItemList({"C OUT", "A OUT", "B OUT", "A+B OUT"}, 1);
    clockSourceAttachment = bind(tree, "clockSource", clockSourceBox);

    addAndMakeVisible(ctillBox);
    ctillBox.setTooltip(u8(kTipsCtill));
    for (auto& b : destBoxes)
        addAndMakeVisible(b);

    slapSwitch.setButtonText(u8("SLÄP"));
    vaxla(slapSwitch, kTipsSlap);
    addAndMakeVisible(slapSwitch);
    // The switch has its own parameter, "slapPa"; "slap1" and onwards belong to the step knobs.
    // "tidPa" and "tid1" divide the same way.
    slapSwitchAttachment = bind(tree, "slapPa", slapSwitch);
    tidSwitch.setButtonText("TID");
    vaxla(tidSwitch, kTipsTid);
    lasSwitch.setButtonText(u8("LÅS"));
    vaxla(lasSwitch, kTipsLas);
    hemButton.setButtonText("HEM");
    hemButton.setTooltip(u8(kTipsHem));
    addAndMakeVisible(tidSwitch);
    addAndMakeVisible(lasSwitch);
    addAndMakeVisible(hemButton);
    tidSwitchAttachment = bind(tree, "tidPa", tidSwitch);
    lasSwitchAttachment = bind(tree, "tidLas", lasSwitch);

    startStopButton.setButtonText("START / STOP");
    stepButton.setButtonText("STEP");
    synkSwitch.setButtonText("SYNK");
    range5Switch.setButtonText("RANGE 5V");
    vardSwitch.setButtonText(u8("FÖLJ DAW"));
    midistegSwitch.setButtonText("MIDI STEG");
    navSwitch.setButtonText("NAV");

    addAndMakeVisible(presetBox);
    // Only a display text for the state without a selection; it is not an item of the box.
    presetBox.setTextWhenNothingSelected("INIT");

    slumpSlap.setButtonText(u8("SLÄP"));
    slumpAllt.setButtonText("ALLT");
    slumpTid.setButtonText("TID");
    slumpAllt.setColour(TextButton::buttonColourId, VrenColours::sodiumDk);
    slumpAllt.setTooltip(u8(kTipsSlump));
    for (Button* b : {&prevButton, &nextButton, &slumpA, &slumpB, &slumpC, &slumpSlap, &slumpTid, &slumpAllt})
        addAndMakeVisible(*b);

    addAndMakeVisible(languageButton);

    // Recorded once, so every language pass starts again from the Swedish.
    for (auto* barn : getChildren()) {
        // Component itself has no tooltip, hence the cast; empty tooltips are skipped. The loop
        // sees only what is a child with its tooltip set by now, so a control added further down
        // is not recorded here.
        if (auto* t = dynamic_cast<SettableTooltipClient*>(barn); t != nullptr && t->getTooltip().isNotEmpty()) {
            sourceTooltips[t] = t->getTooltip();
            // The key t points to the tooltip base of the object, not to a Component, so the
            // component is stored separately under the same key.
            tooltipLiv[t] = barn;
        }
        // One level down lie the sliders inside the knobs, such as krypKnob.slider with its own
        // tooltip.
        for (auto* barnbarn : barn->getChildren())
            if (auto* t = dynamic_cast<SettableTooltipClient*>(barnbarn); t != nullptr && t->getTooltip().isNotEmpty()) {
                sourceTooltips[t] = t->getTooltip();
                tooltipLiv[t] = barnbarn;
            }
    }

    texter();

    // Bound only now because the attachment chooses among the items present at this moment, and
    // the lines above have added none to ctillBox or destBoxes, unlike clockSourceBox.
    ctillAttachment = bind(tree, "ctill", ctillBox);
    // Same output order as kUt, so destBoxes[3] and ccKnobs[3] both belong to "AB".
    constexpr const char* kDest[4] = {"destA", "destB", "destC", "destAB"};
    for (int u = 0; u < 4; ++u)
        destAttachments[size_t(u)] = bind(tree, kDest[u], destBoxes[size_t(u)]);

    // Added hidden; while it is visible, mouseDown() ignores clicks on the patch field.
    addChildComponent(deepPanel);
    // Starts at y = 50, below the header buttons, which end at 9 + 32 = 41, so those stay in reach
    // while the deep panel is open.
    deepPanel.setBounds(0, 50, 1290, 730);

    addAndMakeVisible(panikButton);
    panikButton.setBounds(904, 9, 150, 32);
    panikButton.setColour(TextButton::buttonColourId, Colour(0xff9b3320));
    // The openers of the deep panel and the user bank share the header with PANIK.
    addAndMakeVisible(enkelDjupButton);
    // The three header buttons stand side by side with gaps of 6: 798 to 898, 904 to 1054 and 1060
    // to 1120. Widening one means moving its neighbour.
    enkelDjupButton.setBounds(798, 9, 100, 32);
    addAndMakeVisible(bankButton);
    bankButton.setBounds(1060, 9, 60, 32);
    aktioner();

    // Hidden until mouseDown() gets a click in aboutArea. It is added before the focus call below,
    // which works on the tree as it stands at that moment.
    addChildComponent(aboutOverlay);
    // A click plays the panel and leaves the keyboard with the host.
    fokus::ingenKlickfokus(*this);

    // Calls resized() at once if the size changes, so the children must be in place by now. The
    // editor later sets these same bounds and changes only the transform, which keeps the fixed
    // coordinates above valid at any window size.
    setSize(kBredd, kHojd);
    // The face covers the whole panel, so nothing behind it need be drawn.
    setOpaque(true);
    skarmbild();
    // A callback every 33 ms, about 30 a second.
    startTimer(33);
}

// Members are destroyed only after this body has run, so both calls still work on a complete
// panel. The component owns its cached image, and setting null deletes it.
TvinnePanel::~TvinnePanel()
{
    // No child may refer to the look-and-feel while the members go, the look-and-feel among them.
    setLookAndFeel(nullptr);
    // The screen picture reads the panel's flags; the children that go next repaint it.
    setCachedComponentImage(nullptr);
}
