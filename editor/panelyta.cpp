// The front panel's face: the metal, the plates and their texts, the LEDs and jacks drawn from
// the published state, the darkened columns of silent steps, and the 33 ms refresh that
// repaints only what the running sequence changed.

#include <cmath>

#include "editor/bildminne.h"
#include "editor/panel.h"
#include "editor/palett.h"
#include "editor/tele.h"
#include "plugin/processor.h"

using namespace juce;
using tvinne::typsnitt::fet;
using tvinne::typsnitt::vanlig;

namespace {

// Draws the panel as a stored picture with moving parts on top. Panelbild keeps the face from
// ritaYta together with the children in an image, and at each paint lays LEDs, darkening and
// cables over it. Two flags steer this: iBild keeps the moving parts out while the image is
// rendered, and baraLysdioder lets timerCallback ask for a repaint without spoiling the image. A
// change in the text from ytNyckel has the whole image drawn again.
constexpr const char* kModeNamn[6] = {"STEGAT", "KONTINUERLIGT", "EN GÅNG", "STEGAT", "KONTINUERLIGT", "EN GÅNG"};
// Both tables are indexed by the mode parameter: 0 to 2 run three rows of 12 steps, 3 to 5 one row
// of 24.
constexpr const char* kModeTyp[6] = {"3 × 12", "3 × 12", "3 × 12", "1 × 24", "1 × 24", "1 × 24"};

// Deep settings the refresh watches: the skin and its variant, and the six module outputs.
constexpr int kSkin = tvinne::djupnr::panel, kSkinVariant = tvinne::djupnr::tra;
// Output r is read at kModulUt + kModulSteg * r, r from 0 to 5.
constexpr int kModulUt = tvinne::djupnr::moduler + 3, kModulSteg = tvinne::djupnr::kModulFalt;
// The patch page of the deep panel, which draws the module outputs.
constexpr int kPatchSida = 2;

// Unlit colours of the three rows; the gate LED shares the first.
const Colour kSlacktA{0xff3a2a1c}, kSlacktB{0xff1c3236}, kSlacktC{0xff2c2b28};

// The step LEDs: the left edge of the first, the column pitch, the rows' tops and the size.
constexpr int kLysX = 379, kLysSteg = 78, kLysD = 7;
// The first row lies beside the step switches, which end at x 376; the third reaches 4 pixels into
// the top of the C knobs, which start at y 268.
constexpr int kLysY[3] = {68, 165, 265};

} // namespace

// Gives the value in the parameter's own units, not 0 to 1. An unknown identifier reads as 0, so a
// misspelt one shows up only as a setting that seems to be off.
float TvinnePanel::varde(const char* id) const
{
    auto* v = proc.apvts.getRawParameterValue(id);
    return v == nullptr ? 0.0f : v->load();
}

// Whatever state ritaYta draws from has to be part of this text, or the stored picture goes on
// showing the old value. The key is compared only when the panel is painted.
String TvinnePanel::ytNyckel() const
{
    String n;
    for (const auto& r : {headerArea, clockPlate, sequencerPlate, clockInPlate, midiOutPlate, presetsPlate, slumpArea})
        n << r.toString() << ";";
    n << int(sprak::laddat() && sprak::lage()) << ";" << lastSkinKey << ";" << int(varde("mode")) << ";"
      << int(varde("reset"));
    for (int k = 1; k <= kSteg; ++k)
        n << "," << int(varde(("k" + String(k)).toRawUTF8()));
    return n;
}

void TvinnePanel::paint(Graphics& g)
{
    ritaYta(g);
    // Inside the picture the LEDs are left out; drawn there they would stay frozen at the step
    // that was current when it was made.
    if (iBild)
        return;
    g.setColour(proc.uiGate.load() ? VrenColours::sodium : kSlacktA);
    g.fillEllipse(gateLysdiod().toFloat());
    ritaLysdioder(g);
}

// Follows the speed knob's upper right corner: with the knob at (24, 86, 100, 92) the LED sits at
// (110, 88).
Rectangle<int> TvinnePanel::gateLysdiod() const { return {speedKnob.getRight() - 14, speedKnob.getY() + 2, 8, 8}; }

// The panel's picture on screen. A repaint the refresh asks for the LEDs leaves the picture as
// it is; any other repaint, a changed face or a knob whose texts read otherwise has that area
// drawn again. The LEDs, lying in the knobs' empty corners, are then drawn over the picture,
// before the darkening and the cables.
class Panelbild : public CachedComponentImage {
public:
    explicit Panelbild(TvinnePanel& p) : panel(p) {}

    void paint(Graphics& g) override
    {
        const float s = g.getInternalContext().getPhysicalPixelScaleFactor();
        const int w = panel.getWidth(), h = panel.getHeight();
        // Written as a negation so that a scale that is not a number is turned away too.
        if (w <= 0 || h <= 0 || !(s > 0.0f))
            return;
        const auto f = bildminne::fas(panel, s);
        // Rounded up so the last partly covered pixel has room: at scale 1.5 with no offset the
        // picture is 1935 by 1170, and an offset of 0.5 across makes it 1936 wide.
        const int bw = int(std::ceil(float(w) * s + f.x)), bh = int(std::ceil(float(h) * s + f.y));
        const String nyckel = panel.ytNyckel();
        if (bild.isNull() || bild.getWidth() != bw || bild.getHeight() != bh) {
            // The new image is not cleared, so all of it must be marked for drawing.
            bild = Image(Image::RGB, bw, bh, false);
            smutsigt = panel.getLocalBounds();
        }
        // A new scale or offset moves every pixel even where the rounded size stays the same, so
        // the size test above is not enough.
        if (s != skala || f != fas || nyckel != yta) {
            skala = s;
            fas = f;
            yta = nyckel;
            smutsigt = panel.getLocalBounds();
        }
        for (auto* barn : panel.getChildren())
            if (auto* b = dynamic_cast<bildminne::Komponentbild*>(barn->getCachedComponentImage());
                b != nullptr && barn->isVisible() && b->inaktuell())
                smutsigt.add(barn->getBounds());
        if (!smutsigt.isEmpty()) {
            Graphics ig(bild);
            // Scale first, then shift by the offset in device pixels; the drawing below undoes
            // this in reverse order. With scale 1.5 and offset 0.25, x 100 goes to 150.25 and
            // comes back to 100.
            ig.addTransform(AffineTransform::scale(s).translated(f.x, f.y));
            ig.reduceClipRegion(smutsigt);
            // Cleared after the clip has taken the areas but before painting, so an area
            // invalidated during the painting is kept for the next round.
            smutsigt.clear();
            const ScopedValueSetter<bool> iBild(panel.iBild, true);
            // Paints the panel and its children directly, without passing through this cached
            // image again. It also calls paintOverChildren, which is why that method tests iBild.
            panel.paintEntireComponent(ig, true);
        }
        {
            // Device pixel onto device pixel.
            Graphics::ScopedSaveState spara(g);
            g.setImageResamplingQuality(Graphics::lowResamplingQuality);
            g.setColour(Colours::black);
            g.drawImageTransformed(bild, AffineTransform::translation(-f.x, -f.y).scaled(1.0f / s), false);
        }
        // Both overlays are children and already in the picture; LEDs or cables drawn now would
        // lie on top of them.
        if (panel.deepPanel.isVisible() || panel.aboutOverlay.isVisible())
            return;
        {
            // Under the children: a control or a tooltip over an LED hides it.
            Graphics::ScopedSaveState spara(g);
            // From the first LED's left edge to the last one's right: 78 * 11 + 7 = 865 pixels.
            // Each row is tested as one strip.
            const int bredd = kLysSteg * (TvinnePanel::kSteg - 1) + kLysD;
            const Rectangle<int> lysdioder[] = {panel.gateLysdiod(), {kLysX, kLysY[0], bredd, kLysD},
                                                {kLysX, kLysY[1], bredd, kLysD}, {kLysX, kLysY[2], bredd, kLysD}};
            for (auto* barn : panel.getChildren())
                if (barn->isVisible() && dynamic_cast<Knob*>(barn) == nullptr)
                    for (const auto& l : lysdioder)
                        if (barn->getBounds().intersects(l))
                            g.excludeClipRegion(barn->getBounds());
            g.setColour(panel.proc.uiGate.load() ? VrenColours::sodium : kSlacktA);
            g.fillEllipse(panel.gateLysdiod().toFloat());
            panel.ritaLysdioder(g);
        }
        // The clip is restored and iBild is false again here, so the darkening and the cables
        // reach over the children.
        panel.paintOverChildren(g);
    }

    // A repaint of the whole panel comes here and redraws the picture whatever baraLysdioder says.
    bool invalidateAll() override
    {
        smutsigt = panel.getLocalBounds();
        return true;
    }

    bool invalidate(const Rectangle<int>& r) override
    {
        // JUCE calls this from within repaint itself, so the flag need only be set around that
        // call. Repaints of children arrive here as well, with their area.
        if (!panel.baraLysdioder)
            smutsigt.add(r);
        // True lets the repaint go on to the screen even when the picture is kept.
        return true;
    }

    // The next paint finds a null image and builds it anew.
    void releaseResources() override { bild = {}; }

private:
    TvinnePanel& panel;
    Image bild;
    RectangleList<int> smutsigt;
    float skala = 0.0f;
    Point<float> fas;
    String yta;
};

// The component takes ownership of the image object, so the reference it holds to the panel stays
// valid.
void TvinnePanel::skarmbild() { setCachedComponentImage(new Panelbild(*this)); }

void TvinnePanel::ritaYta(Graphics& g)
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
    // The subtitle gets 560 pixels at most and never a negative width when the header is narrow.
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
    // Guards the two tables of six against a mode outside 0 to 5.
    const int i = jlimit(0, 5, m);
    // At design size 56 + 92 + 32 = 180: the two text rows fill the gap between the knobs, which
    // end at 178, and the switches at 208.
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
    // These tops, 492, 515 and 538, are written out here but computed from the plate in ritaJack;
    // the labels and their jacks must be moved together.
    int jy = 492;
    for (const char* t : {"RST", "STEP", "S/S"}) {
        g.drawText(t, Rectangle<int>(270, jy, 28, 16), Justification::centredLeft, true);
        jy += 23;
    }

    ritaJack(g);
}

// Every LED is filled, lit or not, so nothing from the previous step has to be erased. A negative
// step leaves all three rows dark.
void TvinnePanel::ritaLysdioder(Graphics& g)
{
    const int s = proc.uiStep.load();
    const int mode = int(varde("mode"));
    // Rows B and C follow their own counters only when their switch is on; otherwise they share
    // the main step.
    const int stegB = varde("vaxelB") > 0.5f ? proc.uiStepB.load() : s % 12;
    const int stegC = varde("vaxelC") > 0.5f ? proc.uiStepC.load() : s % 12;
    for (int n = 0; n < kSteg; ++n) {
        const bool a = s >= 0 && (mode < 3 ? n == s % 12 : n == s);
        // In the 24-step modes row B continues row A and its own counter is ignored: step 17
        // lights the sixth LED of B, and of C as well unless C counts for itself.
        const bool b = s >= 0 && (mode < 3 ? n == stegB : n + 12 == s);
        const bool c = s >= 0 && n == stegC;
        const float x = float(kLysX + kLysSteg * n), d = float(kLysD);
        g.setColour(a ? VrenColours::sodium : kSlacktA);
        g.fillEllipse(x, float(kLysY[0]), d, d);
        g.setColour(b ? VrenColours::cold : kSlacktB);
        g.fillEllipse(x, float(kLysY[1]), d, d);
        g.setColour(c ? VrenColours::concrete : kSlacktC);
        g.fillEllipse(x, float(kLysY[2]), d, d);
    }
}

// A step's jack is lit when its k value is not 0 or when it is the reset step. Value 1 also lights
// the STEP jack and 2 the S/S jack; a reset of 8 lights the eighth step and RST, and 0 means no
// reset step.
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
    if (iBild || deepPanel.isVisible() || aboutOverlay.isVisible())
        return;
    const int colW = (sequencerPlate.getWidth() - 20 - 52) / 12;
    g.setColour(Colour(0x9e201f1b));
    // At design size the shade covers y 82 to 490, starting just below the step switches, so the
    // switch that turns a silent step on again stays bright.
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
                // Compared with what the page last drew, so the patch page repaints only when an
                // output has changed.
                if (v != deepPanel.modulUt[size_t(r)]) {
                    deepPanel.modulUt[size_t(r)] = v;
                    deepPanel.repaint();
                }
            }
        }
    }

    // Packs skin and variant into one number, distinct as long as the skin stays within 0 to 2:
    // skin 2 with variant 1 gives 5. The starting value -1 makes the first tick count as a change.
    const int32_t skin = int(proc.rawDeep[kSkin]->load()) + 3 * int(proc.rawDeep[kSkinVariant]->load());
    if (skin != lastSkinKey) {
        lastSkinKey = skin;
        repaint();
    }
    // With the deep panel open the front is left alone; the comparisons below catch up at the
    // first tick after it closes.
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
    // Testing lastRunning gives one more repaint after the sequence stops, so the LEDs show the
    // final state.
    if (r || s != lastStep || lastRunning || proc.uiGate.load()) {
        lastStep = s;
        lastRunning = r;
        // Held only for these two plates, which contain all the LEDs; the button update below
        // falls outside it and so does reach the picture.
        const ScopedValueSetter<bool> lysdioder(baraLysdioder, true);
        repaint(clockPlate);
        repaint(sequencerPlate);
    }
    startStopButton.setToggleState(r, dontSendNotification);
}
