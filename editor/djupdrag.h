#pragma once
// The MIDI page's drag button, and the file the captured MIDI is dragged into the host as.

#include <functional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/deeppanel.h"

struct Capture;

// A button that runs onDrag once per press, when the mouse has gone more than 5 pixels from
// where the press began; it has no click action.
class DeepPanel::Drag : public juce::TextButton {
public:
    explicit Drag(const juce::String& caption);
    ~Drag() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    std::function<void()> onDrag;
    bool started = false;
};

namespace dragfil {

// TMPDIR when it holds an absolute path in UTF-8, else /tmp: an empty value would put the file
// in the root, a relative one in whatever folder the host runs in.
juce::File mapp();

// Writes the captured MIDI into the first free name of mapp(): TVINNE.mid, then TVINNE(2).mid,
// TVINNE(3).mid and on. Gives the file written, or File() when nothing was written.
juce::File skriv(const Capture& capture, double bpm);

// Starts the framework's external drag of one file from the mouse that is pressing.
extern std::function<void(const juce::File&)> dra;

} // namespace dragfil
