// What the editor tells an X11 host about its window beyond the framework's ui:resize call.
//
// The framework's LV2 UI window carries no minimum size (every move of it rewrites the size
// hints with the size alone), so a GTK host's socket takes the last size the editor asked for
// as its minimum: the host's window could grow but never shrink again. Here the window's hints
// get the panel's smallest size as the minimum. A GTK or Qt host then keeps its own window's
// size whatever the editor asks for, so when the editor's own corner has made the panel larger
// or smaller, the host's window is sized to hold it, unless the host did that itself.

// The framework's own X11 layer (its symbols and display), declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "editor/fonster.h"

#if JUCE_LINUX || JUCE_BSD

namespace {

struct X {
    ::Display* d = nullptr;
    juce::X11Symbols* s = nullptr;
};

// Every call below holds the display as the framework's own calls do.
X x11()
{
    X x;
    if (auto* ws = juce::XWindowSystem::getInstanceWithoutCreating())
        x.d = ws->getDisplay();
    x.s = juce::X11Symbols::getInstanceWithoutCreating();
    if (x.d == nullptr || x.s == nullptr)
        return {};
    return x;
}

// The host's top-level window holding w: the first ancestor a window manager has marked as a
// client's, or without a window manager the ancestor just below the root.
::Window vardfonster(const X& x, ::Window w)
{
    const ::Atom wmState = x.s->xInternAtom(x.d, "WM_STATE", True);
    ::Window under = w;
    for (int djup = 0; djup < 64; ++djup) {
        ::Window rot = 0, far = 0, *barn = nullptr;
        unsigned n = 0;
        if (x.s->xQueryTree(x.d, under, &rot, &far, &barn, &n) == 0)
            return 0;
        if (barn != nullptr)
            x.s->xFree(barn);
        if (far == 0 || far == rot)
            return under == w ? 0 : under;
        under = far;
        if (wmState != None) {
            ::Atom typ = None;
            int format = 0;
            unsigned long antal = 0, kvar = 0;
            unsigned char* data = nullptr;
            const bool markt = x.s->xGetWindowProperty(x.d, under, wmState, 0, 0, False, AnyPropertyType, &typ,
                                                       &format, &antal, &kvar, &data) == Success &&
                               typ != None;
            if (data != nullptr)
                x.s->xFree(data);
            if (markt)
                return under;
        }
    }
    return 0;
}

bool storlek(const X& x, ::Window w, juce::Point<int>& ut)
{
    XWindowAttributes a{};
    if (w == 0 || x.s->xGetWindowAttributes(x.d, w, &a) == 0)
        return false;
    ut = {a.width, a.height};
    return true;
}

} // namespace

TvinneEditor::XFonster TvinneEditor::egetFonster() const
{
    auto* topp = getTopLevelComponent();
    // On its own on the desktop, the framework gives the editor's window its limits itself.
    if (topp == this)
        return 0;
    auto* peer = topp != nullptr ? topp->getPeer() : nullptr;
    return peer != nullptr ? XFonster(reinterpret_cast<uintptr_t>(peer->getNativeHandle())) : 0;
}

void TvinneEditor::sattMinstaStorlek()
{
    const juce::XWindowSystemUtilities::ScopedXLock las;
    const auto x = x11();
    const ::Window w = egetFonster();
    if (x.d == nullptr || w == 0)
        return;
    const auto minst = getTopLevelComponent()->getLocalArea(this, juce::Rectangle<int>(kMinBredd, kMinHojd));
    juce::Point<int> nu;
    if (!storlek(x, w, nu))
        return;
    XSizeHints h{};
    h.flags = USSize | PMinSize;
    h.width = nu.x;
    h.height = nu.y;
    h.min_width = juce::jmax(1, minst.getWidth());
    h.min_height = juce::jmax(1, minst.getHeight());
    x.s->xSetWMNormalHints(x.d, w, &h);
}

void TvinneEditor::egenStorlek()
{
    const juce::XWindowSystemUtilities::ScopedXLock las;
    const auto x = x11();
    const ::Window w = egetFonster();
    if (x.d == nullptr || w == 0)
        return;
    if (!horndrag.pagar) {
        horndrag = {};
        horndrag.topp = vardfonster(x, w);
        if (!storlek(x, horndrag.topp, horndrag.toppFore) || !storlek(x, w, horndrag.egetFore))
            return;
        horndrag.pagar = true;
    }
    // The host may size the window back before the drag ends: the corner's last size counts.
    horndrag.panelSist = getTopLevelComponent()->getLocalArea(this, getLocalBounds()).getBottomRight();
    startTimer(200);
}

void TvinneEditor::timerCallback()
{
    // Not while the corner is still held.
    if (juce::Desktop::getInstance().getMainMouseSource().isDragging())
        return;
    stopTimer();
    const auto k = horndrag;
    horndrag = {};
    const juce::XWindowSystemUtilities::ScopedXLock las;
    const auto x = x11();
    juce::Point<int> topp;
    if (!k.pagar || x.d == nullptr || !storlek(x, k.topp, topp))
        return;
    // What the host's window holds beside the editor's, as it was before the drag (none where
    // it cut the editor off).
    const juce::Point<int> kant(juce::jmax(0, k.toppFore.x - k.egetFore.x), juce::jmax(0, k.toppFore.y - k.egetFore.y));
    // A host window with much more than a title, menu or tool bar beside the editor holds more
    // than this plug-in: it is the host's to size.
    if (kant.x > 100 || kant.y > 200)
        return;
    const auto mal = k.panelSist + kant;
    if (mal != topp && mal.x > 0 && mal.y > 0)
        x.s->xResizeWindow(x.d, k.topp, unsigned(mal.x), unsigned(mal.y));
}

#else

TvinneEditor::XFonster TvinneEditor::egetFonster() const { return 0; }
void TvinneEditor::sattMinstaStorlek() {}
void TvinneEditor::egenStorlek() {}
void TvinneEditor::timerCallback() { stopTimer(); }

#endif
