// The panel on screen is copied from pictures kept between paints. After any change that shows,
// the screen must read exactly as the panel drawn directly, at every window scale; and a window
// that is drawn again only where the panel asks, as the host's is, must show every change at the
// next tick, running or stopped.

#include <functional>
#include <set>
#include <vector>

#include "tests/editor/panelprov.h"

using namespace juce;

namespace {

struct Andring {
    const char* namn;
    std::function<void(panelprov::Prov&, TvinnePanel&, std::unique_ptr<Component>&)> gor;
};

const Andring kAndringar[] = {
    {"the step moves while the sequence runs",
     [](panelprov::Prov& pr, TvinnePanel&, auto&) {
         pr.proc->uiRunning = true;
         pr.proc->uiStep = 4;
         pr.proc->uiGate = true;
     }},
    {"the sequence stops", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.proc->uiStep = -1; }},
    {"the host turns a knob", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.satt("a3", 0.8f); }},
    {"cables light their jacks",
     [](panelprov::Prov& pr, TvinnePanel&, auto&) {
         pr.satt("k5", 1);
         pr.satt("reset", 7);
     }},
    {"the mode lines follow the mode", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.satt("mode", 4); }},
    {"SYNK off gives SPEED another text", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.satt("synk", 0); }},
    {"RANGE 5V gives rows A and B other texts", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.satt("range5", 1); }},
    {"a silent step is darkened", [](panelprov::Prov& pr, TvinnePanel&, auto&) { pr.satt("on2", 0); }},
    {"a child over the LEDs hides them, as a tooltip would",
     [](panelprov::Prov& pr, TvinnePanel& p, std::unique_ptr<Component>& lapp) {
         pr.proc->uiStep = 5;
         lapp = std::make_unique<TextButton>("TIPS");
         lapp->setBounds(400, 60, 120, 220);
         p.addAndMakeVisible(*lapp);
     }},
    {"English",
     [](panelprov::Prov&, TvinnePanel& p, auto&) {
         sprak::sattEngelska(true);
         p.texter();
     }},
};

// The host's window as the X peer keeps it: drawn again only in the areas the panel asks to have
// repainted; everywhere else it shows what was drawn there before.
struct Skarm : CachedComponentImage {
    explicit Skarm(Component& f) : fonster(f), bild(Image::ARGB, f.getWidth(), f.getHeight(), true)
    {
        smutsigt = f.getLocalBounds();
    }
    void paint(Graphics&) override {}
    bool invalidateAll() override
    {
        smutsigt = fonster.getLocalBounds();
        return false;
    }
    bool invalidate(const Rectangle<int>& r) override
    {
        smutsigt.add(r);
        return false;
    }
    void releaseResources() override {}

    // Paints what was asked for, as the peer does on its next paint: the window and its children,
    // the panel through its pictures.
    const Image& visa()
    {
        if (!smutsigt.isEmpty()) {
            Graphics g(bild);
            g.reduceClipRegion(smutsigt);
            smutsigt.clear();
            fonster.paintEntireComponent(g, false);
        }
        return bild;
    }

    Component& fonster;
    Image bild;
    RectangleList<int> smutsigt;
};

// Two panels on one processor, each in a window at the same scale: the one the host shows, kept
// as the peer keeps it, and one drawn directly, with no picture at all. Neither runs its timer;
// a tick is called by hand.
struct Tva {
    explicit Tva(float skala) : p(prov.bygg()), direkt(*prov.proc)
    {
        for (auto [panel, f] : {std::pair{&p, &skarmFonster}, std::pair{&direkt, &direktFonster}}) {
            panel->stopTimer();
            f->addAndMakeVisible(*panel);
            panel->setTransform(AffineTransform::scale(skala));
            f->setSize(roundToInt(1290.0f * skala), roundToInt(780.0f * skala));
            f->setVisible(true);
        }
        direkt.setCachedComponentImage(nullptr);
        for (auto* barn : direkt.getChildren())
            if (dynamic_cast<Knob*>(barn) != nullptr)
                barn->setCachedComponentImage(nullptr);
        skarm = new Skarm(skarmFonster);
        skarmFonster.setCachedComponentImage(skarm);
    }
    ~Tva()
    {
        skarmFonster.removeAllChildren();
        direktFonster.removeAllChildren();
    }

    // One tick of both, then the pixels in which the window differs from the direct drawing; as
    // above, only a stale element differs by more than the knobs' edge pixels.
    int tick()
    {
        p.timerCallback();
        direkt.timerCallback();
        const Image& s = skarm->visa();
        const Image d = direktBild();
        const int n = bild::olika(s, d, s.getBounds(), 32);
        if (n > 0)
            skillnad = bild::skillnad(s, d, 32);
        return n;
    }

    Image direktBild() { return direktFonster.createComponentSnapshot(direktFonster.getLocalBounds(), true, 1.0f); }

    panelprov::Prov prov;
    TvinnePanel& p;
    TvinnePanel direkt;
    Component skarmFonster, direktFonster;
    Skarm* skarm = nullptr;
    Rectangle<int> skillnad;
};

struct Stillastaende {
    const char* namn;
    std::function<void(Tva&)> gor;
};

// What a musician does with the host stopped, and what the host or the plug-in does then.
const Stillastaende kStilla[] = {
    {"a click switches step 2 off",
     [](Tva& t) {
         t.p.stepSwitches[1].triggerClick();
         bild::pumpa(30);
     }},
    {"the host sets mode 4", [](Tva& t) { t.prov.satt("mode", 4); }},
    {"the host plugs k6", [](Tva& t) { t.prov.satt("k6", 1); }},
    {"the host sets reset 9", [](Tva& t) { t.prov.satt("reset", 9); }},
    {"program 3 from the box", [](Tva& t) { t.p.presetBox.setSelectedId(4, sendNotificationSync); }},
    {"program 11 from the box", [](Tva& t) { t.p.presetBox.setSelectedId(12, sendNotificationSync); }},
    {"a memory recall",
     [](Tva& t) {
         auto& pr = t.prov;
         pr.satt("on5", 0);
         pr.satt("on9", 0);
         pr.proc->storeSlot(0, 8);
         pr.satt("on5", 1);
         pr.satt("on9", 1);
         EXPECT_EQ(t.tick(), 0) << "before the recall, in " << t.skillnad.toString();
         pr.proc->recallSlot(0);
     }},
    {"a state restore",
     [](Tva& t) {
         TvinneProcessor annan;
         for (const auto& [id, v] : {std::pair{"mode", 3.0f}, {"k7", 2.0f}, {"k2", 1.0f}, {"reset", 4.0f},
                                     {"on10", 0.0f}, {"vaxelB", 2.0f}, {"vaxelC", 6.0f}}) {
             auto* q = annan.apvts.getParameter(id);
             q->setValueNotifyingHost(q->convertTo0to1(v));
         }
         MemoryBlock m;
         annan.getStateInformation(m);
         t.prov.proc->setStateInformation(m.getData(), int(m.getSize()));
     }},
};

} // namespace

TEST(PanelBild, AWindowDrawnOnlyWhereAskedShowsEveryChangeWhileStopped)
{
    for (const float skala : {1.0f, 1.5f}) {
        for (const auto& a : kStilla) {
            SCOPED_TRACE(String(a.namn) + " at scale " + String(skala));
            Tva t(skala);
            // Stopped on step 6, rows B and C on steps of their own once a gear turns.
            t.prov.proc->uiStep = 5;
            t.prov.proc->uiStepB = 2;
            t.prov.proc->uiStepC = 9;
            EXPECT_EQ(t.tick(), 0) << "as it opened, in " << t.skillnad.toString();
            const Image fore = t.direktBild();
            a.gor(t);
            EXPECT_EQ(t.tick(), 0) << "differing in " << t.skillnad.toString();
            EXPECT_GT(bild::olika(fore, t.direktBild(), fore.getBounds(), 32), 0) << "the change shows";
        }
    }
}

TEST(PanelBild, TheScreenReadsAsThePanelDrawnDirectlyAfterEveryChange)
{
    for (const float skala : {1.0f, 0.85f, 1.5f}) {
        for (const auto& a : kAndringar) {
            SCOPED_TRACE(String(a.namn) + " at scale " + String(skala));
            panelprov::Prov prov;
            auto& p = prov.bygg();
            std::unique_ptr<Component> lapp;
            p.stopTimer();
            prov.proc->uiRunning = true;
            prov.proc->uiStep = 2;
            Component fonster;
            fonster.addAndMakeVisible(p);
            p.setTransform(AffineTransform::scale(skala));
            fonster.setSize(roundToInt(1290.0f * skala), roundToInt(780.0f * skala));
            const auto bild = [&] { return fonster.createComponentSnapshot(fonster.getLocalBounds(), true, 1.0f); };

            p.timerCallback();
            bild(); // the pictures as they were
            a.gor(prov, p, lapp);
            p.timerCallback();
            p.timerCallback();
            const Image skarm = bild();

            p.setCachedComponentImage(nullptr);
            for (auto* barn : p.getChildren())
                if (dynamic_cast<Knob*>(barn) != nullptr)
                    barn->setCachedComponentImage(nullptr);
            const Image direkt = bild();
            // A picture left stale shows as a whole LED, text or knob; what remains are edge pixels
            // of the knobs' ticks, which the rasteriser covers a little differently at another
            // offset from the origin.
            EXPECT_EQ(bild::olika(skarm, direkt, skarm.getBounds(), 32), 0)
                << "differing in " << bild::skillnad(skarm, direkt, 32).toString();
        }
    }
}

TEST(PanelBild, AWindowDrawnOnlyWhereAskedFollowsEveryTickWhileRunning)
{
    const struct {
        const char* namn;
        std::vector<std::pair<const char*, float>> varden;
    } fall[] = {
        {"rows of 12", {}},
        {"one row of 24", {{"mode", 4.0f}}},
        {"rows B and C on gears", {{"vaxelB", 3.0f}, {"langdB", 5.0f}, {"vaxelC", 7.0f}, {"langdC", 7.0f}}},
    };
    for (const auto& f : fall) {
        SCOPED_TRACE(f.namn);
        Tva t(1.0f);
        for (const auto& [id, v] : f.varden)
            t.prov.satt(id, v);
        auto& proc = *t.prov.proc;
        panelprov::Vardshuvud huvud;
        proc.setPlayHead(&huvud);
        proc.prepareToPlay(48000.0, 512);
        AudioBuffer<float> ljud(2, 512);
        int fel = 0, forsta = -1;
        Rectangle<int> var;
        std::set<int> steg;
        bool egnaSteg = false;
        // Three bars of sixteenths at the default SPEED, ticking every three blocks (32 ms).
        for (int n = 0; n < 188; ++n) {
            for (int b = 0; b < 3; ++b) {
                MidiBuffer midi;
                proc.processBlock(ljud, midi);
                huvud.ppq += 512.0 * 2.0 / 48000.0;
            }
            if (t.tick() > 0 && fel++ == 0) {
                forsta = n;
                var = t.skillnad;
            }
            const int s = proc.uiStep.load();
            steg.insert(s);
            egnaSteg = egnaSteg || (s >= 0 && (proc.uiStepB.load() != s % 12 || proc.uiStepC.load() != s % 12));
        }
        EXPECT_EQ(fel, 0) << "first at tick " << forsta << " in " << var.toString();
        EXPECT_TRUE(proc.uiRunning.load());
        EXPECT_GE(steg.size(), f.varden.size() == 1 ? 24u : 12u) << "every step of the layout came round";
        EXPECT_EQ(egnaSteg, f.varden.size() > 1) << "rows B and C move on their own only on gears";
        proc.setPlayHead(nullptr);
        proc.releaseResources();
    }
}
