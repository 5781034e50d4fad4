// The front panel's face: the metal, the plates and their texts, the LEDs and jacks drawn from
// the published state, the darkened columns of silent steps, and the 33 ms refresh that
// repaints only the elements that read otherwise than at its last tick.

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

// One LED, with the clip first narrowed to it: the framework rasterises a shape over the bounds
// of the whole clip, and LEDs repainted at both ends of the panel would each cost a plate.
void fyllLysdiod(Graphics& g, Rectangle<int> r, Colour c)
{
    if (!g.clipRegionIntersects(r))
        return;
    const Graphics::ScopedSaveState spara(g);
    // A pixel more, for the edge pixels at a scale that puts the LED between device pixels.
    g.reduceClipRegion(r.expanded(1));
    g.setColour(c);
    g.fillEllipse(r.toFloat());
}

} // namespace

// Gives the value in the parameter's own units, not 0 to 1. An unknown identifier reads as 0, so a
// misspelt one shows up only as a setting that seems to be off.
float TvinnePanel::varde(const char* id) const
{
    auto* v = proc.apvts.getRawParameterValue(id);
    return v == nullptr ? 0.0f : v->load();
}

TvinnePanel::Ytparametrar::Ytparametrar(TvinneProcessor& p)
    : mode(p.apvts.getRawParameterValue("mode")), reset(p.apvts.getRawParameterValue("reset")),
      vaxelB(p.apvts.getRawParameterValue("vaxelB")), vaxelC(p.apvts.getRawParameterValue("vaxelC")),
      synk(p.apvts.getRawParameterValue("synk")), range5(p.apvts.getRawParameterValue("range5"))
{
    for (int n = 0; n < kSteg; ++n) {
        const String steg(n + 1);
        on[size_t(n)] = p.apvts.getRawParameterValue("on" + steg);
        k[size_t(n)] = p.apvts.getRawParameterValue("k" + steg);
    }
}

String TvinnePanel::ytNyckel() const
{
    String n;
    for (const auto& r : {headerArea, clockPlate, sequencerPlate, clockInPlate, midiOutPlate, presetsPlate, slumpArea})
        n << r.toString() << ";";
    n << int(sprak::laddat() && sprak::lage()) << ";" << lastSkinKey << ";" << int(yp.las(yp.mode)) << ";"
      << int(yp.las(yp.reset));
    for (const auto* k : yp.k)
        n << "," << int(yp.las(k));
    return n;
}

void TvinnePanel::paint(Graphics& g)
{
    ritaYta(g);
    if (iBild)
        return;
    fyllLysdiod(g, gateLysdiod(), proc.uiGate.load() ? VrenColours::sodium : kSlacktA);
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
        if (w <= 0 || h <= 0 || !(s > 0.0f))
            return;
        const auto f = bildminne::fas(panel, s);
        const int bw = int(std::ceil(float(w) * s + f.x)), bh = int(std::ceil(float(h) * s + f.y));
        const String nyckel = panel.ytNyckel();
        if (bild.isNull() || bild.getWidth() != bw || bild.getHeight() != bh) {
            bild = Image(Image::RGB, bw, bh, false);
            smutsigt = panel.getLocalBounds();
        }
        if (s != skala || f != fas || nyckel != yta) {
            skala = s;
            fas = f;
            yta = nyckel;
            smutsigt = panel.getLocalBounds();
        }
        // Only what this paint shows: a child elsewhere is looked at when a paint reaches it.
        const auto synligt = g.getClipBounds();
        for (auto* barn : panel.getChildren())
            if (auto* b = dynamic_cast<bildminne::Komponentbild*>(barn->getCachedComponentImage());
                b != nullptr && barn->isVisible() && barn->getBounds().intersects(synligt) && b->inaktuell())
                smutsigt.add(barn->getBounds());
        if (!smutsigt.isEmpty()) {
            Graphics ig(bild);
            ig.addTransform(AffineTransform::scale(s).translated(f.x, f.y));
            ig.reduceClipRegion(smutsigt);
            smutsigt.clear();
            const ScopedValueSetter<bool> iBild(panel.iBild, true);
            panel.paintEntireComponent(ig, true);
        }
        {
            // Device pixel onto device pixel. The areas asked for since the last paint are copied
            // one at a time: the framework clips a copy of the whole picture to the repainted
            // region line by line, which for a few LEDs costs more than all the rest of the paint.
            // Each area is taken with a margin of at least a device pixel, so that what is left
            // of the region after them is only what no one asked for, as when the window is shown.
            Graphics::ScopedSaveState spara(g);
            g.setImageResamplingQuality(Graphics::lowResamplingQuality);
            g.setColour(Colours::black);
            for (const auto& r : bitar) {
                const auto yta = r.expanded(kMarginal);
                if (!g.clipRegionIntersects(yta))
                    continue;
                const auto d = (yta.toFloat() * s + f).getSmallestIntegerContainer().getIntersection(bild.getBounds());
                if (!d.isEmpty())
                    g.drawImageTransformed(bild.getClippedImage(d),
                                           AffineTransform::translation(float(d.getX()) - f.x, float(d.getY()) - f.y)
                                               .scaled(1.0f / s),
                                           false);
                g.excludeClipRegion(yta);
            }
            bitar.clear();
            if (!g.isClipEmpty())
                g.drawImageTransformed(bild, AffineTransform::translation(-f.x, -f.y).scaled(1.0f / s), false);
        }
        if (panel.deepPanel.isVisible() || panel.aboutOverlay.isVisible())
            return;
        {
            // Under the children: a control or a tooltip over an LED hides it.
            Graphics::ScopedSaveState spara(g);
            const int bredd = kLysSteg * (TvinnePanel::kSteg - 1) + kLysD;
            const Rectangle<int> lysdioder[] = {panel.gateLysdiod(), {kLysX, kLysY[0], bredd, kLysD},
                                                {kLysX, kLysY[1], bredd, kLysD}, {kLysX, kLysY[2], bredd, kLysD}};
            for (auto* barn : panel.getChildren())
                if (barn->isVisible() && g.clipRegionIntersects(barn->getBounds()) && dynamic_cast<Knob*>(barn) == nullptr)
                    for (const auto& l : lysdioder)
                        if (barn->getBounds().intersects(l))
                            g.excludeClipRegion(barn->getBounds());
            fyllLysdiod(g, panel.gateLysdiod(), panel.proc.uiGate.load() ? VrenColours::sodium : kSlacktA);
            panel.ritaLysdioder(g);
        }
        panel.paintOverChildren(g);
    }

    bool invalidateAll() override
    {
        smutsigt = panel.getLocalBounds();
        bitar.clear();
        return true;
    }

    bool invalidate(const Rectangle<int>& r) override
    {
        if (!panel.baraLysdioder)
            smutsigt.add(r);
        // Past a few dozen the list starts again; what it lets go is copied with the rest.
        if (bitar.size() < kBitar)
            bitar.add(r);
        else
            bitar.clear();
        return true;
    }

    // The next paint finds a null image and builds it anew.
    void releaseResources() override { bild = {}; }

private:
    // The margin is a device pixel at the smallest window scale, a half.
    static constexpr int kMarginal = 2, kBitar = 48;

    TvinnePanel& panel;
    Image bild;
    RectangleList<int> smutsigt;
    // The areas asked to be repainted since the last paint.
    Array<Rectangle<int>> bitar;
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

    const int m = int(yp.las(yp.mode));
    const int i = jlimit(0, 5, m);
    auto rader = modeRader();
    g.setColour(VrenColours::text);
    g.setFont(fet(12.0f));
    g.drawText(sprak::trU(kModeNamn[i]), rader.removeFromTop(14), Justification::centredRight, true);
    String typ = sprak::trU(kModeTyp[i]);
    if (m >= 3)
        typ += sprak::trU("  ·  A + B I SERIE");
    g.setColour(VrenColours::muted);
    g.setFont(vanlig(10.0f));
    g.drawText(typ, rader, Justification::centredRight, true);

    g.setFont(fet(12.0f));
    const struct {
        const char* text;
        Colour colour;
        int y, h;
    } texter[] = {{"CH-A", VrenColours::sodium, 64, 100}, {"CH-B", VrenColours::cold, 164, 100},
                 {"CH-C", VrenColours::concrete, 264, 86}, {"SLÄP", VrenColours::sodiumDk, 350, 76},
                 {"", VrenColours::cold, 426, 64}};
    for (const auto& r : texter) {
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

    ritaJack(g);
}

Rectangle<int> TvinnePanel::lysdiod(int rad, int n) const { return {kLysX + kLysSteg * n, kLysY[rad], kLysD, kLysD}; }

Rectangle<int> TvinnePanel::morkning(int n) const
{
    const int colW = (sequencerPlate.getWidth() - 20 - 52) / 12;
    return {sequencerPlate.getX() + 52 + 12 + colW * n, sequencerPlate.getY() + 26, colW - 4, 408};
}

Rectangle<int> TvinnePanel::modeRader() const
{
    const int y = clockPlate.getY() + jmin(jmax(clockPlate.getHeight() - 60, 0), 92) + 32;
    return {clockPlate.getX() + 12, y, clockPlate.getWidth() - 24, 26};
}

TvinnePanel::Ytlage TvinnePanel::ytlage() const
{
    Ytlage y;
    const int s = proc.uiStep.load();
    y.mode = int(yp.las(yp.mode));
    const int stegB = yp.las(yp.vaxelB) > 0.5f ? proc.uiStepB.load() : s % 12;
    const int stegC = yp.las(yp.vaxelC) > 0.5f ? proc.uiStepC.load() : s % 12;
    for (int n = 0; n < kSteg; ++n) {
        const auto i = size_t(n);
        y.lysdioder[0][i] = s >= 0 && (y.mode < 3 ? n == s % 12 : n == s);
        y.lysdioder[1][i] = s >= 0 && (y.mode < 3 ? n == stegB : n + 12 == s);
        y.lysdioder[2][i] = s >= 0 && n == stegC;
        y.tyst[i] = yp.las(yp.on[i]) < 0.5f;
        y.kablar[i] = int(yp.las(yp.k[i]));
    }
    y.gate = proc.uiGate.load();
    y.reset = int(yp.las(yp.reset));
    return y;
}

void TvinnePanel::ritaLysdioder(Graphics& g)
{
    const auto y = ytlage();
    const Colour pa[3] = {VrenColours::sodium, VrenColours::cold, VrenColours::concrete};
    const Colour av[3] = {kSlacktA, kSlacktB, kSlacktC};
    for (int rad = 0; rad < 3; ++rad)
        for (int n = 0; n < kSteg; ++n)
            fyllLysdiod(g, lysdiod(rad, n), y.lysdioder[size_t(rad)][size_t(n)] ? pa[rad] : av[rad]);
}

void TvinnePanel::ritaJack(Graphics& g)
{
    const int reset = int(yp.las(yp.reset));
    bool tillSteg = false, tillStartStop = false;
    for (int n = 0; n < kSteg; ++n) {
        const int k = int(yp.las(yp.k[size_t(n)]));
        tillSteg = tillSteg || k == 1;
        tillStartStop = tillStartStop || k == 2;
        drawJack(g, jack(n), k != 0 || n + 1 == reset);
    }
    const bool lit[3] = {reset > 0, tillSteg, tillStartStop};
    for (int i = 0; i < 3; ++i)
        drawJack(g, ingang(i), lit[i]);
}

void TvinnePanel::paintOverChildren(Graphics& g)
{
    if (iBild || deepPanel.isVisible() || aboutOverlay.isVisible())
        return;
    g.setColour(Colour(0x9e201f1b));
    for (int n = 0; n < kSteg; ++n)
        if (g.clipRegionIntersects(morkning(n)) && yp.las(yp.on[size_t(n)]) < 0.5f)
            g.fillRect(morkning(n));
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
    bool hela = false;
    if (skin != lastSkinKey) {
        lastSkinKey = skin;
        hela = true;
        repaint();
    }
    if (djup)
        return;

    const int program = proc.currentProgram.load() + 1;
    if (presetBox.getSelectedId() != program)
        presetBox.setSelectedId(program, dontSendNotification);

    const bool r = proc.uiRunning.load();
    const bool synk = yp.las(yp.synk) > 0.5f, range5 = yp.las(yp.range5) > 0.5f;
    if (synk != lastSynk || range5 != lastRange5) {
        lastSynk = synk;
        lastRange5 = range5;
        hela = true;
        repaint();
    }
    // Whatever changed an element, the host, a click, a program or a restore, the tick finds it
    // here; a whole repaint this tick already covers them.
    const Ytlage nu = ytlage();
    if (!hela) {
        const ScopedValueSetter<bool> lysdioder(baraLysdioder, true);
        ommala(lastYta, nu);
    }
    lastYta = nu;
    startStopButton.setToggleState(r, dontSendNotification);
}

void TvinnePanel::ommala(const Ytlage& fore, const Ytlage& nu)
{
    if (nu.gate != fore.gate)
        repaint(gateLysdiod());
    for (int rad = 0; rad < 3; ++rad)
        for (int n = 0; n < kSteg; ++n)
            if (nu.lysdioder[size_t(rad)][size_t(n)] != fore.lysdioder[size_t(rad)][size_t(n)])
                repaint(lysdiod(rad, n));
    for (int n = 0; n < kSteg; ++n)
        if (nu.tyst[size_t(n)] != fore.tyst[size_t(n)])
            repaint(morkning(n));
    if (nu.mode != fore.mode)
        repaint(modeRader());

    // A cable repaints where it hung and where it hangs; a jack or an input whose ring lights or
    // goes dark repaints that jack.
    const auto kabelOmrade = [this](Rectangle<int> hangde, Rectangle<int> hanger) {
        if (!hangde.isEmpty() || !hanger.isEmpty())
            repaint(hangde.isEmpty() ? hanger : hanger.isEmpty() ? hangde : hangde.getUnion(hanger));
    };
    const auto kabel = [this](int n, int k) { return k == 1 || k == 2 ? kabelRuta(n, k) : Rectangle<int>(); };
    const auto resetKabel = [this](int r) { return r > 0 && r <= kSteg ? kabelRuta(r - 1, 0) : Rectangle<int>(); };
    const auto tand = [](const Ytlage& y, int n) { return y.kablar[size_t(n)] != 0 || y.reset == n + 1; };
    const auto ingangar = [](const Ytlage& y) {
        std::array<bool, 3> lit{y.reset > 0, false, false};
        for (const int k : y.kablar)
            if (k == 1 || k == 2)
                lit[size_t(k)] = true;
        return lit;
    };
    for (int n = 0; n < kSteg; ++n) {
        const int k0 = fore.kablar[size_t(n)], k1 = nu.kablar[size_t(n)];
        if (k0 != k1)
            kabelOmrade(kabel(n, k0), kabel(n, k1));
        if (tand(fore, n) != tand(nu, n))
            repaint(jack(n).getSmallestIntegerContainer());
    }
    if (nu.reset != fore.reset)
        kabelOmrade(resetKabel(fore.reset), resetKabel(nu.reset));
    const auto fa = ingangar(fore), na = ingangar(nu);
    for (int i = 0; i < 3; ++i)
        if (fa[size_t(i)] != na[size_t(i)])
            repaint(ingang(i).getSmallestIntegerContainer());
}
