// Where everything sits on the front panel. The panel is always laid out at its design size
// (the window scales it whole), so every child's place is one row of a table; a row marked
// per step repeats for the twelve columns, 78 pixels apart.

#include "editor/panel.h"

using namespace juce;

namespace {

// Places the panel's children and its drawn areas by two routes that have to agree. resized first
// cuts the bounds into plates, which are stored in the panel for the painting code, then gives
// each child the absolute rectangle of its table row. jack derives its place from sequencerPlate,
// so it is only meaningful once resized has run. The table doesn't follow the plates: moving a
// plate moves its metal and its jacks but leaves the controls where they were.
struct Plats {
    const char* id;
    int x, y, w, h;
    bool perSteg;
};

// The same 78 comes out of jack's division and stands again as the LED pitch in panelyta.cpp; the
// three must change together or the columns drift apart.
constexpr int kKolumn = 78;

// Each id has to equal the component ID its child carries. For a row per step, x is that of the
// first column and the index 0 to 11 is appended: knobsA3 sits at 325 + 3 * 78 = 559.
constexpr Plats kPlatser[] = {
    {"languageButton", 1212, 15, 60, 20, false},
    // The clock plate.
    {"speedKnob", 24, 86, 100, 92, false},
    {"modeKnob", 138, 86, 100, 92, false},
    {"synkSwitch", 24, 208, 100, 24, false},
    {"navSwitch", 148, 208, 90, 24, false},
    {"startStopButton", 26, 242, 96, 40, false},
    {"stepButton", 126, 242, 48, 40, false},
    {"resetButton", 178, 242, 58, 40, false},
    {"portAKnob", 24, 292, 71, 80, false},
    {"portBKnob", 95, 292, 71, 80, false},
    {"dutyKnob", 166, 292, 72, 80, false},
    {"vaxelBKnob", 24, 378, 53, 70, false},
    {"langdBKnob", 77, 378, 53, 70, false},
    {"vaxelCKnob", 130, 378, 53, 70, false},
    {"langdCKnob", 183, 378, 55, 70, false},
    {"clockDepthKnob", 24, 460, 68, 76, false},
    {"pulseNoteKnob", 92, 460, 68, 76, false},
    {"multiSwitch", 162, 462, 74, 28, false},
    {"gateCSwitch", 162, 494, 74, 28, false},
    // The sequencer plate: the row switches in the label column, then the step columns.
    {"slapSwitch", 270, 400, 46, 18, false},
    {"tidSwitch", 270, 448, 46, 18, false},
    {"lasSwitch", 270, 469, 46, 18, false},
    {"stepSwitches", 346, 64, 30, 16, true},
    {"knobsA", 325, 82, 72, 82, true},
    {"knobsB", 325, 182, 72, 82, true},
    {"knobsC", 325, 268, 72, 82, true},
    {"knobsSlap", 329, 358, 64, 68, true},
    {"knobsTid", 331, 428, 60, 62, true},
    {"midiSwitches", 328, 549, 66, 20, true},
    // KLOCKA IN.
    {"linKnob", 24, 616, 98, 70, false},
    {"x2Knob", 122, 616, 98, 70, false},
    {"d2Knob", 220, 616, 100, 70, false},
    {"clockSourceBox", 24, 692, 110, 24, false},
    {"ctillBox", 137, 692, 180, 24, false},
    {"range5Switch", 26, 722, 94, 24, false},
    {"vardSwitch", 124, 722, 94, 24, false},
    {"midistegSwitch", 222, 722, 96, 24, false},
    // MIDI UT.
    {"destBoxes0", 356, 616, 60, 24, false},
    {"destBoxes1", 420, 616, 60, 24, false},
    {"destBoxes2", 484, 616, 60, 24, false},
    {"destBoxes3", 548, 616, 60, 24, false},
    {"ccKnobs0", 354, 646, 64, 66, false},
    {"ccKnobs1", 418, 646, 64, 66, false},
    {"ccKnobs2", 482, 646, 64, 66, false},
    {"ccKnobs3", 546, 646, 64, 66, false},
    {"keyboardSwitch", 614, 616, 120, 24, false},
    {"fineSwitch", 742, 616, 120, 24, false},
    {"grundKnob", 610, 646, 64, 66, false},
    {"kanalKnob", 674, 646, 64, 66, false},
    {"trignotKnob", 738, 646, 64, 66, false},
    {"trigkanalKnob", 802, 646, 64, 66, false},
    // PRESETS and SLUMP.
    {"prevButton", 905, 616, 28, 26, false},
    {"presetBox", 937, 616, 297, 26, false},
    {"nextButton", 1238, 616, 28, 26, false},
    {"slumpA", 907, 668, 48, 30, false},
    {"slumpB", 959, 668, 48, 30, false},
    {"slumpC", 1011, 668, 48, 30, false},
    {"slumpSlap", 1063, 668, 48, 30, false},
    {"slumpTid", 907, 704, 48, 30, false},
    {"slumpAllt", 959, 704, 155, 30, false},
    {"krypKnob", 1122, 654, 72, 70, false},
    {"kallKnob", 1194, 654, 72, 92, false},
    {"hemButton", 1132, 724, 52, 20, false},
    {"aboutOverlay", 0, 0, 1290, 780, false},
};

} // namespace

void TvinnePanel::resized()
{
    auto kropp = getLocalBounds();
    headerArea = kropp.removeFromTop(50);
    aboutArea = headerArea.withWidth(300);
    kropp = kropp.reduced(12, 6);
    // The bottom band is cut before the clock plate, so it runs the full width. At 1290 by 780 it
    // starts at y 588, the clock plate is (12, 56, 238, 522) and the sequencer plate (260, 56,
    // 1018, 522).
    bottomBand = kropp.removeFromBottom(186);
    kropp.removeFromBottom(10);
    clockPlate = kropp.removeFromLeft(238);
    kropp.removeFromLeft(10);
    sequencerPlate = kropp;
    // Cut from a copy, so that bottomBand keeps the whole band.
    auto band = bottomBand;
    clockInPlate = band.removeFromLeft(320);
    band.removeFromLeft(10);
    midiOutPlate = band.removeFromLeft(541);
    band.removeFromLeft(10);
    presetsPlate = band;
    slumpArea = {presetsPlate.getX() + 12, presetsPlate.getY() + 66, 211, 92};

    for (const Plats& p : kPlatser) {
        for (int n = 0; n < (p.perSteg ? kSteg : 1); ++n) {
            const String id = p.perSteg ? p.id + String(n) : String(p.id);
            // Only direct children are searched. A row without a child is skipped silently, and a
            // child without a row keeps the bounds it had.
            if (auto* c = findChildWithID(id))
                c->setBounds(p.x + (p.perSteg ? kKolumn * n : 0), p.y, p.w, p.h);
        }
    }
}

// At design size the cell below the knob rows starts at x 322 + 78n, y 490 and measures 78 by 56,
// so the centred 22 pixel jack lands at (350 + 78n, 507), just above the MIDI switches at y 549.
Rectangle<float> TvinnePanel::jack(int n) const
{
    const int w = jmax(sequencerPlate.getWidth() - 20, 0);
    const int labelW = jmin(w, 52);
    // Whole-number division: (998 - 52) / 12 gives 78 and drops the 10 pixels left over, which
    // keeps the jacks in step with the table's columns.
    const int colW = (w - labelW) / 12;
    const int h = jmax(sequencerPlate.getHeight() - 16, 0);
    const int rowsH = jmin(h, 426);
    const Rectangle<int> cell(sequencerPlate.getX() + 10 + labelW + n * colW, sequencerPlate.getY() + 8 + rowsH,
                              jmax(colW, 0), jmax(h - rowsH - 24, 0));
    return {float(cell.getX()) + float(cell.getWidth() - 22) / 2.0f,
            float(cell.getY()) + float(cell.getHeight() - 22) / 2.0f, 22.0f, 22.0f};
}
