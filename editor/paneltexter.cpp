// The front panel's stored texts in the current language: captions, combo items, the program
// menu and the tooltips, always from the Swedish they were built with.

#include "editor/panel.h"
#include "plugin/processor.h"
#include "presets/preset.h"

using namespace juce;

namespace {

bool engelska() { return sprak::laddat() && sprak::lage(); }

// Refills a box with translated items, ids from 1, keeping the selected index; tells nobody.
void fyll(ComboBox& box, std::initializer_list<const char*> items)
{
    const int vald = box.getSelectedItemIndex();
    box.clear(dontSendNotification);
    int id = 1;
    for (const char* item : items) {
        const String text = sprak::tr(String::fromUTF8(item));
        if (text.isNotEmpty())
            box.addItem(text, id);
        ++id;
    }
    if (vald >= 0)
        box.setSelectedItemIndex(vald, dontSendNotification);
}

} // namespace

void TvinnePanel::texter()
{
    const bool en = engelska();
    enkelDjupButton.setButtonText(en ? "SIMPLE / DEEP" : "ENKEL / DJUP");
    panikButton.setButtonText(en ? "PANIC" : "PANIK");
    bankButton.setButtonText("BANK");
    // The two openers say what they do in each language; the word list is not theirs.
    enkelDjupButton.setTooltip(en ? "SIMPLE / DEEP: opens the deep settings at the page shown last, or closes them."
                                  : String::fromUTF8("ENKEL / DJUP: öppnar de djupa inställningarna på sidan som "
                                                     "visades senast, eller stänger dem."));
    bankButton.setTooltip(en ? "BANK: opens the user bank of saved patches, or closes it."
                             : String::fromUTF8("BANK: öppnar användarbanken med sparade patchar, eller stänger den."));

    if (deepPanel.page >= 0)
        deepPanel.show(deepPanel.page);

    fyll(ctillBox, {"AV", "→ LIN IN", "→ ×2 / V", "→ ÷2 / V"});
    for (auto& b : destBoxes)
        fyll(b, {"AV", "TON", "CC", "BEND", "VEL"});

    for (Button* b : {&synkSwitch, &range5Switch, &vardSwitch, &midistegSwitch, &navSwitch, &slapSwitch, &tidSwitch,
                      &lasSwitch, &hemButton, &startStopButton, &stepButton}) {
        if (sourceTexts.count(b) == 0)
            sourceTexts[b] = b->getButtonText();
        b->setButtonText(sprak::tr(sourceTexts[b]));
    }
    for (auto& m : midiSwitches)
        m.setButtonText("MIDI");
    slumpAllt.setButtonText(sprak::trU("ALLT"));
    slumpSlap.setButtonText(sprak::trU("SLÄP"));
    slumpTid.setButtonText(sprak::trU("TID"));

    // The programs grouped by category, in bank order; a category ends where the next begins.
    presetBox.clear(dontSendNotification);
    const auto& bank = tvinne::presets();
    String kategori;
    PopupMenu under;
    for (int i = 0; i < tvinne::kProgramAntal; ++i) {
        const auto& p = bank[size_t(i)];
        const String k = String::fromUTF8(p.kategori == nullptr ? "" : p.kategori);
        if (k != kategori) {
            if (kategori.isNotEmpty())
                presetBox.getRootMenu()->addSubMenu(kategori, under);
            under = PopupMenu();
            kategori = k;
        }
        under.addItem(i + 1, String(i + 1).paddedLeft('0', 3) + "  " + String::fromUTF8(p.namn.c_str()));
    }
    presetBox.getRootMenu()->addSubMenu(kategori, under);
    presetBox.setSelectedId(proc.currentProgram.load() + 1, dontSendNotification);

    // A combo box's label made anew takes its tooltip from the box.
    for (auto& [klient, text] : sourceTooltips)
        if (tooltipLiv[klient] != nullptr)
            klient->setTooltip(sprak::tr(text));

    repaint();
}
