// The panel on screen is copied from pictures kept between paints. After any change that shows,
// the screen must read exactly as the panel drawn directly, at every window scale.

#include <functional>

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

} // namespace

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
