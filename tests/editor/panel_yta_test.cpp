// The front panel's face as the framework draws it: LEDs in both run layouts and with gears,
// jacks, darkened steps and mode texts; and the refresh, which repaints only what changed.

#include "editor/palett.h"
#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

constexpr float kSkala = 2.0f;

const Colour kAv[3] = {Colour(0xff3a2a1c), Colour(0xff1c3236), Colour(0xff2c2b28)};
const Colour kPa[3] = {VrenColours::sodium, VrenColours::cold, VrenColours::concrete};
constexpr float kLedY[3] = {68.0f, 165.0f, 265.0f};

// The columns whose LED is lit in each row, or -1 for none; a lit LED is one column only.
struct LedFall {
    int mode, vaxelB, vaxelC, steg, stegB, stegC;
    int a, b, c;
};

// Records what the panel asks to have repainted, in its own coordinates.
struct Ommalning : CachedComponentImage {
    std::vector<Rectangle<int>>& rutor;
    Rectangle<int> hela;
    Ommalning(std::vector<Rectangle<int>>& r, Rectangle<int> h) : rutor(r), hela(h) {}
    void paint(Graphics&) override {}
    bool invalidateAll() override
    {
        rutor.push_back(hela);
        return false;
    }
    bool invalidate(const Rectangle<int>& r) override
    {
        rutor.push_back(r);
        return false;
    }
    void releaseResources() override {}
};

std::set<std::tuple<int, int, int, int>> som(const std::vector<Rectangle<int>>& v)
{
    std::set<std::tuple<int, int, int, int>> s;
    for (const auto& r : v)
        s.insert({r.getX(), r.getY(), r.getWidth(), r.getHeight()});
    return s;
}

std::set<std::tuple<int, int, int, int>> som(std::initializer_list<Rectangle<int>> v) { return som(std::vector(v)); }

} // namespace

TEST(PanelYta, StepLedsInBothLayoutsAndWithGears)
{
    const LedFall fall[] = {
        {1, 0, 0, -1, 0, 0, -1, -1, -1}, // nothing runs
        {0, 0, 0, 3, 9, 9, 3, 3, 3},     // gears off: B and C follow A
        {1, 1, 1, 3, 5, 7, 3, 5, 7},     // gears on
        {4, 0, 0, 15, 0, 0, -1, 3, 3},   // one row of 24: step 16 on row B
        {3, 0, 0, 5, 0, 0, 5, -1, 5},
        {4, 0, 1, 20, 0, 2, -1, 8, 2},
    };
    panelprov::Prov prov;
    auto& p = prov.bygg();
    for (const auto& f : fall) {
        prov.satt("mode", float(f.mode));
        prov.satt("vaxelB", float(f.vaxelB));
        prov.satt("vaxelC", float(f.vaxelC));
        prov.proc->uiStep = f.steg;
        prov.proc->uiStepB = f.stegB;
        prov.proc->uiStepC = f.stegC;
        const Image img = bild::rita(p, kSkala);
        const int lit[3] = {f.a, f.b, f.c};
        for (int rad = 0; rad < 3; ++rad)
            for (int n = 0; n < 12; ++n) {
                const Colour vantad = n == lit[rad] ? kPa[rad] : kAv[rad];
                EXPECT_TRUE(bild::nara(bild::px(img, 382.5f + 78.0f * float(n), kLedY[rad] + 3.5f, kSkala), vantad))
                    << "mode " << f.mode << " step " << f.steg << " row " << rad << " column " << n;
            }
    }
}

TEST(PanelYta, GateLedAndJacksFollowTheValues)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    // The ring is probed at its top: the cables hang from the jacks' centres and cross the
    // sides and the lower halves of the jacks they pass.
    auto ring = [&](const Image& img, float x, float w, float y) { return bild::px(img, x + w / 2.0f, y + 0.8f, kSkala); };

    Image img = bild::rita(p, kSkala);
    EXPECT_TRUE(bild::nara(bild::px(img, 114.0f, 92.0f, kSkala), kAv[0]));
    for (int n = 0; n < 12; ++n)
        EXPECT_TRUE(bild::nara(ring(img, 350.0f + 78.0f * float(n), 22.0f, 507.0f), VrenColours::line2, 6)) << n;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bild::nara(ring(img, 300.0f, 16.0f, 492.0f + 23.0f * float(i)), VrenColours::line2, 6)) << i;

    prov.proc->uiGate = true;
    prov.satt("reset", 7);
    prov.satt("k3", 1);
    prov.satt("k5", 2);
    img = bild::rita(p, kSkala);
    EXPECT_TRUE(bild::nara(bild::px(img, 114.0f, 92.0f, kSkala), VrenColours::sodium));
    for (int n = 0; n < 12; ++n) {
        const bool tand = n == 2 || n == 4 || n == 6;
        EXPECT_TRUE(bild::nara(ring(img, 350.0f + 78.0f * float(n), 22.0f, 507.0f), tand ? VrenColours::sodium : VrenColours::line2, 6))
            << n;
    }
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bild::nara(ring(img, 300.0f, 16.0f, 492.0f + 23.0f * float(i)), VrenColours::sodium, 6)) << i;

    // Each input lights on its own cable only.
    prov.satt("reset", 0);
    prov.satt("k5", 0);
    img = bild::rita(p, kSkala);
    const bool inne[3] = {false, true, false};
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(bild::nara(ring(img, 300.0f, 16.0f, 492.0f + 23.0f * float(i)), inne[i] ? VrenColours::sodium : VrenColours::line2, 6))
            << i;
}

TEST(PanelYta, SilentStepsAreDarkenedOverTheirKnobsOnly)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    const Image alla = bild::rita(p);
    for (const auto& [steg, x] : {std::pair{2, 402}, std::pair{11, 1104}}) {
        prov.satt("on" + String(steg), 0);
        const Image tyst = bild::rita(p);
        // The switch itself shows off too; outside the switch the darkened area alone differs.
        auto utan = tyst.createCopy();
        const auto knapp = p.stepSwitches[size_t(steg - 1)].getBounds();
        for (int yy = knapp.getY(); yy < knapp.getBottom(); ++yy)
            for (int xx = knapp.getX(); xx < knapp.getRight(); ++xx)
                utan.setPixelAt(xx, yy, alla.getPixelAt(xx, yy));
        EXPECT_EQ(bild::skillnad(alla, utan, 2), Rectangle<int>(x, 82, 74, 408)) << steg;
        // Ground at 0.62 over the plate.
        EXPECT_TRUE(bild::nara(tyst.getPixelAt(x + 2, 484), alla.getPixelAt(x + 2, 484).overlaidWith(Colour(0x9e201f1b)), 2));
        // With the deep panel open nothing is drawn over the children.
        p.deepPanel.setVisible(true);
        const Image djupTyst = bild::rita(p);
        prov.satt("on" + String(steg), 1);
        EXPECT_EQ(bild::olika(djupTyst, bild::rita(p), djupTyst.getBounds()), 0) << steg;
        p.deepPanel.setVisible(false);
    }
}

TEST(PanelYta, ModeLinesNameTheModeAndTheLayout)
{
    const bild::Sprak sv(false);
    panelprov::Prov prov;
    auto& p = prov.bygg();
    auto rader = [&](int mode) {
        prov.satt("mode", float(mode));
        return bild::rita(p, kSkala).getClippedImage(Rectangle<int>(0, 360, 520, 52));
    };
    const Image m0 = rader(0), m1 = rader(1), m2 = rader(2), m4 = rader(4), m3 = rader(3);
    // Same layout, other name: only the first line changes; same name, other layout: only the second.
    const auto namn = bild::skillnad(m2, m1).toFloat() / kSkala;
    EXPECT_GE(namn.getY(), 0.0f);
    EXPECT_LE(namn.getBottom(), 14.0f);
    EXPECT_NEAR(namn.getRight(), 238.0f, 2.0f);
    const auto typ = bild::skillnad(m1, m4).toFloat() / kSkala;
    EXPECT_GE(typ.getY(), 14.0f);
    EXPECT_LE(typ.getBottom(), 26.0f);
    EXPECT_NEAR(typ.getRight(), 238.0f, 2.0f);
    // "1 × 24  ·  A + B I SERIE" is far wider than "3 × 12".
    EXPECT_LT(typ.getX(), 160.0f);
    EXPECT_EQ(bild::olika(m0, m3, {0, 0, 520, 28}), 0);
    EXPECT_GT(bild::olika(m0, m3, {0, 28, 520, 24}), 0);
}

TEST(PanelYta, RefreshRepaintsOnlyWhatChanged)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.stopTimer();
    p.setVisible(true);
    std::vector<Rectangle<int>> rutor;
    p.setCachedComponentImage(new Ommalning(rutor, p.getLocalBounds()));
    const auto hela = som({p.getLocalBounds()});
    auto tick = [&] {
        rutor.clear();
        p.timerCallback();
        return som(rutor);
    };
    const auto led = [](int rad, int n) { return Rectangle<int>(379 + 78 * n, int(kLedY[rad]), 7, 7); };
    const auto kolumn = [&](int n) { return som({led(0, n), led(1, n), led(2, n)}); };
    const auto och = [](auto a, const auto& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Rectangle<int> gate(110, 88, 8, 8);

    EXPECT_EQ(tick(), hela) << "the first skin key";
    EXPECT_EQ(tick(), som({})) << "nothing changed";
    prov.proc->uiStep = 4;
    EXPECT_EQ(tick(), kolumn(4)) << "the LEDs that light";
    EXPECT_EQ(tick(), som({}));
    prov.proc->uiStep = 5;
    EXPECT_EQ(tick(), och(kolumn(4), kolumn(5))) << "the LEDs that go dark and those that light";
    prov.proc->uiGate = true;
    EXPECT_EQ(tick(), som({gate}));
    EXPECT_EQ(tick(), som({})) << "a gate held open";
    prov.proc->uiGate = false;
    EXPECT_EQ(tick(), som({gate}));

    prov.proc->uiRunning = true;
    EXPECT_EQ(tick(), som({p.startStopButton.getBounds()})) << "START / STOP lights itself";
    EXPECT_EQ(tick(), som({})) << "running on one step";
    prov.proc->uiStep = -1;
    prov.proc->uiRunning = false;
    auto sista = tick();
    sista.erase({26, 242, 96, 40}); // START / STOP goes dark
    EXPECT_EQ(sista, kolumn(5)) << "the sequence stops";

    // A switched-off step repaints its column only; back on, again.
    prov.satt("on2", 0);
    EXPECT_EQ(tick(), som({{402, 82, 74, 408}}));
    EXPECT_EQ(tick(), som({}));
    prov.satt("on2", 1);
    EXPECT_EQ(tick(), som({{402, 82, 74, 408}}));

    // The mode repaints its two lines and the LEDs the other layout lights otherwise: step 18 is
    // column 6 of all three rows in rows of 12, and only of rows B and C in one row of 24.
    prov.proc->uiStep = 17;
    EXPECT_EQ(tick(), kolumn(5));
    prov.satt("mode", 4);
    EXPECT_EQ(tick(), som({{24, 180, 214, 26}, led(0, 5)}));
    // A gear moves row C away from A.
    prov.proc->uiStepC = 9;
    EXPECT_EQ(tick(), som({})) << "the gear is locked";
    prov.satt("vaxelC", 3);
    EXPECT_EQ(tick(), som({led(2, 5), led(2, 9)}));

    // A cable repaints the area it covers and the rings it lights.
    const Rectangle<int> tio(350 + 78 * 9, 507, 22, 22), resetIn(300, 492, 16, 16), stepIn(300, 515, 16, 16);
    prov.satt("k10", 1);
    auto k = tick();
    ASSERT_EQ(k.size(), 3u);
    EXPECT_TRUE(k.count({tio.getX(), tio.getY(), 22, 22}) == 1 && k.count({300, 515, 16, 16}) == 1);
    for (const auto& [x, y, w, h] : k) {
        const Rectangle<int> r(x, y, w, h);
        if (r != tio && r != stepIn) {
            // Both plugs, and the shadow under the sag.
            EXPECT_TRUE(r.toFloat().contains(Rectangle<float>(11.0f, 11.0f).withCentre({361.0f + 78.0f * 9.0f, 518.0f})));
            EXPECT_TRUE(r.toFloat().contains(Rectangle<float>(11.0f, 11.0f).withCentre({308.0f, 523.0f})));
            EXPECT_GE(r.getBottom(), 542) << "the sag and the shadow under it";
        }
    }
    EXPECT_EQ(tick(), som({}));
    // The reset cable moved from step 10 to step 3: one area over where it was and where it is.
    prov.satt("reset", 10);
    k = tick();
    ASSERT_EQ(k.size(), 2u) << "the jack was lit already; RESET IN and the cable";
    EXPECT_EQ(k.count({300, 492, 16, 16}), 1u);
    prov.satt("reset", 3);
    k = tick();
    ASSERT_EQ(k.size(), 2u) << "jack 3 lights; jack 10 keeps its STEP IN cable";
    EXPECT_EQ(k.count({350 + 78 * 2, 507, 22, 22}), 1u);
    for (const auto& [x, y, w, h] : k)
        if (w != 22)
            EXPECT_TRUE(Rectangle<int>(x, y, w, h).contains(Rectangle<int>(303, 495, 765, 28)))
                << "from RESET IN past jack 10";
    EXPECT_EQ(tick(), som({}));

    prov.satt("tv2_32", 1);
    EXPECT_EQ(tick(), hela);
    EXPECT_EQ(tick(), som({}));
    prov.satt("synk", 0);
    EXPECT_EQ(tick(), hela);
    prov.satt("range5", 1);
    EXPECT_EQ(tick(), hela);
    EXPECT_EQ(tick(), som({}));

    // The deep panel open on the patch page: only a module output it draws repaints it.
    p.deepPanel.show(2);
    p.deepPanel.setVisible(true);
    prov.proc->uiRunning = true;
    EXPECT_EQ(tick(), som({}));
    prov.satt("tv2_156", 3);
    EXPECT_EQ(tick(), som({p.deepPanel.getBounds()}));
    EXPECT_EQ(tick(), som({}));
    prov.satt("tv2_33", 1);
    EXPECT_EQ(tick(), hela) << "the skin is watched with the deep panel open";
    p.deepPanel.show(1);
    rutor.clear();
    prov.satt("tv2_151", 2);
    EXPECT_EQ(tick(), som({})) << "another page draws no modules";
    p.setCachedComponentImage(nullptr);
}

TEST(PanelYta, DeepPanelOpenTakesTheStatusLineAndLeavesTheFront)
{
    panelprov::Prov prov;
    auto& p = prov.bygg();
    p.stopTimer();
    auto* status = new Label();
    p.deepPanel.comps.add(status);
    p.deepPanel.status = status;
    p.deepPanel.setVisible(true);
    prov.proc->performance.uiMemory = 3;
    prov.proc->uiLearnedCc = 74;
    prov.proc->uiRunning = true;
    prov.proc->applyPreset(6);
    p.timerCallback();
    EXPECT_EQ(status->getText(), "LIVE  3     /     CC  74");
    EXPECT_FALSE(p.startStopButton.getToggleState());
    EXPECT_EQ(p.presetBox.getSelectedId(), 0);

    p.deepPanel.setVisible(false);
    p.timerCallback();
    EXPECT_TRUE(p.startStopButton.getToggleState());
    EXPECT_EQ(p.presetBox.getSelectedId(), 7);
    // A program the box does not show is cleared on the next tick, applying nothing.
    prov.proc->currentProgram = -1;
    const auto varden = prov.alla();
    p.timerCallback();
    EXPECT_EQ(p.presetBox.getSelectedId(), 0);
    EXPECT_EQ(prov.alla(), varden);
}
