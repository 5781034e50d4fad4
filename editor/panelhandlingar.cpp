// What the front panel's buttons do: the language button and the two openers of the deep
// panel here, the transport, panic, program and SLUMP actions in panelaktioner.cpp.

#include "editor/panel.h"
#include "plugin/processor.h"

void TvinnePanel::handlingar()
{
    languageButton.onClick = [this] {
        sprak::sattEngelska(sprak::laddat() ? !sprak::lage() : true);
        texter();
    };
    enkelDjupButton.onClick = [this] {
        const int p = deepPanel.page;
        if (p >= 0 && p < DeepPanel::kFlikar)
            djupSida = p;
        oppnaDjup(djupSida);
    };
    bankButton.onClick = [this] {
        const int p = deepPanel.page;
        if (p >= 0 && p < DeepPanel::kFlikar)
            djupSida = p;
        oppnaDjup(kBankSida);
    };
    aktioner();
}

void TvinnePanel::oppnaDjup(int p)
{
    // The settings button closes any settings page, the bank button only the bank; otherwise
    // each switches to its own page.
    const int visar = deepPanel.page;
    const bool egen = p == kBankSida ? visar == kBankSida : visar >= 0 && visar < DeepPanel::kFlikar;
    if (deepPanel.isVisible() && egen) {
        deepPanel.setVisible(false);
        return;
    }
    deepPanel.show(p);
    deepPanel.setVisible(true);
    deepPanel.toFront(false);
}
