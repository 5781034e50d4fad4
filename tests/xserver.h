#pragma once
// Test programs that draw through an X server of their own: run directly without one, the
// program starts itself again under xvfb-run.

#include <cstdlib>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace tvtest {

// Returns only when a display is there (or xvfb-run could not be started: then 127 is the exit).
inline void underXServer(int argc, char** argv)
{
    const char* display = std::getenv("DISPLAY");
    if ((display != nullptr && *display != 0) || std::getenv("TVINNE_UNDER_XVFB") != nullptr)
        return;
    setenv("TVINNE_UNDER_XVFB", "1", 1);
    std::vector<char*> args{const_cast<char*>("xvfb-run"), const_cast<char*>("-a")};
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);
    execvp("xvfb-run", args.data());
    std::exit(127);
}

// A bare X server has none of the atoms a window manager brings, and the framework sets window
// properties named by the ones it only looks up; naming them first lets a test open a window.
// The connection stays open for the caller to close: the server forgets its atoms when its last
// client leaves.
inline Display* nameWindowManagerAtoms()
{
    Display* d = XOpenDisplay(nullptr);
    if (d == nullptr)
        return nullptr;
    for (const char* n : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
                          "_NET_WM_PING"})
        XInternAtom(d, n, False);
    XSync(d, False);
    return d;
}

} // namespace tvtest
