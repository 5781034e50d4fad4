// The UI tests embed the plug-in's editor in an X window of their own, as a host does: run
// without a display, the program starts itself again under xvfb-run.

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "tests/testmiljo.h"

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
    // A bare X server lacks the atoms a window manager brings, which the framework only looks
    // up; kept open, since the server forgets its atoms when its last client leaves.
    static Display* const atomer = XOpenDisplay(nullptr);
    if (Display* d = atomer) {
        for (const char* n : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                              "_NET_WM_PING"})
            XInternAtom(d, n, False);
        XSync(d, False);
    }
    tvtest::Testmiljo miljo(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    const int utfall = RUN_ALL_TESTS();
    if (testing::UnitTest::GetInstance()->test_to_run_count() == 0)
        return 1;
    return utfall;
}
