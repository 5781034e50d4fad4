#pragma once
// The keyboard stays with the host. No control of the editor takes the keyboard focus when it is
// clicked, and the editor's window gets the X input focus only for a text field that is clicked
// or typed in; a click on anything else in the editor, or the text field going, hands the focus
// back to the window that had it.

#include <juce_gui_basics/juce_gui_basics.h>

namespace fokus {

// Every component from c down, text fields and what is inside them excepted, neither wants the
// keyboard focus nor takes it when clicked.
void ingenKlickfokus(juce::Component& c);

// A text field or something inside one, or a label showing the text field it is edited in.
bool textfalt(const juce::Component* c);

// Keeps the keyboard of one editor's window with the host.
class Vakt : private juce::MouseListener, private juce::FocusChangeListener, private juce::AsyncUpdater {
public:
    explicit Vakt(juce::Component& editor);
    ~Vakt() override;

    // The editor was moved in the hierarchy or onto the desktop: it may have a new window, and its
    // combo boxes have made their text labels anew.
    void fonsterBytt();

    // The X window of the editor's top-level component; 0 when it has none.
    unsigned long fonster() const;

private:
    void mouseDown(const juce::MouseEvent& e) override;
    void globalFocusChanged(juce::Component* fokuserad) override;
    void handleAsyncUpdate() override;

    // Whether a text field of the editor asks for the keyboard: one that has it already in the
    // framework, or one the pointer is on.
    bool villHa() const;
    // Called for every request of the framework's to give the editor's window the X input focus;
    // false refuses it. Notes the window that had the focus before the editor took it.
    bool tar(void* display);
    // Gives the keyboard back: nothing of the editor keeps the framework's focus, and the X input
    // focus the editor took goes back to the window that had it.
    void lamnaTillbaka();

    juce::Component& editor;
    // The X input focus before the editor took it (window and revert mode), while it holds it.
    bool tagit = false;
    unsigned long fore = 0;
    int foreAterga = 0;

    friend struct Filter;

    JUCE_DECLARE_NON_COPYABLE(Vakt)
};

} // namespace fokus
