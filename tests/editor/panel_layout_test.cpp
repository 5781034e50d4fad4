// Where the front panel puts everything at its design size, by component ID.

#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

// For a row of twelve, id is the prefix and r the bounds of number 0; the others differ in x
// alone.
struct Vantat {
    const char* id;
    Rectangle<int> r;
    int steg; // 0: one child; 78: twelve children "id0".."id11", that far apart
};

// A spacing of 78 matches the step columns: "stepSwitches11" is expected at x 346 + 78 * 11 =
// 1204. The "destBoxes" and "ccKnobs" groups have four members 64 apart, so they are written out
// one by one.
const Vantat kVantat[] = {
    {"languageButton", {1212, 15, 60, 20}, 0},   {"speedKnob", {24, 86, 100, 92}, 0},
    {"modeKnob", {138, 86, 100, 92}, 0},          {"synkSwitch", {24, 208, 100, 24}, 0},
    {"navSwitch", {148, 208, 90, 24}, 0},         {"startStopButton", {26, 242, 96, 40}, 0},
    {"stepButton", {126, 242, 48, 40}, 0},        {"resetButton", {178, 242, 58, 40}, 0},
    {"portAKnob", {24, 292, 71, 80}, 0},          {"portBKnob", {95, 292, 71, 80}, 0},
    {"dutyKnob", {166, 292, 72, 80}, 0},          {"vaxelBKnob", {24, 378, 53, 70}, 0},
    {"langdBKnob", {77, 378, 53, 70}, 0},         {"vaxelCKnob", {130, 378, 53, 70}, 0},
    {"langdCKnob", {183, 378, 55, 70}, 0},        {"clockDepthKnob", {24, 460, 68, 76}, 0},
    {"pulseNoteKnob", {92, 460, 68, 76}, 0},      {"multiSwitch", {162, 462, 74, 28}, 0},
    {"gateCSwitch", {162, 494, 74, 28}, 0},       {"slapSwitch", {270, 400, 46, 18}, 0},
    {"tidSwitch", {270, 448, 46, 18}, 0},         {"lasSwitch", {270, 469, 46, 18}, 0},
    {"stepSwitches", {346, 64, 30, 16}, 78},      {"knobsA", {325, 82, 72, 82}, 78},
    {"knobsB", {325, 182, 72, 82}, 78},           {"knobsC", {325, 268, 72, 82}, 78},
    {"knobsSlap", {329, 358, 64, 68}, 78},        {"knobsTid", {331, 428, 60, 62}, 78},
    {"midiSwitches", {328, 549, 66, 20}, 78},     {"linKnob", {24, 616, 98, 70}, 0},
    {"x2Knob", {122, 616, 98, 70}, 0},            {"d2Knob", {220, 616, 100, 70}, 0},
    {"clockSourceBox", {24, 692, 110, 24}, 0},    {"ctillBox", {137, 692, 180, 24}, 0},
    {"range5Switch", {26, 722, 94, 24}, 0},       {"vardSwitch", {124, 722, 94, 24}, 0},
    {"midistegSwitch", {222, 722, 96, 24}, 0},    {"destBoxes0", {356, 616, 60, 24}, 0},
    {"destBoxes1", {420, 616, 60, 24}, 0},        {"destBoxes2", {484, 616, 60, 24}, 0},
    {"destBoxes3", {548, 616, 60, 24}, 0},        {"ccKnobs0", {354, 646, 64, 66}, 0},
    {"ccKnobs1", {418, 646, 64, 66}, 0},          {"ccKnobs2", {482, 646, 64, 66}, 0},
    {"ccKnobs3", {546, 646, 64, 66}, 0},          {"keyboardSwitch", {614, 616, 120, 24}, 0},
    {"fineSwitch", {742, 616, 120, 24}, 0},       {"grundKnob", {610, 646, 64, 66}, 0},
    {"kanalKnob", {674, 646, 64, 66}, 0},         {"trignotKnob", {738, 646, 64, 66}, 0},
    {"trigkanalKnob", {802, 646, 64, 66}, 0},     {"prevButton", {905, 616, 28, 26}, 0},
    {"presetBox", {937, 616, 297, 26}, 0},        {"nextButton", {1238, 616, 28, 26}, 0},
    {"slumpA", {907, 668, 48, 30}, 0},            {"slumpB", {959, 668, 48, 30}, 0},
    {"slumpC", {1011, 668, 48, 30}, 0},           {"slumpSlap", {1063, 668, 48, 30}, 0},
    {"slumpTid", {907, 704, 48, 30}, 0},          {"slumpAllt", {959, 704, 155, 30}, 0},
    {"krypKnob", {1122, 654, 72, 70}, 0},         {"kallKnob", {1194, 654, 72, 92}, 0},
    {"hemButton", {1132, 724, 52, 20}, 0},        {"aboutOverlay", {0, 0, 1290, 780}, 0},
    // Placed by the constructor, and kept by every layout: the header buttons and the deep panel.
    {"panikButton", {904, 9, 150, 32}, 0},        {"enkelDjupButton", {798, 9, 100, 32}, 0},
    {"bankButton", {1060, 9, 60, 32}, 0},         {"deepPanel", {0, 50, 1290, 730}, 0},
};

// Every child of the panel by ID with its bounds.
std::map<String, Rectangle<int>> granser(TvinnePanel& p)
{
    // Keyed by ID, so children sharing an ID would collapse into the last one; the comparison of
    // two such maps relies on distinct IDs.
    std::map<String, Rectangle<int>> m;
    for (auto* c : p.getChildren())
        m[c->getComponentID()] = c->getBounds();
    return m;
}

} // namespace

TEST(PanelLayout, EveryChildWhereTheTableSays)
{
    panelprov::Prov prov;
    auto& panel = prov.bygg();
    EXPECT_EQ(panel.getLocalBounds(), Rectangle<int>(0, 0, 1290, 780));
    // Collects every ID the table accounts for, so the loop after it can go the other way and find
    // children the table does not mention.
    std::set<String> sedda;
    for (const auto& v : kVantat) {
        // A spacing of 0 doubles as the mark for a single child, whose ID is then used without a
        // number.
        for (int n = 0; n < (v.steg != 0 ? 12 : 1); ++n) {
            const String id = v.steg != 0 ? v.id + String(n) : String(v.id);
            sedda.insert(id);
            auto* c = panel.findChildWithID(id);
            // Fatal, because the pointer is used on the next line.
            ASSERT_NE(c, nullptr) << id;
            // Only x moves: "knobsSlap3" is expected at 329 + 3 * 78 = 563 with y still 358.
            EXPECT_EQ(c->getBounds(), v.r.translated(v.steg * n, 0)) << id;
        }
    }
    // Nothing else sits on the panel but the tooltip window, which places itself.
    for (auto* c : panel.getChildren())
        if (c != &panel.tooltipWindow)
            EXPECT_EQ(sedda.count(c->getComponentID()), 1u) << c->getComponentID();
    EXPECT_EQ(panel.tooltipWindow.getName(), "tooltip");

    // Twice over, and after a move by the window, the same.
    const auto forsta = granser(panel);
    // The bounds are the same as before, and JUCE does not call resized() when the size is
    // unchanged, so it is called by hand as well. A layout that built on its previous result
    // instead of starting afresh would drift here.
    panel.setBounds(0, 0, 1290, 780);
    panel.resized();
    EXPECT_EQ(granser(panel), forsta);
}

TEST(PanelLayout, PlatesAreasAndJacks)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    // Each pair is the panel's area and the expected one. The three lower plates fill the bottom
    // band with gaps of 10: 12 to 332, 342 to 883 and 893 to 1278. The sequencer plate ends at the
    // same right edge, 260 + 1018 = 1278.
    const std::pair<Rectangle<int>, Rectangle<int>> ytor[] = {
        {p.headerArea, {0, 0, 1290, 50}},       {p.clockPlate, {12, 56, 238, 522}},
        {p.sequencerPlate, {260, 56, 1018, 522}}, {p.bottomBand, {12, 588, 1266, 186}},
        {p.clockInPlate, {12, 588, 320, 186}},  {p.midiOutPlate, {342, 588, 541, 186}},
        {p.presetsPlate, {893, 588, 385, 186}}, {p.slumpArea, {905, 654, 211, 92}},
        {p.aboutArea, {0, 0, 300, 50}}};
    for (const auto& [fick, vantat] : ytor)
        EXPECT_EQ(fick, vantat);
    // jack() counts from 0, unlike the step numbers. Exact comparison of floats works here because
    // all these coordinates are whole numbers.
    for (int n = 0; n < 12; ++n)
        EXPECT_EQ(p.jack(n), Rectangle<float>(350.0f + 78.0f * float(n), 507.0f, 22.0f, 22.0f)) << n;
    // The last jack again as plain numbers, 350 + 858 = 1208, so the check does not rest on the
    // loop's formula alone.
    EXPECT_EQ(p.jack(11), Rectangle<float>(1208.0f, 507.0f, 22.0f, 22.0f));
}

TEST(PanelLayout, HiddenChildrenAndTheStartingPage)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    // Hidden children are still children: they have a parent and bounds before they are first
    // shown. The casts give the three different types one common pointer type for the list.
    for (Component* c : {(Component*)&p.deepPanel, (Component*)&p.aboutOverlay, (Component*)&p.tooltipWindow}) {
        EXPECT_EQ(c->getParentComponent(), &p);
        EXPECT_FALSE(c->isVisible()) << c->getComponentID();
    }
    // -1 means no page has been built yet, which is why there are no components and the tabs below
    // have no text.
    EXPECT_EQ(p.deepPanel.page, -1);
    EXPECT_EQ(p.deepPanel.comps.size(), 0);
    for (int i = 0; i < 7; ++i) {
        // Tabs are 170 wide with gaps of 8, in the deep panel's own coordinates. The last one runs
        // from 25 + 178 * 6 = 1093 to 1263, inside the panel's width of 1290. They have their
        // places before any page exists.
        EXPECT_EQ(p.deepPanel.tabs[size_t(i)].getBounds(), Rectangle<int>(25 + 178 * i, 10, 170, 38));
        EXPECT_TRUE(p.deepPanel.tabs[size_t(i)].getButtonText().isEmpty());
    }
}
