// Where the keyboard goes while the editor is open.
//
// The framework takes the keyboard on every press in a window of its own: its X11 layer sets the
// input focus on the window before the press reaches any component (and the LV2 wrapper's window,
// brought to the front on every click, sets it once more), and a component that takes the focus
// on a click asks for it again. The host's shortcuts then stop until the user clicks outside the
// plug-in, and in some hosts not even then. Every such request for an editor's window passes here
// and is refused unless a text field of that editor asks.

// The framework's own X11 layer (its symbols and display), declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/fokus.h"

#include <algorithm>
#include <vector>

using namespace juce;

namespace fokus {

bool textfalt(const Component* c)
{
    for (auto* k = c; k != nullptr; k = k->getParentComponent())
        if (dynamic_cast<const TextEditor*>(k) != nullptr)
            return true;
    // A label edited on a click shows its text field first and then asks for the keyboard.
    if (auto* l = dynamic_cast<const Label*>(c))
        return l->getCurrentTextEditor() != nullptr;
    return false;
}

void ingenKlickfokus(Component& c)
{
    if (dynamic_cast<TextEditor*>(&c) != nullptr)
        return;
    c.setWantsKeyboardFocus(false);
    c.setMouseClickGrabsKeyboardFocus(false);
    for (auto* barn : c.getChildren())
        ingenKlickfokus(*barn);
}

namespace {

// Message thread only, as every call of the framework's X11 layer.
std::vector<Vakt*>& vakter()
{
    static std::vector<Vakt*> v;
    return v;
}

} // namespace

#if JUCE_LINUX || JUCE_BSD

struct Filter {
    // The library's own XSetInputFocus, which the framework's symbol table held.
    static inline X11Symbols::XSetInputFocus ramverkets = nullptr;

    static void sattFokus(::Display* d, ::Window w, int aterga, ::Time tid)
    {
        if (w != 0 && !vakter().empty()) {
            bool editorns = false;
            for (auto* v : vakter()) {
                if (v->fonster() != w)
                    continue;
                if (!v->tar(d))
                    return;
                editorns = true;
            }
            // The editor's popups (the combo boxes' lists, the cable menus) are played with the
            // mouse, and the keyboard stays where it was: with the host, or with the text field
            // a menu was opened on.
            if (!editorns && popup(w))
                return;
        }
        ramverkets(d, w, aterga, tid);
    }

    static bool popup(::Window w)
    {
        for (int i = ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* p = ComponentPeer::getPeer(i);
                p != nullptr && (::Window) reinterpret_cast<uintptr_t>(p->getNativeHandle()) == w)
                return (p->getStyleFlags() & ComponentPeer::windowIsTemporary) != 0;
        return false;
    }

    static void installera()
    {
        auto* s = X11Symbols::getInstanceWithoutCreating();
        if (s == nullptr || s->xSetInputFocus == &sattFokus)
            return;
        ramverkets = s->xSetInputFocus;
        s->xSetInputFocus = &sattFokus;
    }

    // Whether the X input focus is on w or a window inside it.
    static bool har(::Window w)
    {
        auto* ws = XWindowSystem::getInstanceWithoutCreating();
        return w != 0 && ws != nullptr && ws->isFocused(w);
    }

    static bool inuti(::Window w, ::Window f)
    {
        auto* ws = XWindowSystem::getInstanceWithoutCreating();
        return w != 0 && ws != nullptr && f != None && f != PointerRoot && (f == w || ws->isParentWindowOf(w, f));
    }
};

#endif

Vakt::Vakt(Component& e) : editor(e)
{
    vakter().push_back(this);
    // Every press in the editor, on any child however deep and whenever it was made.
    editor.addMouseListener(this, true);
    Desktop::getInstance().addFocusChangeListener(this);
    fonsterBytt();
}

Vakt::~Vakt()
{
    cancelPendingUpdate();
    lamnaTillbaka();
    Desktop::getInstance().removeFocusChangeListener(this);
    editor.removeMouseListener(this);
    auto& v = vakter();
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
}

unsigned long Vakt::fonster() const
{
    auto* topp = editor.getTopLevelComponent();
    auto* peer = topp != nullptr ? topp->getPeer() : nullptr;
    return peer != nullptr ? (unsigned long) reinterpret_cast<uintptr_t>(peer->getNativeHandle()) : 0;
}

void Vakt::fonsterBytt()
{
#if JUCE_LINUX || JUCE_BSD
    Filter::installera();
#endif
    triggerAsyncUpdate();
}

void Vakt::handleAsyncUpdate() { ingenKlickfokus(editor); }

bool Vakt::villHa() const
{
    const auto egen = [this](const Component* c) { return c != nullptr && editor.isParentOf(c) && textfalt(c); };
    return egen(Component::getCurrentlyFocusedComponent()) ||
           egen(Desktop::getInstance().getMainMouseSource().getComponentUnderMouse());
}

bool Vakt::tar([[maybe_unused]] void* display)
{
    if (!villHa())
        return false;
#if JUCE_LINUX || JUCE_BSD
    if (tagit)
        return true;
    ::Window f = None;
    int aterga = RevertToParent;
    X11Symbols::getInstance()->xGetInputFocus(static_cast<::Display*>(display), &f, &aterga);
    const ::Window eget = fonster();
    if (Filter::inuti(eget, f))
        return true;
    fore = f;
    foreAterga = aterga;
    // Taken from another editor that holds it for a text field: the focus goes back to where
    // that one had it from.
    for (auto* v : vakter())
        if (v != this && v->tagit && Filter::inuti(v->fonster(), f)) {
            fore = v->fore;
            foreAterga = v->foreAterga;
            v->tagit = false;
        }
    tagit = true;
#endif
    return true;
}

void Vakt::lamnaTillbaka()
{
    // The framework's focus first: nothing of the editor reads the keys that go elsewhere now.
    auto* topp = editor.getTopLevelComponent();
    if (auto* f = Component::getCurrentlyFocusedComponent(); f != nullptr && topp != nullptr &&
                                                              (f == topp || topp->isParentOf(f)))
        f->giveAwayKeyboardFocus();
    if (!tagit)
        return;
    tagit = false;
#if JUCE_LINUX || JUCE_BSD
    const XWindowSystemUtilities::ScopedXLock las;
    auto* ws = XWindowSystem::getInstanceWithoutCreating();
    const ::Window eget = fonster();
    // Only what the editor still holds: a host or window manager that has moved the focus since
    // keeps it where it put it.
    if (ws == nullptr || Filter::ramverkets == nullptr || !Filter::har(eget))
        return;
    Filter::ramverkets(ws->getDisplay(), ::Window(fore), foreAterga, CurrentTime);
    X11Symbols::getInstance()->xFlush(ws->getDisplay());
#endif
}

void Vakt::mouseDown(const MouseEvent& e)
{
    if (!textfalt(e.eventComponent))
        lamnaTillbaka();
}

void Vakt::globalFocusChanged(Component* fokuserad)
{
    auto* topp = editor.getTopLevelComponent();
    const bool egen = fokuserad != nullptr && topp != nullptr && (fokuserad == topp || topp->isParentOf(fokuserad));
    if (tagit && !(egen && textfalt(fokuserad)))
        lamnaTillbaka();
}

} // namespace fokus
