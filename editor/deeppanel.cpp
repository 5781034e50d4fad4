#include "editor/deeppanel.h"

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
constexpr int kSkin = 32;

} // namespace

DeepPanel::DeepPanel(TvinneProcessor& p) : processor(&p)
{
    for (int i = 0; i < kFlikar; ++i) {
        auto& t = tabs[size_t(i)];
        t.setBounds(25 + 178 * i, 10, 170, 38);
        t.onClick = [this, i] { show(i); };
        addAndMakeVisible(t);
    }
}

// Attachments go before the controls they listen to; the members' order does the rest.
DeepPanel::~DeepPanel() = default;

String DeepPanel::tr(const char* sv, const char* en)
{
    const char* t = sprak::laddat() && sprak::lage() ? en : sv;
    return t == nullptr ? String() : String::fromUTF8(t);
}

void DeepPanel::show(int p)
{
    page = p;
    status = nullptr;
    sliderAttachments.clear();
    comboAttachments.clear();
    buttonAttachments.clear();
    comps.clear();

    for (int i = 0; i < kFlikar; ++i) {
        tabs[size_t(i)].setButtonText(tr(kFlikNamn[i][0], kFlikNamn[i][1]));
        tabs[size_t(i)].setToggleState(i == p, dontSendNotification);
    }
    if (p >= 0 && p < kFlikar)
        byggSida(p);
    else if (p == 7)
        library();
    repaint();
}

void DeepPanel::paint(Graphics& g)
{
    g.fillAll(Colour(0xff141619));
    const int skin = int(processor->rawDeep[kSkin]->load());
    const Colour platta = skin == 1 ? Colour(0xff514739) : skin == 2 ? Colour(0xff203043) : Colour(0xff35383a);
    tele::metal(g, Rectangle<int>(6, 54, jmax(0, getWidth() - 12), jmax(0, getHeight() - 60)).toFloat(), platta,
                3.0f);
}
