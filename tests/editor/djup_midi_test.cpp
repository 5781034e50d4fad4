// The MIDI page's learn and drag row: the list of every parameter, LEARN and CLEAR against the
// learn target and the controller map (with an audio thread binding meanwhile), the drag that
// starts once per press, and the MIDI file it writes: its folder, its free name, and never over
// a file or through a link that is already there.

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "editor/djupdrag.h"
#include "tests/editor/panelprov.h"

// Last: its macros would rename what the headers above declare.
#include <X11/Xlib.h>

using namespace juce;

namespace {

// A TMPDIR of this test's own, under the one the run was given, for as long as it lives.
struct EgenTmp {
    File mapp;
    std::optional<std::string> forra;
    EgenTmp()
    {
        if (const char* t = std::getenv("TMPDIR"))
            forra = t;
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        mapp = File::getSpecialLocation(File::tempDirectory)
                   .getChildFile(String("drag-") + info->test_suite_name() + "-" + info->name());
        mapp.deleteRecursively();
        mapp.createDirectory();
        satt(mapp.getFullPathName().toRawUTF8());
    }
    ~EgenTmp()
    {
        satt(forra ? forra->c_str() : nullptr);
        std::error_code fel;
        std::filesystem::remove_all(mapp.getFullPathName().toStdString(), fel);
    }
    // null removes the variable.
    static void satt(const char* v)
    {
        if (v == nullptr)
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", v, 1);
    }
    // Every name in the folder, links that lead nowhere included, in byte order.
    String namn() const
    {
        StringArray n;
        for (const auto& e : std::filesystem::directory_iterator(mapp.getFullPathName().toStdString()))
            n.add(String::fromUTF8(e.path().filename().c_str()));
        n.sort(false);
        return n.joinIntoString(" ");
    }
};

// Every file the drag hands to the framework, in place of the framework's drag.
struct Fangad {
    std::vector<File> filer;
    std::function<void(const File&)> forra = dragfil::dra;
    Fangad()
    {
        dragfil::dra = [this](const File& f) { filer.push_back(f); };
    }
    ~Fangad() { dragfil::dra = forra; }
};

// The MIDI page of a fresh panel, and its learn and drag row.
struct Sida {
    panelprov::Prov prov;
    DeepPanel& d;
    ComboBox* lista = nullptr;
    TextButton* lar = nullptr;
    TextButton* rensa = nullptr;
    DeepPanel::Drag* drag = nullptr;

    explicit Sida(bool engelska = false) : d(prov.bygg().deepPanel)
    {
        bild::Sprak sprak(engelska);
        d.show(5);
        for (auto* c : d.comps) {
            if (auto* k = dynamic_cast<ComboBox*>(c); k != nullptr && k->getBounds() == Rectangle<int>(28, 579, 452, 40))
                lista = k;
            if (auto* g = dynamic_cast<DeepPanel::Drag*>(c))
                drag = g;
            else if (auto* b = dynamic_cast<TextButton*>(c)) {
                if (b->getBounds() == Rectangle<int>(504, 579, 132, 40))
                    lar = b;
                if (b->getBounds() == Rectangle<int>(654, 579, 132, 40))
                    rensa = b;
            }
        }
    }
    bool hel() const { return lista != nullptr && lar != nullptr && rensa != nullptr && drag != nullptr; }

    // A click as the framework delivers it, posted and taken from the message loop.
    void klicka(Button& b)
    {
        bool klar = false;
        auto forra = b.onClick;
        b.onClick = [&] {
            forra();
            klar = true;
        };
        b.triggerClick();
        for (int i = 0; i < 500 && !klar; ++i)
            bild::pumpa(2);
        b.onClick = forra;
    }

    // One press on the drag button at (20, 20), moved by each offset in turn, then released.
    void tryck(const std::vector<Point<float>>& steg)
    {
        const Point<float> ned(20.0f, 20.0f);
        const auto t = juce::Time::getCurrentTime();
        auto ev = [&](Point<float> p, bool dragen) {
            return MouseEvent(Desktop::getInstance().getMainMouseSource(), p, ModifierKeys::leftButtonModifier, 0.0f,
                              0.0f, 0.0f, 0.0f, 0.0f, drag, drag, t, ned, t, 1, dragen);
        };
        drag->mouseDown(ev(ned, false));
        Point<float> sist = ned;
        for (const auto& s : steg)
            drag->mouseDrag(ev(sist = ned + s, true));
        static_cast<Component*>(drag)->mouseUp(ev(sist, !steg.empty()));
    }

    Capture& capture() { return *prov.proc->capture; }
};

void spela(Capture& c)
{
    c.logga(Capture::packa(0, 0x90, 60, 100));
    c.logga(Capture::packa(480, 0x80, 60, 0));
    c.logga(Capture::packa(480, 0x91, 64, 90)); // left sounding: closed by the writer
}

MemoryBlock midi(const Capture& c, double bpm)
{
    std::vector<uint8_t> b;
    EXPECT_TRUE(c.bild(bpm, b));
    return MemoryBlock(b.data(), b.size());
}

MemoryBlock las(const File& f)
{
    MemoryBlock m;
    EXPECT_TRUE(f.loadFileAsData(m)) << f.getFullPathName();
    return m;
}

bool lank(const File& fran, const String& till)
{
    return ::symlink(till.toRawUTF8(), fran.getFullPathName().toRawUTF8()) == 0;
}

} // namespace

TEST(DjupMidi, TheRowStandsUnderTheSettingsInBothLanguages)
{
    struct Fall {
        bool engelska;
        const char *lar, *rensa, *drag;
    };
    const Fall fall[] = {
        {false, "LÄR", "RENSA", "Dra MIDI till DAW"},
        {true, "LEARN", "CLEAR", "Drag MIDI to DAW"},
    };
    for (const auto& f : fall) {
        Sida s(f.engelska);
        ASSERT_TRUE(s.hel()) << f.engelska;
        EXPECT_EQ(s.lar->getButtonText(), String::fromUTF8(f.lar));
        EXPECT_EQ(s.rensa->getButtonText(), String::fromUTF8(f.rensa));
        EXPECT_EQ(s.drag->getButtonText(), String::fromUTF8(f.drag));
        EXPECT_EQ(s.drag->getBounds(), Rectangle<int>(829, 579, 372, 40));
        EXPECT_FALSE(s.drag->onClick) << "no click action";
        for (Component* c : {(Component*) s.lista, (Component*) s.lar, (Component*) s.rensa, (Component*) s.drag}) {
            EXPECT_TRUE(c->isVisible());
            EXPECT_EQ(c->getParentComponent(), &s.d);
        }
        // After the page's settings: the list, LEARN, CLEAR and the drag button in that order.
        const int i = s.d.comps.indexOf(s.lista);
        EXPECT_GT(i, 0);
        EXPECT_EQ(s.d.comps.indexOf(s.lar), i + 1);
        EXPECT_EQ(s.d.comps.indexOf(s.rensa), i + 2);
        EXPECT_EQ(s.d.comps.indexOf(s.drag), i + 3);
    }
}

TEST(DjupMidi, TheStatusLineIsThePagesLabelUnderTheRow)
{
    Sida s;
    ASSERT_NE(s.d.status, nullptr);
    EXPECT_EQ(s.d.status->getBounds(), Rectangle<int>(28, 649, 1192, 32));
    EXPECT_TRUE(s.d.status->getText().isEmpty());
    EXPECT_EQ(s.d.comps.indexOf(s.d.status), s.d.comps.indexOf(s.drag) + 1) << "made last, after the drag button";
    s.d.show(4);
    s.d.show(6);
    EXPECT_EQ(s.d.status, nullptr);
}

TEST(DjupMidi, TheListNamesEveryParameterByIndexAndBindsNone)
{
    Sida s;
    ASSERT_TRUE(s.hel());
    const auto& params = s.prov.proc->getParameters();
    ASSERT_EQ(params.size(), 320);
    ASSERT_EQ(s.lista->getNumItems(), 320);
    for (int i = 0; i < params.size(); ++i) {
        EXPECT_EQ(s.lista->getItemId(i), i + 1);
        EXPECT_EQ(s.lista->getItemText(i), params[i]->getName(80)) << i;
    }
    // The first is row A's knob of step 1, the last the last deep setting.
    EXPECT_EQ(dynamic_cast<AudioProcessorParameterWithID*>(params[0])->paramID, "a1");
    EXPECT_TRUE(s.lista->getItemText(319).endsWith(" 180")) << s.lista->getItemText(319);
    EXPECT_EQ(s.lista->getSelectedId(), 0);

    // Choosing in the list changes no parameter.
    const auto fore = s.prov.alla();
    for (int id : {1, 40, 320}) {
        s.lista->setSelectedId(id, sendNotificationSync);
        bild::pumpa(5);
    }
    EXPECT_EQ(s.prov.alla(), fore);
}

TEST(DjupMidi, LearnArmsTheSelectedParameterAndNothingSelectedCancels)
{
    struct Fall {
        int id, fore, efter;
    };
    const Fall fall[] = {
        {1, -1, 0},     // the row A knob of step 1
        {6, -1, 5},
        {320, 3, 319},  // another pending learn is replaced
        {0, 7, -1},     // nothing selected: the pending learn is cancelled
    };
    Sida s;
    ASSERT_TRUE(s.hel());
    for (const auto& f : fall) {
        s.lista->setSelectedId(f.id, dontSendNotification);
        s.prov.proc->learnTarget.store(f.fore);
        s.klicka(*s.lar);
        EXPECT_EQ(s.prov.proc->learnTarget.load(), f.efter) << f.id;
        for (auto& e : s.prov.proc->ccMap)
            EXPECT_EQ(e.load(), -1) << "learn binds nothing itself";
    }
}

TEST(DjupMidi, ClearDisarmsAndReleasesOnlyTheSelectedParametersControllers)
{
    struct Fall {
        int id;                  // 0: nothing selected
        std::vector<int> kvar;   // the controllers still bound afterwards
    };
    const Fall fall[] = {
        {6, {11}},        // index 5: controllers 7 and 10
        {7, {7, 10}},     // index 6: controller 11
        {0, {7, 10, 11}}, // nothing selected: every binding stays
        {100, {7, 10, 11}},
    };
    for (const auto& f : fall) {
        Sida s;
        ASSERT_TRUE(s.hel());
        auto& map = s.prov.proc->ccMap;
        map[7].store(5);
        map[10].store(5);
        map[11].store(6);
        s.prov.proc->learnTarget.store(f.id == 0 ? 12 : f.id - 1);
        s.lista->setSelectedId(f.id, dontSendNotification);
        s.klicka(*s.rensa);
        EXPECT_EQ(s.prov.proc->learnTarget.load(), -1) << f.id;
        std::vector<int> kvar;
        for (int c = 0; c < 128; ++c)
            if (map[size_t(c)].load() != -1)
                kvar.push_back(c);
        EXPECT_EQ(kvar, f.kvar) << f.id;
    }
}

// While CLEAR runs over and over for parameter index 5, the audio thread keeps binding each
// controller to index 5 and at once to index 9, as a learn of each would. CLEAR may release a 5,
// but a 9 once written must stay until the thread writes that entry again.
TEST(DjupMidi, ClearKeepsABindingTheAudioThreadMakesMeanwhile)
{
    Sida s;
    ASSERT_TRUE(s.hel());
    auto& map = s.prov.proc->ccMap;
    for (auto& e : map)
        e.store(9);
    s.lista->setSelectedId(6, dontSendNotification); // index 5
    std::atomic<bool> stopp{false};
    std::atomic<int> forlorade{0};
    std::thread ljud([&] {
        while (!stopp.load())
            for (auto& e : map) {
                if (e.load() != 9)
                    forlorade.fetch_add(1);
                e.store(5);
                e.store(9);
            }
    });
    for (int i = 0; i < 100000; ++i)
        s.rensa->onClick();
    stopp.store(true);
    ljud.join();
    EXPECT_EQ(forlorade.load(), 0);
    for (auto& e : map)
        EXPECT_EQ(e.load(), 9);
}

TEST(DjupMidi, ADragStartsOncePerPressPastFivePixels)
{
    Sida s;
    ASSERT_TRUE(s.hel());
    int drag = 0;
    s.drag->onDrag = [&] { ++drag; };
    struct Fall {
        std::vector<Point<float>> steg;
        int efter; // drags so far
    };
    const Fall fall[] = {
        {{}, 0},                                   // a press and release: nothing
        {{{5.4f, 0.0f}}, 0},                       // 5.4 rounds to 5
        {{{3.0f, 4.0f}, {0.0f, -5.0f}}, 0},        // 5 exactly, in any direction
        {{{5.6f, 0.0f}}, 1},                       // 5.6 rounds to 6
        {{{0.0f, 5.6f}, {30.0f, 0.0f}, {60.0f, 9.0f}}, 2}, // once however far it goes
        {{{2.0f, 1.0f}, {-4.0f, -3.9f}}, 3},       // 5.59 from the press point
        {{{-5.6f, 0.0f}}, 4},                      // each press again
    };
    for (const auto& f : fall) {
        s.tryck(f.steg);
        EXPECT_EQ(drag, f.efter) << &f - fall;
    }
}

TEST(DjupMidi, TheDragWritesTheCapturedMidiAtTheClockTempoIntoTheNextFreeName)
{
    Sida s; // first: its home goes under the run's TMPDIR, not the test's
    ASSERT_TRUE(s.hel());
    EgenTmp tmp;
    Fangad fangad;
    spela(s.capture());
    s.prov.proc->ports.clockOutBpm.store(140.0);

    s.tryck({{8.0f, 0.0f}});
    s.tryck({{0.0f, 8.0f}});
    ASSERT_EQ(fangad.filer.size(), 2u);
    EXPECT_EQ(fangad.filer[0], tmp.mapp.getChildFile("TVINNE.mid"));
    EXPECT_EQ(fangad.filer[1], tmp.mapp.getChildFile("TVINNE(2).mid"));
    EXPECT_EQ(tmp.namn(), "TVINNE(2).mid TVINNE.mid");
    for (const auto& f : fangad.filer)
        EXPECT_EQ(las(f), midi(s.capture(), 140.0)) << f.getFileName();
    // Tempo 140: 428571 microseconds per quarter note.
    const MemoryBlock m = las(fangad.filer[0]);
    const uint8_t tempo[] = {0x00, 0xFF, 0x51, 0x03, 0x06, 0x8A, 0x1B};
    EXPECT_EQ(MemoryBlock(m.begin() + 22, 7), MemoryBlock(tempo, 7));

    // A press that does not drag writes nothing.
    s.tryck({{2.0f, 2.0f}});
    EXPECT_EQ(fangad.filer.size(), 2u);
    EXPECT_EQ(tmp.namn(), "TVINNE(2).mid TVINNE.mid");
}

TEST(DjupMidi, WithNothingCapturedTheDragMakesNoFileAndStartsNothing)
{
    Sida s; // first: its home goes under the run's TMPDIR, not the test's
    ASSERT_TRUE(s.hel());
    EgenTmp tmp;
    Fangad fangad;
    ASSERT_TRUE(tmp.mapp.getChildFile("TVINNE.mid").replaceWithText("egen"));
    s.tryck({{10.0f, 0.0f}});
    EXPECT_TRUE(fangad.filer.empty());
    EXPECT_EQ(tmp.namn(), "TVINNE.mid");
    EXPECT_EQ(tmp.mapp.getChildFile("TVINNE.mid").loadFileAsString(), "egen");
}

TEST(DjupMidi, AMissingFolderMakesTheWriteFailAndStartsNoDrag)
{
    Sida s;
    ASSERT_TRUE(s.hel());
    EgenTmp tmp;
    const File saknas = tmp.mapp.getChildFile("finns-inte");
    EgenTmp::satt(saknas.getFullPathName().toRawUTF8());
    Fangad fangad;
    spela(s.capture());
    s.tryck({{10.0f, 0.0f}});
    EXPECT_TRUE(fangad.filer.empty());
    EXPECT_FALSE(saknas.exists());
}

// An empty TMPDIR would put the file in the root, a relative one in the host's working folder.
TEST(DjupMidi, AnEmptyOrRelativeTmpdirIsTakenAsUnset)
{
    struct Fall {
        const char* tmpdir; // null: unset
        const char* mapp;
    };
    const std::string lang = "/\xc0\x80" + std::string(600, 'A');
    const Fall fall[] = {
        {nullptr, "/tmp"},         {"", "/tmp"},           {"utdata", "/tmp"},   {"./utdata", "/tmp"},
        {"../utdata", "/tmp"},     {"~/utdata", "/tmp"},   {" /utdata", "/tmp"}, {"/var/tmp", "/var/tmp"},
        {"/var/tmp/", "/var/tmp"}, {"/sp\xc3\xa5r", "/sp\xc3\xa5r"},
        // Not UTF-8: an overlong NUL with a long tail overflowed the framework's String.
        {lang.c_str(), "/tmp"},
        {"/sp\xe5r", "/tmp"},
    };
    EgenTmp tmp;
    for (const auto& f : fall) {
        EgenTmp::satt(f.tmpdir);
        EXPECT_EQ(dragfil::mapp().getFullPathName(), String::fromUTF8(f.mapp)) << (f.tmpdir ? f.tmpdir : "(unset)");
    }
}

// Another user may have put a file or a link at the predictable name: the export takes the next
// name and leaves what was there, and whatever a link points to, as it was.
TEST(DjupMidi, TheExportTakesTheNextNameOverALinkOrAFileAndLeavesThemAlone)
{
    Sida s; // first: its home goes under the run's TMPDIR, not the test's
    ASSERT_TRUE(s.hel());
    EgenTmp tmp;
    Fangad fangad;
    spela(s.capture());
    const File offer = tmp.mapp.getChildFile("offer");
    ASSERT_TRUE(offer.replaceWithText("hemligt"));
    ASSERT_TRUE(lank(tmp.mapp.getChildFile("TVINNE.mid"), offer.getFullPathName()));
    ASSERT_TRUE(lank(tmp.mapp.getChildFile("TVINNE(2).mid"), tmp.mapp.getChildFile("ny").getFullPathName()));
    ASSERT_TRUE(tmp.mapp.getChildFile("TVINNE(3).mid").createDirectory());
    ASSERT_TRUE(tmp.mapp.getChildFile("TVINNE(4).mid").replaceWithText("annan"));

    s.tryck({{10.0f, 0.0f}});
    ASSERT_EQ(fangad.filer.size(), 1u);
    EXPECT_EQ(fangad.filer[0], tmp.mapp.getChildFile("TVINNE(5).mid"));
    EXPECT_EQ(las(fangad.filer[0]), midi(s.capture(), 120.0));
    EXPECT_EQ(offer.loadFileAsString(), "hemligt");
    EXPECT_FALSE(tmp.mapp.getChildFile("ny").existsAsFile()) << "a dangling link is not followed";
    EXPECT_EQ(tmp.mapp.getChildFile("TVINNE(4).mid").loadFileAsString(), "annan");
    EXPECT_EQ(tmp.namn(), "TVINNE(2).mid TVINNE(3).mid TVINNE(4).mid TVINNE(5).mid TVINNE.mid offer");
}

// The writer behind the drag: a name already there, as a file, a link or a link to nothing, is
// never opened; a new file is made only when something was captured.
TEST(DjupMidi, TheExportFileIsCreatedExclusivelyAndNeverThroughALink)
{
    EgenTmp tmp;
    auto tom = std::make_unique<Capture>();
    auto full = std::make_unique<Capture>();
    spela(*full);
    const File offer = tmp.mapp.getChildFile("offer");
    ASSERT_TRUE(offer.replaceWithText("hemligt"));
    const File fil = tmp.mapp.getChildFile("fil.mid");
    ASSERT_TRUE(fil.replaceWithText("annan"));
    const File tillFil = tmp.mapp.getChildFile("till-fil.mid");
    ASSERT_TRUE(lank(tillFil, offer.getFullPathName()));
    const File tillIngen = tmp.mapp.getChildFile("till-ingen.mid");
    const File ingen = tmp.mapp.getChildFile("ingen");
    ASSERT_TRUE(lank(tillIngen, ingen.getFullPathName()));

    struct Fall {
        const Capture* c;
        File f;
        bool ok, taken;
    };
    const Fall fall[] = {
        {full.get(), tmp.mapp.getChildFile("ny.mid"), true, false},
        {full.get(), fil, false, true},
        {full.get(), tillFil, false, true},
        {full.get(), tillIngen, false, true},
        {full.get(), tmp.mapp.getChildFile("saknas/x.mid"), false, false},
        {tom.get(), tmp.mapp.getChildFile("tom.mid"), false, false},
        {tom.get(), fil, false, false},
    };
    for (const auto& f : fall) {
        bool taken = !f.taken;
        EXPECT_EQ(f.c->writeNew(f.f, 120.0, taken), f.ok) << f.f.getFileName();
        EXPECT_EQ(taken, f.taken) << f.f.getFileName();
    }
    EXPECT_EQ(las(tmp.mapp.getChildFile("ny.mid")), midi(*full, 120.0));
    EXPECT_EQ(fil.loadFileAsString(), "annan");
    EXPECT_EQ(offer.loadFileAsString(), "hemligt");
    EXPECT_FALSE(ingen.exists());
    EXPECT_FALSE(tmp.mapp.getChildFile("tom.mid").exists());
    struct stat st {};
    ASSERT_EQ(::lstat(tillIngen.getFullPathName().toRawUTF8(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

TEST(DjupMidi, AnExportCutShortByAFullDiskIsAFailure)
{
    EgenTmp tmp;
    auto c = std::make_unique<Capture>();
    for (int k = 0; k < 4000; ++k)
        c->logga(Capture::packa(k, 0x90 + (k % 16), k % 128, 100));
    const File f = tmp.mapp.getChildFile("full.mid");

    // A file size limit makes the disk "full" after 1000 bytes for this process.
    rlimit forra{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &forra), 0);
    const auto hanterare = std::signal(SIGXFSZ, SIG_IGN);
    rlimit grans = forra;
    grans.rlim_cur = 1000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &grans), 0);
    bool taken = true;
    const bool ok = c->writeNew(f, 120.0, taken);
    setrlimit(RLIMIT_FSIZE, &forra);
    std::signal(SIGXFSZ, hanterare);

    EXPECT_FALSE(ok);
    EXPECT_FALSE(taken);
    EXPECT_FALSE(f.exists()) << "the cut file is removed";
    EXPECT_EQ(tmp.namn(), "");
    // With room again the same name is free for the next export.
    ASSERT_TRUE(c->writeNew(f, 120.0, taken));
    std::vector<uint8_t> bild;
    ASSERT_TRUE(c->bild(120.0, bild));
    EXPECT_EQ(f.getSize(), int64(bild.size()));
}

// Through the server: a real press on the drag button and a move of 12 pixels, made with the
// XTest extension. The framework's drag then owns the drag-and-drop selection, and a drop target
// that asks for it as a URI list gets the file that was written.
TEST(DjupMidi, ARealPressAndMoveOffersTheWrittenFileAsAUriList)
{
    using Rorelse = int (*)(Display*, int, int, int, unsigned long);
    using Knapp = int (*)(Display*, unsigned int, Bool, unsigned long);
    void* xtst = dlopen("libXtst.so.6", RTLD_NOW);
    if (xtst == nullptr)
        GTEST_SKIP() << "no XTest library";
    auto rorelse = reinterpret_cast<Rorelse>(dlsym(xtst, "XTestFakeMotionEvent"));
    auto knapp = reinterpret_cast<Knapp>(dlsym(xtst, "XTestFakeButtonEvent"));
    ASSERT_TRUE(rorelse != nullptr && knapp != nullptr);
    Display* x = XOpenDisplay(nullptr);
    ASSERT_NE(x, nullptr);
    // Whatever fails below, the button goes up again and the connection is closed.
    struct Stang {
        Display* x;
        Knapp knapp;
        ~Stang()
        {
            knapp(x, 1, False, 0);
            XCloseDisplay(x);
        }
    };
    int op = 0, ev = 0, fel = 0;
    if (!XQueryExtension(x, "XTEST", &op, &ev, &fel)) {
        XCloseDisplay(x);
        GTEST_SKIP() << "the X server has no XTest";
    }
    const Stang stang{x, knapp};

    Sida s;
    ASSERT_TRUE(s.hel());
    EgenTmp tmp;
    spela(s.capture());
    // The panel's window placed so that the drag button, far right and low, is on the screen.
    auto& p = *s.prov.panel;
    s.d.setVisible(true);
    const auto mitt = s.drag->getBounds().getCentre() + s.d.getPosition();
    p.setBounds(200 - mitt.x, 40 - mitt.y, 1290, 780);
    p.addToDesktop(0);
    p.setVisible(true);
    for (int i = 0; i < 100 && !p.isShowing(); ++i)
        bild::pumpa(5);
    bild::pumpa(50);
    ASSERT_EQ(p.getComponentAt(mitt), s.drag);

    const Atom urval = XInternAtom(x, "XdndSelection", False);
    const auto fonster = (::Window) p.getPeer()->getNativeHandle();
    // Each step sent through the server, then the framework's loop run until it has taken it.
    auto gor = [&](auto steg, auto klar) {
        steg();
        XSync(x, False);
        for (int i = 0; i < 400 && !klar(); ++i)
            bild::pumpa(5);
    };
    gor([&] { rorelse(x, -1, 200, 40, 0); }, [&] { return s.drag->isOver(); });
    gor([&] { knapp(x, 1, True, 0); }, [&] { return s.drag->isDown(); });
    ASSERT_TRUE(s.drag->isDown());
    rorelse(x, -1, 205, 40, 0); // 5 pixels: not yet
    XSync(x, False);
    bild::pumpa(100);
    EXPECT_EQ(XGetSelectionOwner(x, urval), ::Window(None));
    EXPECT_FALSE(s.drag->started);
    gor([&] { rorelse(x, -1, 212, 40, 0); }, [&] { return XGetSelectionOwner(x, urval) == fonster; });
    EXPECT_TRUE(s.drag->started);

    const File fil = tmp.mapp.getChildFile("TVINNE.mid");
    EXPECT_EQ(XGetSelectionOwner(x, urval), fonster);

    // Ask for the selection as the drop target would, from a window of our own.
    const ::Window mal = XCreateSimpleWindow(x, DefaultRootWindow(x), 0, 0, 1, 1, 0, 0, 0);
    const Atom uri = XInternAtom(x, "text/uri-list", False);
    const Atom egen = XInternAtom(x, "TVINNE_PROV", False);
    XConvertSelection(x, urval, uri, egen, mal, CurrentTime);
    XSync(x, False);
    String svar;
    bool fick = false;
    for (int i = 0; i < 200 && !fick; ++i) {
        bild::pumpa(5);
        XEvent e;
        if (XCheckTypedWindowEvent(x, mal, SelectionNotify, &e)) {
            fick = true;
            Atom typ = None;
            int format = 0;
            unsigned long n = 0, kvar = 0;
            unsigned char* data = nullptr;
            if (e.xselection.property != None
                && XGetWindowProperty(x, mal, egen, 0, 4096, True, AnyPropertyType, &typ, &format, &n, &kvar, &data)
                    == Success
                && data != nullptr)
                svar = String::fromUTF8(reinterpret_cast<const char*>(data), int(n));
            if (data != nullptr)
                XFree(data);
        }
    }
    gor([&] { knapp(x, 1, False, 0); }, [&] { return !s.drag->isDown(); });
    XDestroyWindow(x, mal);
    p.removeFromDesktop();

    EXPECT_TRUE(fick);
    EXPECT_EQ(svar, "file://" + fil.getFullPathName());
    ASSERT_TRUE(fil.existsAsFile());
    EXPECT_EQ(las(fil), midi(s.capture(), 120.0));
    EXPECT_EQ(tmp.namn(), "TVINNE.mid") << "one file for one press";
}
