// Where the keyboard goes: the editor in a window of a host's, clicked and typed at through the
// X server as a hand does it (the XTest extension), while the host's window holds the X input
// focus. The host keeps it whatever is clicked in the panel, its popups included; a text field
// takes it while it is typed in, and a click elsewhere in the panel gives it back.

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>

#include "editor/fonster.h"
#include "editor/palett.h"
#include "plugin/processor.h"
#include "tests/editor/bild.h"
#include "tests/editor/gester.h"

// Last: its macros would rename what the headers above declare.
#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace juce;

namespace {

class Fokus : public ::testing::Test {
protected:
    using Rorelse = int (*)(Display*, int, int, int, unsigned long);
    using Knapp = int (*)(Display*, unsigned int, Bool, unsigned long);

    void SetUp() override
    {
        xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (xtst == nullptr)
            GTEST_SKIP() << "no XTest library";
        rorelse = reinterpret_cast<Rorelse>(dlsym(xtst, "XTestFakeMotionEvent"));
        knapp = reinterpret_cast<Knapp>(dlsym(xtst, "XTestFakeButtonEvent"));
        tangent = reinterpret_cast<Knapp>(dlsym(xtst, "XTestFakeKeyEvent"));
        ASSERT_TRUE(rorelse != nullptr && knapp != nullptr && tangent != nullptr);
        x = XOpenDisplay(nullptr);
        ASSERT_NE(x, nullptr);
        int op = 0, ev = 0, fel = 0;
        if (!XQueryExtension(x, "XTEST", &op, &ev, &fel))
            GTEST_SKIP() << "the X server has no XTest";
        // On a desktop the window manager gives the focus, and the keys typed here would go to the
        // user's windows.
        const auto wm = XInternAtom(x, ("WM_S" + std::to_string(DefaultScreen(x))).c_str(), False);
        if (XGetSelectionOwner(x, wm) != None)
            GTEST_SKIP() << "a window manager runs on this display";

        // The host's window, holding the keyboard as a host's window does.
        vard = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1400, 900, 0, 0, 0);
        XMapWindow(x, vard);
        XSync(x, False);
        XSetInputFocus(x, vard, RevertToParent, CurrentTime);
        XSync(x, False);

        proc = std::make_unique<TvinneProcessor>();
        editor.reset(dynamic_cast<TvinneEditor*>(proc->createEditor()));
        ASSERT_NE(editor, nullptr);
        // At scale 1 the panel's coordinates are the window's.
        editor->setSize(TvinnePanel::kBredd, TvinnePanel::kHojd);
        editor->addToDesktop(0, reinterpret_cast<void*>(vard));
        editor->setVisible(true);
        for (int i = 0; i < 200 && !synlig(); ++i)
            bild::pumpa(5);
        ASSERT_TRUE(synlig());
        bild::pumpa(100);
        ASSERT_EQ(fokus(), vard);
    }

    void TearDown() override
    {
        if (x != nullptr && knapp != nullptr) {
            knapp(x, 1, False, 0);
            knapp(x, 3, False, 0);
            XSync(x, False);
        }
        editor.reset();
        proc.reset();
        if (x != nullptr) {
            if (vard != 0)
                XDestroyWindow(x, vard);
            XCloseDisplay(x);
        }
    }

    TvinnePanel& panel() { return editor->frontPanel; }
    ::Window fonster() const { return ::Window(reinterpret_cast<uintptr_t>(editor->getPeer()->getNativeHandle())); }

    bool synlig()
    {
        if (editor->getPeer() == nullptr)
            return false;
        XWindowAttributes a{};
        return XGetWindowAttributes(x, fonster(), &a) != 0 && a.map_state == IsViewable;
    }

    ::Window fokus()
    {
        ::Window f = 0;
        int aterga = 0;
        XGetInputFocus(x, &f, &aterga);
        return f;
    }

    // Whether the X input focus is on the editor's window or inside it.
    bool iEditorn()
    {
        for (::Window w = fokus(); w != 0 && w != PointerRoot;) {
            if (w == fonster())
                return true;
            ::Window rot = 0, far = 0, *barn = nullptr;
            unsigned n = 0;
            if (XQueryTree(x, w, &rot, &far, &barn, &n) == 0)
                return false;
            if (barn != nullptr)
                XFree(barn);
            w = far == rot ? 0 : far;
        }
        return false;
    }

    // A point of c on the screen: through the server for the editor's window, which the
    // framework only knows as a child of the host's.
    Point<int> skarm(Component& c, Point<int> inom)
    {
        if (&c != editor.get() && !editor->isParentOf(&c))
            return c.localPointToGlobal(inom);
        const auto p = editor->getLocalPoint(&c, inom);
        int rx = 0, ry = 0;
        ::Window barn = 0;
        XTranslateCoordinates(x, fonster(), DefaultRootWindow(x), p.x, p.y, &rx, &ry, &barn);
        return {rx, ry};
    }
    Point<int> mitt(Component& c) { return skarm(c, c.getLocalBounds().getCentre()); }

    void ga(Point<int> p)
    {
        rorelse(x, -1, p.x, p.y, 0);
        XSync(x, False);
        bild::pumpa(40);
    }
    void klick(Point<int> p, unsigned int k = 1)
    {
        ga(p);
        knapp(x, k, True, 0);
        XSync(x, False);
        bild::pumpa(40);
        knapp(x, k, False, 0);
        XSync(x, False);
        bild::pumpa(80);
    }
    void klick(Component& c, unsigned int k = 1) { klick(mitt(c), k); }

    void tangentslag(KeySym s)
    {
        const auto kod = XKeysymToKeycode(x, s);
        tangent(x, kod, True, 0);
        tangent(x, kod, False, 0);
        XSync(x, False);
        bild::pumpa(20);
    }
    void skriv(const char* text)
    {
        for (const char* c = text; *c != 0; ++c)
            tangentslag(XStringToKeysym(std::string(1, *c).c_str()));
        bild::pumpa(60);
    }

    // The popup shown on its own window.
    static Component* popup()
    {
        for (int j = ComponentPeer::getNumPeers(); --j >= 0;)
            if (auto* p = ComponentPeer::getPeer(j); (p->getStyleFlags() & ComponentPeer::windowIsTemporary) != 0 &&
                                                     p->getComponent().isShowing() &&
                                                     p->getComponent().getNumChildComponents() > 0)
                return &p->getComponent();
        return nullptr;
    }
    // Item n of the popup (counted over its headers and separators too), chosen with the mouse.
    bool valj(int n)
    {
        Component* m = nullptr;
        for (int i = 0; i < 200 && (m = popup()) == nullptr; ++i)
            bild::pumpa(5);
        if (m == nullptr || n >= m->getNumChildComponents())
            return false;
        // A menu takes a press only a while after it opened.
        bild::pumpa(350);
        klick(*m->getChildComponent(n));
        for (int i = 0; i < 100 && popup() != nullptr; ++i)
            bild::pumpa(5);
        // The choice reaches its handler from the message loop once the menu has gone.
        bild::pumpa(50);
        return true;
    }

    float varde(const char* id) { return proc->apvts.getRawParameterValue(id)->load(); }

    // The framework's loop run until villkor() holds, for two seconds at most; what it says last.
    template <typename F>
    static bool bida(F villkor)
    {
        for (int i = 0; i < 400 && !villkor(); ++i)
            bild::pumpa(5);
        return villkor();
    }

    void* xtst = nullptr;
    Rorelse rorelse = nullptr;
    Knapp knapp = nullptr, tangent = nullptr;
    Display* x = nullptr;
    ::Window vard = 0;
    bild::EgetHem hem;
    bild::Sprak sv{false};
    std::unique_ptr<TvinneProcessor> proc;
    std::unique_ptr<TvinneEditor> editor;
};

} // namespace

TEST_F(Fokus, AClickOnAnyControlOrPopupOfThePanelLeavesTheKeyboardWithTheHost)
{
    auto& p = panel();
    TextButton* pa = nullptr;
    bool paFore = false;
    const struct {
        const char* vad;
        std::function<void()> gor;
        std::function<bool()> gjort;
    } fall[] = {
        {"step switch 1", [&] { klick(p.stepSwitches[0]); }, [&] { return varde("on1") == 0.0f; }},
        {"START / STOP", [&] { klick(p.startStopButton); }, [&] { return proc->startStopPressed.load(); }},
        {"the SPEED knob dragged",
         [&] {
             const auto c = mitt(p.speedKnob.slider);
             ga(c);
             knapp(x, 1, True, 0);
             for (int dy = 4; dy <= 40; dy += 4)
                 ga(c - Point<int>(0, dy));
             knapp(x, 1, False, 0);
             XSync(x, False);
             bild::pumpa(80);
         },
         [&] { return varde("speed") > 0.55f; }},
        {"the clock source box and its third item",
         [&] {
             auto& box = p.clockSourceBox;
             klick(box);
             for (int i = 0; i < 200 && popup() == nullptr; ++i)
                 bild::pumpa(5);
             // Its open popup lights the outline amber, as the focus did when the box took it.
             EXPECT_TRUE(box.isPopupActive());
             EXPECT_FALSE(box.hasKeyboardFocus(true));
             const float s = 4.0f;
             EXPECT_TRUE(bild::nara(bild::px(bild::rita(box, s), 55.0f, 0.6f, s), VrenColours::sodium, 2));
             EXPECT_TRUE(valj(2));
             EXPECT_TRUE(bild::nara(bild::px(bild::rita(box, s), 55.0f, 0.6f, s), VrenColours::line2, 2));
         },
         [&] { return varde("clockSource") == 2.0f; }},
        {"the cable menu of step 3 and its STEP IN item",
         [&] {
             klick(skarm(p, p.jack(2).getCentre().roundToInt()), 3);
             EXPECT_TRUE(valj(2));
         },
         [&] { return varde("k3") == 1.0f; }},
        {"the deep panel's opener and its second tab",
         [&] {
             klick(p.enkelDjupButton);
             klick(p.deepPanel.tabs[1]);
         },
         [&] { return p.deepPanel.isVisible() && p.deepPanel.page == 1; }},
        {"an ON switch of the deep panel's second page",
         [&] {
             for (auto* c : p.deepPanel.comps)
                 if (auto* b = dynamic_cast<TextButton*>(c); pa == nullptr && b != nullptr && b->getClickingTogglesState())
                     pa = b;
             ASSERT_NE(pa, nullptr);
             paFore = pa->getToggleState();
             klick(*pa);
         },
         [&] { return pa != nullptr && pa->getToggleState() != paFore; }},
    };
    for (const auto& f : fall) {
        f.gor();
        EXPECT_TRUE(bida(f.gjort)) << f.vad << " did not act";
        EXPECT_EQ(fokus(), vard) << "after " << f.vad;
        EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr) << "after " << f.vad;
    }
}

TEST_F(Fokus, ATextFieldTakesTheKeyboardWhileTypedInAndAClickElsewhereGivesItBack)
{
    auto& p = panel();
    auto& d = p.deepPanel;
    klick(p.bankButton);
    ASSERT_TRUE(d.isVisible());
    ASSERT_EQ(d.page, TvinnePanel::kBankSida);
    auto* sok = dynamic_cast<TextEditor*>(d.findChildWithID("searchBox"));
    auto* fabrik = dynamic_cast<ComboBox*>(d.findChildWithID("factoryList"));
    auto* rubrik = d.findChildWithID("bankCaption");
    ASSERT_TRUE(sok != nullptr && fabrik != nullptr && rubrik != nullptr);

    klick(*sok);
    EXPECT_TRUE(bida([&] { return iEditorn(); })) << "the X input focus is on " << fokus();
    EXPECT_EQ(Component::getCurrentlyFocusedComponent(), sok);
    skriv("techno");
    EXPECT_TRUE(bida([&] { return sok->getText() == "techno"; })) << sok->getText();
    EXPECT_EQ(fabrik->getNumItems(), 8);

    // A click on the page beside it: the host has the keyboard again, and what it types stays there.
    klick(*rubrik);
    EXPECT_TRUE(bida([&] { return fokus() == vard; })) << "the X input focus is on " << fokus();
    EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr);
    skriv("x");
    EXPECT_EQ(sok->getText(), "techno");

    // A knob's value box on a settings page is a text field while it is edited: the value typed
    // in is taken, and a click on the page's plate ends it and gives the keyboard back.
    klick(p.enkelDjupButton);
    ASSERT_EQ(d.page, 0);
    Slider* knopp = nullptr;
    for (auto* c : d.comps)
        if (auto* s = dynamic_cast<Slider*>(c); knopp == nullptr && s != nullptr && s->isTextBoxEditable())
            knopp = s;
    ASSERT_NE(knopp, nullptr);
    Label* ruta = nullptr;
    for (auto* c : knopp->getChildren())
        if (auto* l = dynamic_cast<Label*>(c))
            ruta = l;
    ASSERT_NE(ruta, nullptr);
    klick(*ruta);
    ASSERT_NE(ruta->getCurrentTextEditor(), nullptr);
    EXPECT_TRUE(bida([&] { return iEditorn(); })) << "the X input focus is on " << fokus();
    tangentslag(XK_BackSpace);
    skriv("7");
    tangentslag(XK_Return);
    EXPECT_TRUE(bida([&] { return knopp->getValue() == 7.0; })) << knopp->getValue();
    klick(skarm(d, {640, 700}));
    EXPECT_TRUE(bida([&] { return fokus() == vard; })) << "the X input focus is on " << fokus();
    EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr);
}

// A host may hand the editor's window the keyboard itself: no control takes it then, so a key
// meant for the host presses no button of the panel.
TEST_F(Fokus, WithTheHostsKeyboardHandedToTheEditorNoControlTakesIt)
{
    gester::Lyssnare hort(*proc);
    XSetInputFocus(x, fonster(), RevertToParent, CurrentTime);
    XSync(x, False);
    bild::pumpa(100);
    EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr);
    for (int varv = 0; varv < 2; ++varv) {
        tangentslag(XK_Return);
        tangentslag(XK_space);
        bild::pumpa(100);
        EXPECT_EQ(Component::getCurrentlyFocusedComponent(), nullptr) << varv;
        EXPECT_TRUE(hort.skrivningar().empty()) << varv;
        // Then after a click on a switch, which changes its parameter alone.
        klick(panel().stepSwitches[2]);
        EXPECT_EQ(hort.skrivningar(), (gester::Lista{{"on3", varv == 0 ? 0.0f : 1.0f}}));
        hort.glom();
    }
}
