// The front panel's face: the metal, the plates and their texts, the LEDs and jacks drawn from
// the published state, the darkened columns of silent steps, and the 33 ms refresh that
// repaints only what the running sequence changed.

#include "editor/panel.h"
#include "editor/palett.h"
#include "editor/tele.h"
#include "plugin/processor.h"

using namespace juce;
using tvinne::typsnitt::fet;
using tvinne::typsnitt::vanlig;

namespace {

constexpr const char* kModeNamn[6] = {"STEGAT", "KONTINUERLIGT", "EN GÅNG", "STEGAT", "KONTINUERLIGT", "EN GÅNG"};
constexpr const char* kModeTyp[6] = {"3 × 12", "3 × 12", "3 × 12", "1 × 24", "1 × 24", "1 × 24"};

// Deep settings the refresh watches: the skin and its variant, and the six module outputs.
constexpr int kSkin = 32, kSkinVariant = 33;
constexpr int kModulUt = 151, kModulSteg = 5;
// The patch page of the deep panel, which draws the module outputs.
constexpr int kPatchSida = 2;

const Colour kSlacktA{0xff3a2a1c}, kSlacktB{0xff1c3236}, kSlacktC{0xff2c2b28};

} // namespace

float TvinnePanel::varde(const char* id) const
{
    auto* v = proc.apvts.getRawParameterValue(id);
    return v == nullptr ? 0.0f : v->load();
}

void TvinnePanel::paint(Graphics& g)
{
    g.fillAll(VrenColours::ground);
    for (const int x : {0, 1281}) {
        tele::metal(g, Rectangle<float>(float(x), 0.0f, 9.0f, 780.0f), Colour(0xff714731), 3.0f);
        g.setColour(Colour(0x40ffca89));
        for (const int d : {2, 4, 7})
            g.fillRect(x + d, 2, 1, 776);
    }

    tele::metal(g, {18.0f, 8.0f, 200.0f, 36.0f}, Colour(0xffcca96d), 4.0f);
    g.setColour(Colour(0xff28251e));
    g.setFont(fet(28.44f).withHorizontalScale(0.84f));
    g.drawFittedText("TVINNE", {32, 9, 172, 34}, Justification::centred, 1);
    tele::screw(g, 26.0f, 26.0f, -0.6f);
    tele::screw(g, 210.0f, 26.0f, 0.7f);

    g.setColour(VrenColours::muted);
    g.setFont(fet(11.0f));
    const int undertitelB = jlimit(0, 560, headerArea.getWidth() - 32 - 218);
    g.drawText(sprak::trU("SEKVENSER · RX-21 STIL · ORMSLINGAN") + "  /  QUARNVIK AUDIO",
               Rectangle<int>(headerArea.getX() + 234, headerArea.getY(), undertitelB, headerArea.getHeight()),
               Justification::centredLeft, true);

    drawPanel(g, clockPlate, "KLOCKA", sprak::trU("RX-21"));
    drawPanel(g, sequencerPlate, {}, {});
    drawPanel(g, clockInPlate, "KLOCKA IN", {});
    drawPanel(g, midiOutPlate, "MIDI UT", {});
    drawPanel(g, presetsPlate, "PRESETS", {});

    g.setColour(VrenColours::muted);
    g.setFont(fet(9.5f));
    g.drawText(sprak::trU("SLUMP"),
               Rectangle<int>(slumpArea.getX() + 2, slumpArea.getY(), slumpArea.getWidth(), jmin(slumpArea.getHeight(), 12)),
               Justification::centredLeft, true);

    const int m = int(varde("mode"));
    const int i = jlimit(0, 5, m);
    const int y = clockPlate.getY() + jmin(jmax(clockPlate.getHeight() - 60, 0), 92) + 32;
    const Rectangle<int> rad1(clockPlate.getX() + 12, y, clockPlate.getWidth() - 24, 14);
    g.setColour(VrenColours::text);
    g.setFont(fet(12.0f));
    g.drawText(sprak::trU(kModeNamn[i]), rad1, Justification::centredRight, true);
    String typ = sprak::trU(kModeTyp[i]);
    if (m >= 3)
        typ += sprak::trU("  ·  A + B I SERIE");
    g.setColour(VrenColours::muted);
    g.setFont(vanlig(10.0f));
    g.drawText(typ, rad1.withY(y + 14).withHeight(12), Justification::centredRight, true);

    g.setColour(proc.uiGate.load() ? VrenColours::sodium : kSlacktA);
    g.fillEllipse(float(speedKnob.getRight() - 14), float(speedKnob.getY() + 2), 8.0f, 8.0f);

    g.setFont(fet(12.0f));
    const struct {
        const char* text;
        Colour colour;
        int y, h;
    } rader[] = {{"CH-A", VrenColours::sodium, 64, 100}, {"CH-B", VrenColours::cold, 164, 100},
                 {"CH-C", VrenColours::concrete, 264, 86}, {"SLÄP", VrenColours::sodiumDk, 350, 76},
                 {"", VrenColours::cold, 426, 64}};
    for (const auto& r : rader) {
        g.setColour(r.colour);
        g.drawText(sprak::trU(r.text), Rectangle<int>(270, r.y, 52, r.h), Justification::centredLeft, true);
    }

    g.setColour(VrenColours::muted);
    g.setFont(fet(8.5f));
    int jy = 492;
    for (const char* t : {"RST", "STEP", "S/S"}) {
        g.drawText(t, Rectangle<int>(270, jy, 28, 16), Justification::centredLeft, true);
        jy += 23;
    }

    ritaLysdioder(g);
    ritaJack(g);
}

void TvinnePanel::ritaLysdioder(Graphics& g)
{
    const int s = proc.uiStep.load();
    const int mode = int(varde("mode"));
    const int stegB = varde("vaxelB") > 0.5f ? proc.uiStepB.load() : s % 12;
    const int stegC = varde("vaxelC") > 0.5f ? proc.uiStepC.load() : s % 12;
    for (int n = 0; n < kSteg; ++n) {
        const bool a = s >= 0 && (mode < 3 ? n == s % 12 : n == s);
        const bool b = s >= 0 && (mode < 3 ? n == stegB : n + 12 == s);
        const bool c = s >= 0 && n == stegC;
        const float x = float(379 + 78 * n);
        g.setColour(a ? VrenColours::sodium : kSlacktA);
        g.fillEllipse(x, 68.0f, 7.0f, 7.0f);
        g.setColour(b ? VrenColours::cold : kSlacktB);
        g.fillEllipse(x, 165.0f, 7.0f, 7.0f);
        g.setColour(c ? VrenColours::concrete : kSlacktC);
        g.fillEllipse(x, 265.0f, 7.0f, 7.0f);
    }
}

void TvinnePanel::ritaJack(Graphics& g)
{
    const int reset = int(varde("reset"));
    bool tillSteg = false, tillStartStop = false;
    for (int n = 0; n < kSteg; ++n) {
        const String steg(n + 1);
        const int k = int(varde(("k" + steg).toRawUTF8()));
        tillSteg = tillSteg || k == 1;
        tillStartStop = tillStartStop || k == 2;
        drawJack(g, jack(n), k != 0 || n + 1 == reset);
    }
    const float x = float(sequencerPlate.getX() + 40);
    const bool lit[3] = {reset > 0, tillSteg, tillStartStop};
    for (int i = 0; i < 3; ++i)
        drawJack(g, {x, float(sequencerPlate.getY() + 436 + 23 * i), 16.0f, 16.0f}, lit[i]);
}

void TvinnePanel::paintOverChildren(Graphics& g)
{
    if (deepPanel.isVisible() || aboutOverlay.isVisible())
        return;
    const int colW = (sequencerPlate.getWidth() - 20 - 52) / 12;
    g.setColour(Colour(0x9e201f1b));
    for (int n = 1; n <= kSteg; ++n)
        if (varde(("on" + String(n)).toRawUTF8()) < 0.5f)
            g.fillRect(sequencerPlate.getX() + 52 + 12 + colW * (n - 1), sequencerPlate.getY() + 26, colW - 4, 408);
    ritaKablar(g);
}

void TvinnePanel::timerCallback()
{
    const bool djup = deepPanel.isVisible();
    if (djup) {
        if (deepPanel.status != nullptr)
            deepPanel.status->setText("LIVE  " + String(proc.performance.uiMemory.load()) + "     /     CC  " +
                                          String(proc.uiLearnedCc.load()),
                                      dontSendNotification);
        if (deepPanel.page == kPatchSida) {
            for (int r = 0; r < 6; ++r) {
                const int v = int(proc.rawDeep[size_t(kModulUt + kModulSteg * r)]->load());
                if (v != deepPanel.modulUt[size_t(r)]) {
                    deepPanel.modulUt[size_t(r)] = v;
                    deepPanel.repaint();
                }
            }
        }
    }

    const int32_t skin = int(proc.rawDeep[kSkin]->load()) + 3 * int(proc.rawDeep[kSkinVariant]->load());
    if (skin != lastSkinKey) {
        lastSkinKey = skin;
        repaint();
    }
    if (djup)
        return;

    const int s = proc.uiStep.load();
    const int program = proc.currentProgram.load() + 1;
    if (presetBox.getSelectedId() != program)
        presetBox.setSelectedId(program, dontSendNotification);

    const bool r = proc.uiRunning.load();
    const bool synk = varde("synk") > 0.5f, range5 = varde("range5") > 0.5f;
    if (synk != lastSynk || range5 != lastRange5) {
        lastSynk = synk;
        lastRange5 = range5;
        repaint();
    }
    if (r || s != lastStep || lastRunning || proc.uiGate.load()) {
        lastStep = s;
        lastRunning = r;
        repaint(clockPlate);
        repaint(sequencerPlate);
    }
    startStopButton.setToggleState(r, dontSendNotification);
}
