// The front panel's stored texts in both languages: captions, items, tooltips and the program
// menu, switched to English and back through the language button.

#include "presets/preset.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// Every text a component of the panel stores, under a path that names the component.
std::map<String, String> texterIPanelen(Component& c, const String& vag = {})
{
    // Sorted by key, so two snapshots of the same panel can be compared entry by entry with .at().
    std::map<String, String> m;
    for (int i = 0; i < c.getNumChildComponents(); ++i) {
        auto* b = c.getChildComponent(i);
        // The child index keeps keys apart when siblings share a component ID or have none. A
        // first child with ID "x" becomes "/x#0", and its own first child with an empty ID becomes
        // "/x#0/#0".
        const String nyckel = vag + "/" + b->getComponentID() + "#" + String(i);
        if (auto* k = dynamic_cast<Button*>(b))
            m[nyckel + " text"] = k->getButtonText();
        // Separate ifs rather than an else chain, because one component can match several casts: a
        // Button is also a SettableTooltipClient and so gets both a text and a tips entry.
        if (auto* t = dynamic_cast<SettableTooltipClient*>(b))
            m[nyckel + " tips"] = t->getTooltip();
        if (auto* l = dynamic_cast<ComboBox*>(b)) {
            // The selection is kept as an id, where 0 means that nothing is selected.
            m[nyckel + " vald"] = String(l->getSelectedId());
            // The true makes the iterator enter submenus. Entries can share an id, as submenu
            // headers do, so texts are appended with += and a bar instead of overwriting each
            // other.
            for (PopupMenu::MenuItemIterator it(*l->getRootMenu(), true); it.next();)
                m[nyckel + " item " + String(it.getItem().itemID) + " " + String(it.getItem().subMenu != nullptr ? 1 : 0)] +=
                    it.getItem().text + "|";
        }
        if (auto* l = dynamic_cast<Label*>(b))
            m[nyckel + " etikett"] = l->getText();
        // The child's own key is passed down as the prefix, so merged entries cannot collide with
        // those of another branch.
        for (auto& [k, v] : texterIPanelen(*b, nyckel))
            m[k] = v;
    }
    return m;
}

// Puts the id before each text, so a comparison fails on a renumbered or reordered item as well as
// on a wrong word.
StringArray items(ComboBox& b)
{
    StringArray s;
    for (int i = 0; i < b.getNumItems(); ++i)
        s.add(String(b.getItemId(i)) + " " + b.getItemText(i));
    return s;
}

} // namespace

TEST(PanelTexter, EnglishAndBackRestoresEveryTextAndTouchesNoParameter)
{
    panelprov::Prov prov;
    // Both boxes are set before the panel is built, and away from their first entry, so a
    // selection lost while the items are retranslated would show up below.
    prov.satt("ctill", 2);
    prov.satt("destB", 3);
    auto& p = prov.bygg();
    const auto sv = texterIPanelen(p);
    // Guards against an empty or nearly empty snapshot, with which the comparison loop at the end
    // would pass without checking much.
    ASSERT_GT(sv.size(), 250u);
    const auto varden = prov.alla();
    EXPECT_EQ(p.sourceTexts.size(), 11u);

    // Calls the handler directly, so the switch has finished when the call returns and no message
    // loop is needed.
    p.languageButton.onClick();
    ASSERT_TRUE(sprak::lage());
    const std::pair<Button*, const char*> engelska[] = {
        {&p.synkSwitch, "SYNC"},        {&p.vardSwitch, "FOLLOW DAW"}, {&p.midistegSwitch, "MIDI STEP"},
        {&p.slapSwitch, "DRAG"},        {&p.slumpSlap, "DRAG"},        {&p.tidSwitch, "TIME"},
        {&p.slumpTid, "TIME"},          {&p.lasSwitch, "LOCK"},        {&p.hemButton, "HOME"},
        {&p.slumpAllt, "ALL"},          {&p.range5Switch, "RANGE 5V"}, {&p.navSwitch, "NAV"},
        {&p.startStopButton, "START / STOP"}, {&p.stepButton, "STEP"}, {&p.resetButton, "RESET"},
        {&p.panikButton, "PANIC"},      {&p.enkelDjupButton, "SIMPLE / DEEP"}, {&p.bankButton, "BANK"},
        {&p.prevButton, "<"},           {&p.slumpA, "A"},              {&p.stepSwitches[4], "5"},
        {&p.midiSwitches[0], "MIDI"}};
    for (auto [b, text] : engelska)
        EXPECT_EQ(b->getButtonText(), text) << b->getComponentID();
    // Arrows and signs outside ASCII go through fromUTF8, since juce::String takes a plain char
    // literal as ASCII.
    EXPECT_EQ(items(p.ctillBox), StringArray(std::initializer_list<String>{"1 OFF", String::fromUTF8("2 → LIN IN"), String::fromUTF8("3 → ×2 / V"),
                                              String::fromUTF8("4 → ÷2 / V")}));
    EXPECT_EQ(items(p.destBoxes[2]), StringArray(std::initializer_list<const char*>{"1 OFF", "2 NOTE", "3 CC", "4 BEND", "5 VEL"}));
    EXPECT_EQ(items(p.clockSourceBox), StringArray(std::initializer_list<const char*>{"1 C OUT", "2 A OUT", "3 B OUT", "4 A+B OUT"}));
    // Compares just the heading: "STEP ON/OFF: " is 13 characters long, and the wording after it
    // is left free.
    EXPECT_EQ(p.stepSwitches[0].getTooltip().substring(0, 13), "STEP ON/OFF: ");
    EXPECT_EQ(p.ctillBox.getTooltip(), String::fromUTF8("The selected output drives the clock, limited to 0–5 V."));
    EXPECT_EQ(p.vaxelBKnob.slider.getTooltip().substring(0, 5), "GEAR:");
    EXPECT_EQ(p.languageButton.getTooltip(), "Svenska / English");
    EXPECT_TRUE(p.enkelDjupButton.getTooltip().startsWith("SIMPLE / DEEP: opens"));
    EXPECT_TRUE(p.bankButton.getTooltip().startsWith("BANK: opens"));
    // The selections stayed by index, and no parameter moved.
    EXPECT_EQ(p.ctillBox.getSelectedItemIndex(), 2);
    EXPECT_EQ(p.destBoxes[1].getSelectedItemIndex(), 3);
    EXPECT_EQ(prov.alla(), varden);

    p.languageButton.onClick();
    ASSERT_FALSE(sprak::lage());
    const auto tillbaka = texterIPanelen(p);
    // at() throws on a missing key, so each old entry must still exist with its old text. The size
    // check after the loop then rules out added entries.
    for (const auto& [k, v] : sv)
        EXPECT_EQ(tillbaka.at(k).toStdString(), v.toStdString()) << k;
    EXPECT_EQ(tillbaka.size(), sv.size());
    EXPECT_EQ(prov.alla(), varden);
    // Literal Swedish words pin the language itself, which comparing two snapshots cannot do.
    EXPECT_EQ(p.enkelDjupButton.getButtonText(), "ENKEL / DJUP");
    EXPECT_EQ(p.panikButton.getButtonText(), "PANIK");
}

TEST(PanelTexter, TooltipsRecordedOnceFromTheSwedish)
{
    // English is set before the processor and the panel exist, so the panel's constructor already
    // runs in English.
    panelprov::Prov prov(true);
    auto& p = prov.bygg();
    // Built while English is on: the sources are still the Swedish texts.
    std::set<SettableTooltipClient*> vantade;
    for (auto& s : p.stepSwitches)
        vantade.insert(&s);
    for (auto& s : p.midiSwitches)
        vantade.insert(&s);
    for (Button* b : std::initializer_list<Button*>{&p.startStopButton, &p.stepButton, &p.synkSwitch, &p.range5Switch, &p.vardSwitch,
                      &p.midistegSwitch, &p.navSwitch, &p.keyboardSwitch, &p.multiSwitch, &p.gateCSwitch,
                      &p.fineSwitch, &p.slapSwitch, &p.tidSwitch, &p.lasSwitch, &p.hemButton, &p.slumpAllt,
                      (Button*)&p.languageButton})
        vantade.insert(b);
    vantade.insert(&p.ctillBox);
    // The box's text label is a child component with a tooltip of its own, so it is expected as a
    // separate entry.
    for (auto* c : p.ctillBox.getChildren())
        if (auto* l = dynamic_cast<Label*>(c))
            vantade.insert(l);
    for (Knob* k : {&p.kallKnob, &p.krypKnob, &p.vaxelBKnob, &p.vaxelCKnob})
        vantade.insert(&k->slider);
    // Both sets hold SettableTooltipClient pointers, so components are matched by identity and not
    // by their text.
    std::set<SettableTooltipClient*> fick;
    for (auto& [k, v] : p.sourceTooltips)
        fick.insert(k);
    // The two openers choose their tooltip per language and are not among the recorded ones.
    EXPECT_EQ(fick, vantade);
    // 17 listed buttons, the box, its label and 4 knob sliders make 23; the step and MIDI switches
    // supply the other 24.
    EXPECT_EQ(p.sourceTooltips.size(), 47u);
    EXPECT_EQ(p.sourceTooltips.at(&p.hemButton), String::fromUTF8("HEM: allt som krupit går tillbaka till där rattarna står."));
    EXPECT_EQ(p.hemButton.getTooltip(), "HOME: everything that crept moves back to where the knobs are.");
    EXPECT_EQ(p.sourceTexts.at(&p.synkSwitch), "SYNK");
    EXPECT_EQ(p.synkSwitch.getButtonText(), "SYNC");
    EXPECT_TRUE(p.resetButton.getTooltip().isEmpty());
    EXPECT_TRUE(p.panikButton.getTooltip().isEmpty());
}

TEST(PanelTexter, ProgramMenuByCategoryAndSelectionWithoutApplying)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    const auto& bank = tvinne::presets();
    std::vector<std::pair<String, StringArray>> under;
    // The false keeps the iterator on the top level, where each entry must be a category with a
    // submenu.
    for (PopupMenu::MenuItemIterator it(*p.presetBox.getRootMenu(), false); it.next();) {
        ASSERT_NE(it.getItem().subMenu, nullptr);
        StringArray s;
        for (PopupMenu::MenuItemIterator i2(*it.getItem().subMenu, false); i2.next();)
            s.add(String(i2.getItem().itemID) + ":" + i2.getItem().text);
        under.push_back({it.getItem().text, s});
    }
    ASSERT_EQ(under.size(), 2u);
    EXPECT_EQ(under[0].first, "MINIMAL");
    EXPECT_EQ(under[1].first, "TECHNO");
    // Eight programs per category: i = 10 lands in the second submenu, third row, and must read
    // "11:011", two spaces and the name.
    for (int i = 0; i < 16; ++i) {
        const auto& sida = under[size_t(i / 8)].second;
        ASSERT_EQ(sida.size(), 8);
        EXPECT_EQ(sida[i % 8], String(i + 1) + ":" + String(i + 1).paddedLeft('0', 3) + "  " +
                                   String::fromUTF8(bank[size_t(i)].namn.c_str()));
    }

    // A language pass selects the current program again and applies none.
    prov.proc->applyPreset(2);
    // Taken after the program is applied, so the comparison covers the language switch alone.
    // Programs count from 0 and box ids from 1, which is why program 2 is id 3.
    const auto varden = prov.alla();
    p.languageButton.onClick();
    EXPECT_EQ(p.presetBox.getSelectedId(), 3);
    EXPECT_EQ(p.presetBox.getText(), "003  " + String::fromUTF8(bank[2].namn.c_str()));
    EXPECT_EQ(prov.alla(), varden);
    EXPECT_EQ(prov.proc->currentProgram.load(), 2);
}

// Joining a window gives the panel's children their look-and-feel again, and a combo box then
// makes its text label anew: a language switch afterwards reaches the new label through the
// box and never the freed one (AddressSanitizer sees the difference).
TEST(PanelTexter, ALanguageSwitchAfterThePanelJoinsAWindowReachesTheNewLabel)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    Label* fore = nullptr;
    for (auto* c : p.ctillBox.getChildren())
        if (auto* l = dynamic_cast<Label*>(c))
            fore = l;
    ASSERT_NE(fore, nullptr);
    // A SafePointer turns null when its component is deleted, so the old label's end can be
    // checked without touching freed memory. The raw pointer must not be used after the panel
    // joins the window.
    const Component::SafePointer<Label> gammal(fore);
    Component fonster;
    fonster.addAndMakeVisible(p);
    EXPECT_EQ(gammal.getComponent(), nullptr); // the box made its label anew
    p.languageButton.onClick();
    ASSERT_TRUE(sprak::lage());
    // The label is looked up again among the children, because the one found earlier is gone.
    for (auto* c : p.ctillBox.getChildren())
        if (auto* l = dynamic_cast<Label*>(c))
            EXPECT_EQ(l->getTooltip(), String::fromUTF8("The selected output drives the clock, limited to 0–5 V."));
    p.languageButton.onClick();
    EXPECT_EQ(p.ctillBox.getTooltip(), String::fromUTF8(p.sourceTooltips.at(&p.ctillBox).toRawUTF8()));
    // The window does not own the panel, which belongs to prov, so it is detached before either is
    // destroyed.
    fonster.removeChildComponent(&p);
}
