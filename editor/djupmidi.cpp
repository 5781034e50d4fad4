// The MIDI page's learn list, LEARN and CLEAR, and the button the captured MIDI is dragged from.

#include "editor/deeppanel.h"
#include "editor/djupdrag.h"
#include "plugin/processor.h"

using namespace juce;

namespace {

// Adds c to the page's components and gives it back as what it is.
template <typename T>
T* ny(OwnedArray<Component>& comps, std::unique_ptr<T> c)
{
    T* p = c.get();
    comps.add(std::move(c));
    return p;
}

} // namespace

void DeepPanel::midiRad()
{
    // Item id = parameter index + 1, so that id - 1 is what learnTarget and ccMap hold.
    auto* lista = ny(comps, std::make_unique<ComboBox>());
    lista->setBounds(28, 579, 452, 40);
    const auto& params = processor->getParameters();
    for (int i = 0; i < params.size(); ++i) {
        const String namn = params[i]->getName(80);
        if (namn.isNotEmpty())
            lista->addItem(namn, i + 1);
    }
    addAndMakeVisible(lista);

    auto* lar = ny(comps, std::make_unique<TextButton>(tr("LÄR", "LEARN")));
    lar->setBounds(504, 579, 132, 40);
    lar->onClick = [this, lista] { processor->learnTarget.exchange(lista->getSelectedId() - 1); };
    addAndMakeVisible(lar);

    auto* rensa = ny(comps, std::make_unique<TextButton>(tr("RENSA", "CLEAR")));
    rensa->setBounds(654, 579, 132, 40);
    rensa->onClick = [this, lista] {
        processor->learnTarget.exchange(-1);
        const int mal = lista->getSelectedId() - 1;
        if (mal < 0)
            return;
        // The audio thread may bind a controller between a read and a write of ours: only an
        // entry that still holds the selected parameter is released.
        for (auto& e : processor->ccMap) {
            int var = mal;
            e.compare_exchange_strong(var, -1);
        }
    };
    addAndMakeVisible(rensa);

    auto* drag = ny(comps, std::make_unique<Drag>(tr("Dra MIDI till DAW", "Drag MIDI to DAW")));
    drag->setBounds(829, 579, 372, 40);
    drag->onDrag = [this] {
        const File f = dragfil::skriv(*processor->capture, processor->ports.clockOutBpm.load());
        if (f != File())
            dragfil::dra(f);
    };
    addAndMakeVisible(drag);

    status = label({24, 645, 1200, 40}, {});
}
