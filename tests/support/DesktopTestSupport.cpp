#include "support/DesktopTestSupport.h"

#include <X11/Xlib.h>

#include <cstdio>

namespace desktoptest
{
namespace
{
// What a host's handler does with an error about a window that went away meanwhile (another test
// process's window that had the focus, say): it goes on. Printed, so that none goes unseen.
int reportXError (Display*, XErrorEvent* event)
{
    std::fprintf (stderr, "X error %d on request %d.%d for resource 0x%lx, ignored\n", int (event->error_code),
                  int (event->request_code), int (event->minor_code), static_cast<unsigned long> (event->resourceid));
    return 0;
}
} // namespace

void createWindowManagerAtoms()
{
    // JUCE installs an X error handler only in a standalone application; without one, Xlib's
    // default ends the process at the first error.
    static const bool handled = [] {
        XSetErrorHandler (&reportXError);
        return true;
    }();
    (void) handled;
    static Display* keeper = XOpenDisplay (nullptr);
    if (keeper == nullptr)
        return;
    const char* names[] = { "WM_PROTOCOLS",
                            "WM_TAKE_FOCUS",
                            "WM_DELETE_WINDOW",
                            "_NET_WM_PING",
                            "WM_CHANGE_STATE",
                            "WM_STATE",
                            "_NET_WM_WINDOW_TYPE",
                            "_NET_WM_STATE",
                            "_NET_WM_STATE_HIDDEN",
                            "_NET_WM_WINDOW_TYPE_NORMAL",
                            "_NET_WM_STATE_SKIP_TASKBAR" };
    for (const char* n : names)
        XInternAtom (keeper, n, False);
    XSync (keeper, False);
}
} // namespace desktoptest
