// What the panel's push buttons and its program box do: the transport, panic, program and SLUMP
// actions, the language button and the two openers of the deep panel. Requests go to the audio
// thread as flags it takes at its next block; parameter writes are one host gesture each.

#include "editor/panel.h"
#include "plugin/processor.h"
#include "presets/preset.h"

using namespace juce;

namespace {

// The settings that make a patch wander on its own, zeroed by PANIK in this order: mutation,
// contact, inertia, wear, magnet, bleed, fracture, flywheel, recall, variation and record.
constexpr int kPanikDjup[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 31, 25};

} // namespace

void TvinnePanel::aktioner()
{
    resetButton.onClick = [this] { proc.resetPressed.exchange(true); };
    startStopButton.onClick = [this] { proc.startStopPressed.exchange(true); };
    stepButton.onClick = [this] { proc.stepPressed.exchange(true); };
    hemButton.onClick = [this] { proc.homePressed.exchange(true); };
    panikButton.onClick = [this] { panik(); };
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

    presetBox.onChange = [this] {
        const int program = presetBox.getSelectedId() - 1;
        if (program >= 0)
            proc.applyPreset(program);
    };
    // With no program applied the host's reading is 0 and ours −1: "<" goes to the last
    // program, ">" to the first.
    prevButton.onClick = [this] {
        proc.applyPreset((proc.getCurrentProgram() + tvinne::kProgramAntal - 1) % tvinne::kProgramAntal);
        presetBox.setSelectedId(proc.currentProgram.load() + 1, dontSendNotification);
    };
    nextButton.onClick = [this] {
        proc.applyPreset((proc.currentProgram.load() + 1) % tvinne::kProgramAntal);
        presetBox.setSelectedId(proc.currentProgram.load() + 1, dontSendNotification);
    };

    const std::pair<TextButton*, SlumpRad> slump[] = {{&slumpA, SlumpRad::A},       {&slumpB, SlumpRad::B},
                                                      {&slumpC, SlumpRad::C},       {&slumpSlap, SlumpRad::Slap},
                                                      {&slumpTid, SlumpRad::Tid},   {&slumpAllt, SlumpRad::Allt}};
    for (const auto& [knapp, rad] : slump)
        knapp->onClick = [this, rad = rad] { slumpa(rad, uint32_t(Random::getSystemRandom().nextInt())); };
}

void TvinnePanel::panik()
{
    proc.panicPressed.exchange(true);
    // Controller values not yet applied are dropped; what was learned stays.
    for (auto& cc : proc.pendingCc)
        cc.exchange(-1);
    for (const int d : kPanikDjup)
        sattParam(proc.apvts, "tv2_" + String(d), 0.0f);
    sattParam(proc.apvts, "kall", 0.0f);
    sattParam(proc.apvts, "kryp", 0.0f);
    for (auto& v : proc.pendingStepValues)
        v.exchange(-1);
    proc.learnTarget.exchange(-1);
    proc.recordCount.exchange(0);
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
