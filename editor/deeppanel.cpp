/*
 * Switches the deep settings panel between pages and paints what lies behind their controls. The
 * constructor only places the tabs; they have no captions and no page exists until show() runs.
 * show() tears down the old page, then hands over to byggSida() or library(), which fill comps and
 * the attachment arrays. paint() reads the live settings and draws beneath those child components.
 */
#include "editor/deeppanel.h"

#include "editor/fokus.h"
#include "editor/sprak.h"
#include "editor/tele.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// Tab captions, Swedish and English.
constexpr const char* kFlikNamn[DeepPanel::kFlikar][2] = {
    {"STEG", "STEPS"}, {"MEKANIK", "MECHANICS"}, {"PATCH", "PATCH"}, {"SKALA", "SCALE"},
    {"MINNE", "MEMORY"}, {"MIDI", "MIDI"}, {"NAV", "NAV"},
};

// Deep setting of the skin, which colours the plate.
constexpr int kSkin = tvinne::djupnr::panel;

// The patch page and its six modules: module i's output setting, and the row its cable spans.
constexpr int kPatchSida = 2, kModuler = tvinne::djupnr::kModuler;
constexpr int kModulUt = tvinne::djupnr::moduler + 3, kModulSteg = tvinne::djupnr::kModulFalt;
// Row pitch must match the module grid's 108 in djupsidor.cpp: module 2's cable lies at 145 + 2 ·
// 108 = 361.
constexpr float kKabelY = 145.0f, kKabelRad = 108.0f;

} // namespace

DeepPanel::DeepPanel(TvinneProcessor& p) : processor(&p)
{
    for (int i = 0; i < kFlikar; ++i) {
        auto& t = tabs[size_t(i)];
        t.setBounds(25 + 178 * i, 10, 170, 38);
        // The tabs live outside comps, so the clicked one survives the rebuild it starts.
        t.onClick = [this, i] { show(i); };
        addAndMakeVisible(t);
    }
}

// Attachments go before the controls they listen to, the page's controls before the tabs.
DeepPanel::~DeepPanel()
{
    status = nullptr;
    comboAttachments.clear();
    buttonAttachments.clear();
    sliderAttachments.clear();
    comps.clear();
}

String DeepPanel::tr(const char* sv, const char* en)
{
    const char* t = sprak::laddat() && sprak::lage() ? en : sv;
    return t == nullptr ? String() : String::fromUTF8(t);
}

void DeepPanel::show(int p)
{
    page = p;
    // Points at a label comps owns, so it is dropped before that label is deleted.
    status = nullptr;
    sliderAttachments.clear();
    comboAttachments.clear();
    buttonAttachments.clear();
    comps.clear();

    for (int i = 0; i < kFlikar; ++i) {
        tabs[size_t(i)].setButtonText(tr(kFlikNamn[i][0], kFlikNamn[i][1]));
        tabs[size_t(i)].setToggleState(i == p, dontSendNotification);
    }
    // Page 7 lights no tab; any other number leaves just the tabs.
    if (p >= 0 && p < kFlikar)
        byggSida(p);
    else if (p == 7)
        library();
    // Only the page's text fields take the keyboard.
    fokus::ingenKlickfokus(*this);
    repaint();
}

void DeepPanel::paint(Graphics& g)
{
    g.fillAll(Colour(0xff141619));
    const int skin = int(processor->rawDeep[kSkin]->load());
    const Colour platta = skin == 1 ? Colour(0xff514739) : skin == 2 ? Colour(0xff203043) : Colour(0xff35383a);
    tele::metal(g, Rectangle<int>(6, 54, jmax(0, getWidth() - 12), jmax(0, getHeight() - 60)).toFloat(), platta,
                3.0f);

    if (page != kPatchSida)
        return;
    for (int i = 0; i < kModuler; ++i) {
        // Output 0 is the list's "AV": no cable.
        if (int(processor->rawDeep[size_t(kModulUt + kModulSteg * i)]->load()) == 0)
            continue;
        const float y = kKabelY + kKabelRad * float(i);
        Path kabel;
        kabel.startNewSubPath(130.0f, y);
        // The control point hangs 48 below the ends, so the curve sags 24 at its middle.
        kabel.quadraticTo(440.0f, y + 48.0f, 750.0f, y);
        g.setColour(Colour::fromHSV(float(i) / float(kModuler), 0.58f, 0.87f, 1.0f));
        g.strokePath(kabel, PathStrokeType(3.0f, PathStrokeType::mitered, PathStrokeType::butt));
        g.fillEllipse(125.0f, y - 5.0f, 10.0f, 10.0f);
        g.fillEllipse(745.0f, y - 5.0f, 10.0f, 10.0f);
    }
}
