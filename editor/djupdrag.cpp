// The drag button's press and drag, and the temporary MIDI file it hands to the host.

#include "editor/djupdrag.h"

#include <cstdlib>

#include "plugin/block/capture.h"
#include "plugin/files/filer.h"

using namespace juce;

DeepPanel::Drag::Drag(const String& caption) : TextButton(caption) {}

DeepPanel::Drag::~Drag() = default;

void DeepPanel::Drag::mouseDown(const MouseEvent& e)
{
    started = false;
    TextButton::mouseDown(e);
}

// The button's own drag handling is left out: the press keeps its look while the file is dragged.
void DeepPanel::Drag::mouseDrag(const MouseEvent& e)
{
    if (started || e.getDistanceFromDragStart() <= 5)
        return;
    started = true;
    if (onDrag)
        onDrag();
}

namespace dragfil {

File mapp()
{
    // A value that is not UTF-8 is as unusable as a relative one.
    const char* t = std::getenv("TMPDIR");
    if (t != nullptr && t[0] == '/')
        if (const auto namn = tvinne::filer::namn(t))
            return File(*namn);
    return File("/tmp");
}

File skriv(const Capture& capture, double bpm)
{
    const File dir = mapp();
    for (int n = 1; n > 0; ++n) {
        const File f = dir.getChildFile(n == 1 ? String("TVINNE.mid") : "TVINNE(" + String(n) + ").mid");
        // A link that leads nowhere is not seen here; creating the file finds it taken.
        if (f.exists())
            continue;
        bool taken = false;
        if (capture.writeNew(f, bpm, taken))
            return f;
        if (!taken)
            return {};
    }
    return {};
}

std::function<void(const File&)> dra = [](const File& f) {
    DragAndDropContainer::performExternalDragDropOfFiles(StringArray(f.getFullPathName()), false);
};

} // namespace dragfil
