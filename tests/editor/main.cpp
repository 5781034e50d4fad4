// The editor tests draw through the framework under an X server of their own: run directly
// without one, the binary starts itself again under xvfb-run. Fonts come from the DejaVu folder
// only, so the default sans is the same on every machine.

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <juce_events/juce_events.h>

#include "tests/testmiljo.h"

namespace {

// Kept open for the whole run: the server forgets its atoms when its last client leaves.
Display* atomHallare = nullptr;

// A bare X server has none of the atoms a window manager brings, and the framework sets window
// properties named by the ones it only looks up; naming them first lets a test open a window.
void nameWindowManagerAtoms()
{
    Display* d = atomHallare = XOpenDisplay(nullptr);
    if (d == nullptr)
        return;
    for (const char* n : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                          "_NET_WM_PING"})
        XInternAtom(d, n, False);
    XSync(d, False);
}

} // namespace

int main(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if ((display == nullptr || *display == 0) && std::getenv("TVINNE_UNDER_XVFB") == nullptr) {
        setenv("TVINNE_UNDER_XVFB", "1", 1);
        std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        return 127;
    }
    nameWindowManagerAtoms();
    setenv("JUCE_FONT_PATH", "/usr/share/fonts/truetype/dejavu", 0);

    tvtest::Testmiljo miljo(argc, argv); // before the framework looks at HOME
    juce::ScopedJuceInitialiser_GUI ramverk;
    testing::InitGoogleTest(&argc, argv);
    const int utfall = RUN_ALL_TESTS();
    if (atomHallare != nullptr)
        XCloseDisplay(atomHallare);
    // A filter that finds nothing is a test missing from this binary, not a pass.
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        return 1;
    return utfall;
}
